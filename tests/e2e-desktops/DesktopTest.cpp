/*
 * Carries out the steps the desktop tests share. SetUp starts the desktop's session and writes its
 * remembered settings; helpers then start Markora, count red pixels in screen grabs, draw, and
 * watch the window underneath through its log. Nearly every check polls with XSession::waitUntil
 * instead of sleeping, since compositors show things and accept input at their own pace. Any
 * helper reading `window` (presses, reported, clickReaches and the checks built on them) needs
 * openWindowUnderneath first. m_strokes carries across calls so each retried stroke lands on a
 * fresh row.
 */
#include "DesktopTest.h"

#include "OverlayScreen.h"
#include "XSession.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace markora::testing {

using namespace std::chrono_literals;

void PrintTo(const Desktop* desktop, std::ostream* out) {
    *out << desktop->name().toStdString();
}

ChildProcess& launchXwaylandTestWindow(WaylandSession& session, const QString& program) {
    // The four arguments place the window at 0,0 at 960×720, over the first output.
    return session.launch(
        program,
        {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("960"), QStringLiteral("720")},
        QStringLiteral("window.log"));
}

DesktopTest::DesktopTest(const Desktop& desktop)
    : desktop(desktop)
    , target(desktop.sessionOptions().outputs.front().center() + QPoint(0, 150))
    , m_outputs(desktop.sessionOptions().outputs) {}

void DesktopTest::SetUp() {
    const bool started = session.start(desktop.sessionOptions());
    // Only an unavailable compositor skips; any other start failure fails the test.
    if (!started && session.compositorUnavailable())
        GTEST_SKIP() << desktop.name().toStdString()
                     << " cannot run on this machine: " << session.error().toStdString();
    ASSERT_TRUE(started) << session.error().toStdString();
    for (const QByteArray& setting : desktop.rememberedSettings())
        ASSERT_NO_FATAL_FAILURE(remember(setting));
}

void DesktopTest::remember(const QByteArray& setting) {
    // The configuration lives under the session's own XDG_CONFIG_HOME, so each test writes a fresh
    // file.
    const QString folder =
        session.environment().at(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Markora");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/Markora.conf"));
    // The [General] header goes in once, before the first setting; later settings append under it.
    const bool first = !file.exists();
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write((first ? QByteArray("[General]\n") : QByteArray()) + setting + '\n');
}

ChildProcess& DesktopTest::startMarkora(const QString& tool) {
    ChildProcess& app = session.launchMarkora({QStringLiteral("--annotate"), tool});
    // More than 10 red pixels in the toolbar band is taken as the red swatch showing.
    EXPECT_TRUE(eventuallyRed(toolbarBand, 10)) << app.log().toStdString();
    return app;
}

int DesktopTest::redIn(const QRect& area) {
    return redPixelCount(session.grabScreen(), area);
}

bool DesktopTest::eventuallyRed(const QRect& area, int atLeast) {
    // Strictly more than atLeast, polled every 100 ms for up to 20 s.
    return XSession::waitUntil([&] { return redIn(area) > atLeast; }, 20s, 100ms);
}

QRect DesktopTest::topStrip(const QRect& output) {
    // Rows 80 to 240 below the output's top; middleStrip takes 240 to 360, so the two touch but
    // never overlap.
    return QRect(output.left(), output.top() + 80, output.width(), 160);
}

QRect DesktopTest::middleStrip(const QRect& output) {
    return QRect(output.left(), output.top() + 240, output.width(), 120);
}

bool DesktopTest::strokeAcross(const QRect& output) {
    const QPoint c = output.center();
    // A 400 by 120 diagonal about the centre.
    return session.drag(c + QPoint(-200, -60), c + QPoint(200, 60));
}

bool DesktopTest::strokeUntilDrawn(const QRect& area) {
    const int before = redIn(area);
    // Each stroke on a row of its own, so that it adds red of its own; a pass over all the
    // rows shifts the next a little.
    const int rows = std::max(1, (area.height() - 40) / 30);
    return XSession::waitUntil(
        [&] {
            const int stroke = m_strokes++;
            // Example: a 160-high strip gives (160 − 40) / 30 = 4 rows at top+20, +50, +80, +110;
            // strokes 4 to 7 sit 10 lower, 8 to 11 20 lower, then the cycle repeats.
            const int y = area.top() + 20 + (stroke % rows) * 30 + (stroke / rows % 3) * 10;
            const int x = area.center().x();
            // The 200-pixel gain is measured against the red before the first attempt, so several
            // strokes may add up to it.
            return session.drag(QPoint(x - 200, y), QPoint(x + 200, y + 10)) &&
                   redIn(area) > before + 200;
        },
        20s, 500ms);
}

void DesktopTest::expectToggleSwitchesOffAndOnAgain(const ChildProcess& app,
                                                    const QRect& drawingArea) {
    QByteArray said;
    ASSERT_EQ(session.runMarkora({QStringLiteral("--toggle")}, &said), 0) << said.toStdString();
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            const QImage screen = session.grabScreen();
            // Both must be clear in the same grab.
            return redPixelCount(screen, toolbarBand) == 0 &&
                   redPixelCount(screen, drawingArea) == 0;
        },
        20s, 100ms))
        << "overlay and toolbar hidden\n"
        << app.log().toStdString();
    ASSERT_EQ(session.runMarkora({QStringLiteral("--toggle")}, &said), 0) << said.toStdString();
    EXPECT_TRUE(eventuallyRed(toolbarBand, 10)) << app.log().toStdString();
}

void DesktopTest::openWindowUnderneath() {
    window = &desktop.launchWindowUnderneath(session);
    ASSERT_TRUE(
        XSession::waitUntil([&] { return window->log().contains(QStringLiteral("mapped")); }, 20s))
        << window->log().toStdString();
    // Mapped is not yet laid out (sway configures the window after it maps).
    ASSERT_TRUE(clickUntilOneReachesTheWindow()) << window->log().toStdString();
}

// A press of any button counts.
bool DesktopTest::clickUntilOneReachesTheWindow() {
    const qsizetype before = presses();
    return XSession::waitUntil(
        [&] {
            // A failed click is not an error here; the next poll simply tries again.
            session.click(target);
            return presses() > before;
        },
        20s, 500ms);
}

qsizetype DesktopTest::presses() const {
    // Counts every "press" in the log, "button 3 press" included.
    return reported(QStringLiteral("press"));
}

qsizetype DesktopTest::leftPresses() const {
    // The leading newline and trailing space match only lines starting with "press ", not "button
    // 2 press" or "button 3 press".
    return reported(QStringLiteral("\npress "));
}

qsizetype DesktopTest::reported(const QString& what) const {
    return window->log().count(what);
}

bool DesktopTest::clickReaches(QPoint at) {
    const qsizetype before = leftPresses();
    return session.click(at) &&
           XSession::waitUntil([&] { return leftPresses() > before; }, 5s, 20ms);
}

void DesktopTest::expectPenStrokeStaysWithTheOverlay(int y, const ChildProcess& app) {
    const QRect& output = m_outputs.front();
    // From y − 20 to y + 40, enough for the stroke, which ends 20 lower.
    const QRect band(output.left(), y - 20, output.width(), 60);
    const int before = redIn(band);
    const qsizetype pressesBefore = presses();
    ASSERT_TRUE(session.drag(QPoint(output.left() + 200, y), QPoint(output.left() + 700, y + 20)));
    EXPECT_TRUE(eventuallyRed(band, before + 200)) << "drawn at " << y << "\n"
                                                   << app.log().toStdString();
    // The stroke showing is the sign its presses are over.
    EXPECT_EQ(presses(), pressesBefore) << "reached the window at " << y << "\n"
                                        << window->log().toStdString();
}

void DesktopTest::expectThePenTakesPressesAgain(const ChildProcess& app) {
    const QRect& output = m_outputs.front();
    EXPECT_TRUE(strokeUntilDrawn(middleStrip(output))) << app.log().toStdString();
    const qsizetype pressesAfterRelease = presses();
    // A plain click with the pen, which must stay with the overlay as well.
    ASSERT_TRUE(session.click(target));
    // The stroke showing is the sign that the click before it is over too.
    expectPenStrokeStaysWithTheOverlay(penStrokeHeight, app);
    EXPECT_EQ(presses(), pressesAfterRelease) << "a click after the release reached the window\n"
                                              << window->log().toStdString();
}

std::vector<DesktopTest::OtherInput> DesktopTest::otherButtonsAndTheWheel(QPoint at) {
    using Button = WaylandSession::Button;
    return {
        {"right click", [this, at] { return session.click(at, Button::right); },
         QStringLiteral("button 3 press")},
        {"middle click", [this, at] { return session.click(at, Button::middle); },
         QStringLiteral("button 2 press")},
        {"wheel", [this, at] { return session.scroll(at, 1); }, QStringLiteral("wheel down")},
    };
}

void DesktopTest::expectReaches(const OtherInput& input) {
    const qsizetype before = reported(input.reported);
    // act is repeated on every poll until the count rises, so a slow desktop may receive the input
    // several times.
    EXPECT_TRUE(XSession::waitUntil(
        [&] { return input.act() && reported(input.reported) > before; }, 20s, 500ms))
        << input.what << " did not reach the window: " << window->log().toStdString();
}

void DesktopTest::expectOtherButtonsAndTheWheelReach(QPoint at) {
    for (const OtherInput& input : otherButtonsAndTheWheel(at))
        expectReaches(input);
}

} // namespace markora::testing
