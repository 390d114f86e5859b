#include "platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

using namespace markora::platform;
using namespace std::chrono_literals;

TEST(SingleInstance, ASecondLaunchReachesTheFirstAndCountsAsReopen) {
    QTemporaryDir dir;
    const QString path = dir.filePath("markora.sock");
    SingleInstance first(path);
    EXPECT_FALSE(first.notifyRunningInstance(200ms)) << "nobody runs yet";
    ASSERT_TRUE(first.listen());
    EXPECT_EQ(QFileInfo(path).permissions() &
                  (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions{})
        << "only the owner may connect";

    QSignalSpy reopen(&first, &SingleInstance::reopenRequested);
    // The second launch blocks while it waits for the answer, so it runs on another thread
    // while this one serves.
    auto second = QtConcurrent::run([path] {
        SingleInstance later(path);
        return later.notifyRunningInstance(5000ms);
    });
    while (!second.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(second.result());
    EXPECT_EQ(reopen.count(), 1);
}

TEST(SingleInstance, ASocketLeftBehindIsReplaced) {
    QTemporaryDir dir;
    const QString path = dir.filePath("markora.sock");
    {
        QLocalServer stale;
        ASSERT_TRUE(stale.listen(path));
        // The server object goes away like a crashed process would leave the file: the
        // file is removed by close(), so recreate a plain file in its place.
    }
    QFile leftover(path);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    SingleInstance instance(path);
    EXPECT_FALSE(instance.notifyRunningInstance(200ms));
    EXPECT_TRUE(instance.listen());
}
