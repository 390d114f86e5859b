/*
 * Checks that the toolbar in a running Markora can be clicked and dragged without taking the
 * keyboard, both with a window manager and bare. ToolbarSession wraps the xdotool calls on a
 * borrowed XSession: polling searches for windows, frame reads, focus queries, clicks and stepped
 * drags. The test gives an xmessage window the focus, starts Markora with the toolbar shown, then
 * picks a tool and a colour and checks the logged tool state. It opens the arrow variant panel and
 * drags the grip. After each step it checks the focus holder still has the keyboard.
 */
#include "OverlayScreen.h"
#include "ToolbarLayout.h"
#include "XSession.h"

#include <QPoint>

#include <gtest/gtest.h>

#include <optional>

using namespace markora::testing;
using namespace std::chrono_literals;

namespace {

// Frame of a window as plain ints, so origins can be compared and printed field by field.
struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Holds only a reference to the session, so the XSession must outlive this object.
class ToolbarSession {
public:
    explicit ToolbarSession(XSession& session)
        : m_session(session) {}

    // Polls the search for up to 10 s and gives nullopt if no visible window matched in that time.
    std::optional<QString> findWindow(const QStringList& criteria) {
        QString id;
        XSession::waitUntil(
            [&] {
                QByteArray out;
                m_session.run(
                    QStringLiteral("xdotool"),
                    QStringList{QStringLiteral("search"), QStringLiteral("--onlyvisible")} +
                        criteria,
                    &out);
                // Keeps only the first id when several windows match, so "123\n456\n" yields
                // "123".
                id = QString::fromLatin1(out).section(QLatin1Char('\n'), 0, 0).trimmed();
                return !id.isEmpty();
            },
            10s);
        if (id.isEmpty())
            return std::nullopt;
        return id;
    }

    Geometry geometry(const QString& window) {
        const QRect frame = windowGeometry(m_session, window);
        return {frame.x(), frame.y(), frame.width(), frame.height()};
    }

    // Waits until the window's top-left corner is at `origin`; reports where it stayed.
    ::testing::AssertionResult waitForOrigin(const QString& window, QPoint origin) {
        // Kept outside the lambda so the failure message can report the last position read.
        Geometry g;
        if (XSession::waitUntil(
                [&] {
                    g = geometry(window);
                    return QPoint(g.x, g.y) == origin;
                },
                5s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "at " << g.x << "," << g.y << ", expected " << origin.x() << "," << origin.y();
    }

    // Returns the focused id as trimmed text, the same form findWindow yields, so the two compare
    // as strings.
    QString focusedWindow() {
        QByteArray out;
        m_session.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, &out);
        return QString::fromLatin1(out).trimmed();
    }

    void click(int x, int y) {
        m_session.xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                           QStringLiteral("click"), QStringLiteral("1")});
    }

    // Moves in eight steps with integer division, so dx = -300 gives -37 on step 1 and exactly
    // -300 on step 8; the button is released only at the end point.
    void drag(int x, int y, int dx, int dy) {
        m_session.xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                           QStringLiteral("mousedown"), QStringLiteral("1")});
        constexpr int steps = 8;
        for (int step = 1; step <= steps; ++step)
            m_session.xdotool({QStringLiteral("mousemove"), QString::number(x + dx * step / steps),
                               QString::number(y + dy * step / steps)});
        m_session.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    }

private:
    XSession& m_session;
};

// The bool parameter chooses whether the session starts a window manager.
class ToolbarEndToEnd : public ::testing::TestWithParam<bool> {};

} // namespace

TEST_P(ToolbarEndToEnd, ClicksChooseToolAndColourWithoutTakingFocusAndTheGripMovesBothPanels) {
    XSession session;
    XSession::Options options;
    options.windowManager = GetParam();
    ASSERT_TRUE(session.start(options)) << session.error().toStdString();
    ToolbarSession x(session);

    // An ordinary window holds the keyboard before, during and after the clicks.
    session.launch(QStringLiteral("xmessage"),
                   {QStringLiteral("-geometry"), QStringLiteral("320x120+200+700"),
                    QStringLiteral("focus holder")},
                   QStringLiteral("xmessage.log"));
    const auto holder = x.findWindow({QStringLiteral("--class"), QStringLiteral("Xmessage")});
    ASSERT_TRUE(holder);
    session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), *holder});
    // Focus is confirmed before Markora starts, so later checks measure only what the toolbar
    // does.
    ASSERT_TRUE(XSession::waitUntil([&] { return x.focusedWindow() == *holder; }, 5s));

    ChildProcess& app = session.launchMarkora({QStringLiteral("--show-toolbar")});
    const auto toolbar =
        x.findWindow({QStringLiteral("--name"), QStringLiteral("^Markora Toolbar$")});
    ASSERT_TRUE(toolbar) << app.log().toStdString();
    const Geometry start = x.geometry(*toolbar);
    EXPECT_EQ(start.height, 48);
    EXPECT_EQ(start.y, 8);
    // The toolbar's horizontal centre must be within one pixel of x = 960.
    EXPECT_LE(std::abs(start.x + start.width / 2 - 960), 1);
    EXPECT_EQ(x.focusedWindow(), *holder) << "showing the toolbar took the keyboard";

    // toolCentreX, swatchCentreX, gripCentreX and rowCentreY are offsets from the toolbar's
    // top-left corner, so each click adds them to the measured origin.
    x.click(start.x + toolCentreX(1), start.y + rowCentreY); // pen
    EXPECT_TRUE(XSession::waitUntil(
        [&] { return app.log().contains(QStringLiteral("tool-state tool=pen color=#ff3b30")); },
        5s))
        << app.log().toStdString();
    x.click(start.x + swatchCentreX(2), start.y + rowCentreY); // yellow
    EXPECT_TRUE(XSession::waitUntil(
        [&] { return app.log().contains(QStringLiteral("tool-state tool=pen color=#ffcc00")); },
        5s))
        << app.log().toStdString();
    EXPECT_EQ(x.focusedWindow(), *holder) << "a click on the toolbar took the keyboard";

    // The arrow tool brings the variant panel up, centred under its button, 6 below.
    x.click(start.x + toolCentreX(3), start.y + rowCentreY);
    const auto variant =
        x.findWindow({QStringLiteral("--name"), QStringLiteral("^Markora Arrow Variants$")});
    ASSERT_TRUE(variant) << app.log().toStdString();
    Geometry variantStart;
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            variantStart = x.geometry(*variant);
            // With the toolbar at y 8 and 48 high, the panel must sit at y 62.
            return variantStart.y == start.y + start.height + 6;
        },
        5s))
        << "variant panel at y " << variantStart.y;
    EXPECT_LE(std::abs(variantStart.x + variantStart.width / 2 - (start.x + toolCentreX(3))), 1);

    // Both windows must end at their own start origins shifted by (-300, 240), e.g. the toolbar's
    // y from 8 to 248.
    x.drag(start.x + gripCentreX, start.y + rowCentreY, -300, 240);
    const QPoint by(-300, 240);
    EXPECT_TRUE(x.waitForOrigin(*toolbar, QPoint(start.x, start.y) + by)) << "toolbar";
    EXPECT_TRUE(x.waitForOrigin(*variant, QPoint(variantStart.x, variantStart.y) + by))
        << "variant panel";
    EXPECT_EQ(x.focusedWindow(), *holder) << "dragging the toolbar took the keyboard";
    EXPECT_TRUE(app.isRunning()) << app.log().toStdString();
}

// Runs once without and once with a window manager, naming the cases Bare and Openbox.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, ToolbarEndToEnd, ::testing::Bool(),
                         [](const auto& info) {
                             return info.param ? std::string("Openbox") : std::string("Bare");
                         });
