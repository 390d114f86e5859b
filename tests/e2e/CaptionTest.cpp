#include "OverlayScreen.h"
#include "XSession.h"

#include <functional>

#include <gtest/gtest.h>

using namespace markora::testing;
using namespace std::chrono_literals;

namespace {

// Rows of the area that hold red (caption text) pixels.
int redRows(const QImage& screen, const QRect& area) {
    int rows = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        if (redPixelCount(screen, QRect(area.left(), y, area.width(), 1)) > 0)
            ++rows;
    return rows;
}

// Dashed editor border pixels: the editor draws its box in the text colour too, so the box
// is told apart from text by where it lies: a column just left of the anchor.
bool editorBoxAt(const QImage& screen, QPoint anchor) {
    return redPixelCount(screen, QRect(anchor.x() - 10, anchor.y(), 4, 40)) > 5;
}

class CaptionEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.start({})) << session.error().toStdString(); }

    ChildProcess& start(const QString& tool) {
        ChildProcess& app = session.launchMarkora({QStringLiteral("--annotate"), tool});
        EXPECT_TRUE(waitForOverlay(session, 1, true)) << app.log().toStdString();
        return app;
    }

    void key(const QString& keys) { session.xdotool({QStringLiteral("key"), keys}); }
    void type(const QString& text) {
        // Keys spaced as typing spaces them; the checks wait for the text on screen.
        session.xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    }
    // The screen once it shows what `ready` looks for, or the last one seen when it never
    // does (the test's expectations then fail on it).
    QImage screenWhen(const std::function<bool(const QImage&)>& ready) {
        QImage last;
        XSession::waitUntil(
            [&] {
                last = session.grabScreen();
                return ready(last);
            },
            10s, 100ms);
        return last;
    }

    XSession session;
};

} // namespace

TEST_F(CaptionEndToEnd, ANumberedTwoLineCaptionIsDrawnAndUndone) {
    ChildProcess& app = start(QStringLiteral("text"));
    const QPoint anchor(600, 500);
    click(session, anchor);
    // The editor is open before its bar is clicked.
    screenWhen([&](const QImage& shown) { return editorBoxAt(shown, anchor); });
    // The numbered-list pill is the last of the bar that sits above the editor's box.
    click(session, anchor + QPoint(196, -29));
    type(QStringLiteral("first"));
    key(QStringLiteral("shift+Return"));
    type(QStringLiteral("second"));
    const QRect captionArea(anchor.x() - 20, anchor.y() - 10, 500, 140);
    const QImage editing = screenWhen([&](const QImage& shown) {
        return editorBoxAt(shown, anchor) && redRows(shown, captionArea) > 28;
    });
    EXPECT_TRUE(editorBoxAt(editing, anchor)) << app.log().toStdString();

    key(QStringLiteral("Return"));
    const QImage committed =
        screenWhen([&](const QImage& shown) { return !editorBoxAt(shown, anchor); });
    EXPECT_FALSE(editorBoxAt(committed, anchor)) << "the editor closed";
    // Two lines of 24-point text: more rows of ink than one line could have.
    const int rows = redRows(committed, captionArea);
    EXPECT_GT(rows, 28) << "two lines drawn";
    EXPECT_GT(redPixelCount(committed, captionArea), 200);
    // What is drawn is where it was typed.
    EXPECT_GT(redPixelCount(committed, QRect(anchor.x(), anchor.y(), 200, 70)), 100);

    key(QStringLiteral("ctrl+z"));
    EXPECT_EQ(redPixelCount(screenWhen([&](const QImage& shown) {
                                return redPixelCount(shown, captionArea) == 0;
                            }),
                            captionArea),
              0);
    EXPECT_TRUE(app.isRunning());
}

TEST_F(CaptionEndToEnd, ACaptionedArrowOpensItsEditorBehindTheTail) {
    ChildProcess& app = start(QStringLiteral("arrow"));
    QStringList variants;
    ASSERT_TRUE(XSession::waitUntil(
        [&] {
            variants = visibleWindows(session, QStringLiteral("Markora Arrow Variants"));
            return !variants.isEmpty();
        },
        5s))
        << app.log().toStdString();
    const QRect panel = windowGeometry(session, variants.first());
    QImage unchosen;
    ASSERT_TRUE(waitForStillScreen(session, {}, &unchosen));
    click(session, QPoint(panel.left() + panel.width() * 3 / 4, panel.center().y()));
    // The caption pill shows as chosen.
    ASSERT_TRUE(XSession::waitUntil(
        [&] { return session.grabScreen().copy(panel) != unchosen.copy(panel); }, 5s))
        << app.log().toStdString();

    // Tail at (800, 600), tip 300 to the right: the caption hangs 22 behind the tail, its
    // right edge at the anchor, extending away from the arrow.
    const QPoint tail(800, 600);
    drag(session, {tail, tail + QPoint(100, 0), tail + QPoint(300, 0)});
    type(QStringLiteral("note"));
    const QPoint anchor = tail - QPoint(22, 0);
    const QRect textArea(anchor.x() - 250, anchor.y() - 12, 250, 60);
    const QImage editing =
        screenWhen([&](const QImage& shown) { return redPixelCount(shown, textArea) > 20; });
    // The text lies left of the anchor; below the shaft, right of it, there is none.
    EXPECT_GT(redPixelCount(editing, textArea), 20) << app.log().toStdString();
    EXPECT_EQ(redPixelCount(editing, QRect(anchor.x() + 30, anchor.y() + 8, 250, 40)), 0);
    key(QStringLiteral("Return"));
    const QRect committedText(anchor.x() - 250, anchor.y(), 248, 40);
    EXPECT_GT(redPixelCount(screenWhen([&](const QImage& shown) {
                                return redPixelCount(shown, committedText) > 50;
                            }),
                            committedText),
              50);
}
