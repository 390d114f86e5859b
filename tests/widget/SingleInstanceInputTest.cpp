/*
 * Sends raw bytes to a listening SingleInstance over local sockets and checks that refused input
 * is dropped without emitting reopenRequested. Each test connects peers to a socket in a temporary
 * directory, writes a line or part of one, and waits for the instance to disconnect them.
 * laterLaunchIsAnswered runs a real notifyRunningInstance on a worker thread while this thread
 * keeps processing events, so the instance can still reply.
 */
#include "platform/InstanceRequest.h"
#include "platform/SingleInstance.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

#include <memory>

using namespace markora::platform;
using namespace std::chrono_literals;

namespace {

class SingleInstanceInputTest : public ::testing::Test {
protected:
    // Fails the test if the server cannot listen on path.
    void SetUp() override { ASSERT_TRUE(instance.listen()); }

    std::unique_ptr<QLocalSocket> connectPeer() {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(path);
        EXPECT_TRUE(socket->waitForConnected(2000));
        return socket;
    }
    // Keeps serving until the peer has been disconnected.
    static bool waitUntilDropped(QLocalSocket& peer, int ms) {
        return QTest::qWaitFor([&] { return peer.state() == QLocalSocket::UnconnectedState; }, ms);
    }
    // A well-behaved later launch still gets its answer.
    bool laterLaunchIsAnswered() {
        // notifyRunningInstance blocks, so it runs off this thread; the loop processes events
        // every 20 ms so the instance living here can answer it.
        auto later = QtConcurrent::run([path = path] {
            SingleInstance launch(path);
            return launch.notifyRunningInstance(5000ms);
        });
        while (!later.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return later.result();
    }

    QTemporaryDir dir;
    // Declared after dir, whose folder it uses; instance then listens on this path.
    QString path = dir.filePath(QStringLiteral("markora.sock"));
    SingleInstance instance{path};
};

} // namespace

TEST_F(SingleInstanceInputTest, GarbageOversizedAndBinaryLinesAreDroppedWithoutAReopen) {
    QSignalSpy reopen(&instance, &SingleInstance::reopenRequested);
    // All four inputs are refused: an unknown command, 100000 bytes with no newline, binary bytes,
    // and reopen ended by CR LF.
    const QByteArray inputs[] = {"quit\n", QByteArray(100000, 'r'), QByteArray("\0\xff\n", 3),
                                 "reopen\r\n"};
    for (const QByteArray& input : inputs) {
        auto peer = connectPeer();
        peer->write(input);
        peer->flush();
        // Failure output shows only the first 20 bytes.
        EXPECT_TRUE(waitUntilDropped(*peer, 3000)) << input.left(20).toStdString();
        EXPECT_FALSE(peer->bytesAvailable()) << "no answer to a refused line";
    }
    EXPECT_TRUE(laterLaunchIsAnswered());
    EXPECT_EQ(reopen.count(), 1) << "only the real launch counted";
}

// Twenty peers each send a partial word and stop. The instance must still answer a new launch,
// drop each peer within instanceRequestTimeout plus three seconds, and keep no socket children
// afterwards.
TEST_F(SingleInstanceInputTest, APeerThatNeverFinishesItsLineIsLetGo) {
    std::vector<std::unique_ptr<QLocalSocket>> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(connectPeer());
        slow.back()->write("reop");
        slow.back()->flush();
    }
    // While they hang, the instance still answers.
    EXPECT_TRUE(laterLaunchIsAnswered());
    for (auto& peer : slow)
        EXPECT_TRUE(waitUntilDropped(*peer, int(instanceRequestTimeout.count()) + 3000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return instance.findChildren<QLocalSocket*>().isEmpty(); }, 2000))
        << "connections are not kept once dropped";
}
