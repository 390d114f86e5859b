#pragma once

#include "ChildProcess.h"
#include "Desktop.h"
#include "WaylandSession.h"

#include <QPoint>
#include <QRect>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace markora::testing {

// An end-to-end test on one Wayland desktop: a private session of it started the desktop's
// way, and what the tests do alike on every desktop (start Markora annotating, count its red
// on screen, draw, and watch a window underneath).
class DesktopTest : public ::testing::Test {
protected:
    explicit DesktopTest(const Desktop& desktop);
    // Skips only when the desktop's compositor cannot run on this machine at all.
    void SetUp() override;

    const std::vector<QRect>& outputs() const { return m_outputs; }
    // The output furthest from the window underneath: the second where there are two.
    const QRect& lastOutput() const { return m_outputs.back(); }

    // Appends a line to Markora's configuration before it starts.
    void remember(const QByteArray& setting);

    // Starts Markora annotating with `tool` and waits until its toolbar shows: its red
    // swatch is the first thing of ours on screen.
    ChildProcess& startMarkora(const QString& tool);

    int redIn(const QRect& area);
    bool eventuallyRed(const QRect& area, int atLeast);

    // Strips of an output below the toolbar, clear of each other and of `target`: one where
    // strokes give the overlay the keyboard or show that it takes presses, one for the
    // strokes after that.
    static QRect topStrip(const QRect& output);
    static QRect middleStrip(const QRect& output);
    // The height of a stroke checked not to reach the window underneath: between the strips
    // and the target.
    static constexpr int penStrokeHeight = 400;

    // A stroke through the middle of an output, clear of its edges and of the toolbar.
    bool strokeAcross(const QRect& output);
    // Strokes across `area` until more red shows in it than before: a compositor may show
    // the toolbar before the overlay panels take presses.
    bool strokeUntilDrawn(const QRect& area);

    // `markora --toggle` twice: overlay and toolbar gone (nothing red in the toolbar's band
    // or in `drawingArea`), then the toolbar back.
    void expectToggleSwitchesOffAndOnAgain(const ChildProcess& app, const QRect& drawingArea);

    // Launches the desktop's window underneath and waits until a click lands on it.
    void openWindowUnderneath();
    // Presses of any button the window underneath has reported, and of the left one only.
    qsizetype presses() const;
    qsizetype leftPresses() const;
    qsizetype reported(const QString& what) const;
    // Clicks `target` until a click reaches the window underneath; false when none does.
    bool clickUntilOneReachesTheWindow();
    // A click at `at` reaches the window underneath within a few seconds.
    bool clickReaches(QPoint at);
    // A pen stroke at height `y` of the first output shows, and the window underneath saw
    // none of its presses.
    void expectPenStrokeStaysWithTheOverlay(int y, const ChildProcess& app);
    // Once Space is released the pen draws again, and from then on neither its clicks nor its
    // drags reach the window underneath.
    void expectThePenTakesPressesAgain(const ChildProcess& app);

    // Right and middle clicks and a turn of the wheel at `at`, and what a test window
    // reports of each.
    struct OtherInput {
        const char* what;
        std::function<bool()> act;
        QString reported;
    };
    std::vector<OtherInput> otherButtonsAndTheWheel(QPoint at);
    // Repeats `input` until the window underneath reports it.
    void expectReaches(const OtherInput& input);
    void expectOtherButtonsAndTheWheelReach(QPoint at);

    const Desktop& desktop;
    WaylandSession session;
    ChildProcess* window = nullptr;
    // Where clicks meant for the window underneath go: below the middle of the first
    // output, away from the toolbar and the strokes.
    const QPoint target;

private:
    const std::vector<QRect> m_outputs;
    int m_strokes = 0;
};

} // namespace markora::testing
