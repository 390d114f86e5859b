/*
 * Tests two pure policies of the overlay. decideInteraction maps a flat InteractionInputs record
 * to how the panels capture the pointer, which focus action to take, and whether the panels take
 * or hold the keyboard. The helpers on and with start every row from an active, trusted state with
 * panels and the chosen tool, then flip only the fields that row names. The ReservedAreas tests
 * turn struts into reserved regions, then cut a screen's visible area down by the strips lying on
 * that screen.
 */
#include "overlay/InteractionPolicy.h"
#include "platform/ReservedAreas.h"

#include <gtest/gtest.h>

using namespace markora;

namespace {

// One table row: a name printed on failure, the inputs, and the decision whose capture and focus
// fields are compared.
struct Row {
    const char* name;
    InteractionInputs in;
    InteractionDecision expected;
};

// Baseline for every row: active, with panels and trusted; every other field keeps the default
// InteractionInputs gives it.
InteractionInputs on(Tool tool) {
    InteractionInputs in;
    in.tool = tool;
    in.isActive = true;
    in.hasPanels = true;
    in.trusted = true;
    return in;
}

// Takes the inputs by value, so the lambda edits a copy and the caller's baseline is left as it
// was.
template <typename F> InteractionInputs with(InteractionInputs in, F change) {
    change(in);
    return in;
}

} // namespace

TEST(InteractionPolicy, DecidesPointerCaptureAndKeyboardFocus) {
    using PC = PointerCapture;
    using FA = FocusAction;
    // A trusted drawing tool captures only drawing presses (throughTap); without trust the whole
    // panel takes the mouse; the cursor tool captures nothing. Holding Space lets presses through,
    // except where the panels must take the mouse, and routing by input region empties the capture
    // entirely. An open caption overrides both the tool and Space. Focus changes only when active,
    // with panels and not suspended, and none is needed when the overlay already has the keys for
    // a drawing tool.
    const Row rows[] = {
        {"drawing tool, trusted: drawing presses only, overlay takes the keys",
         on(Tool::pen),
         {PC::throughTap, FA::focusFirstCanvas}},
        {"drawing tool, overlay already key: no focus change",
         with(on(Tool::arrow), [](auto& i) { i.overlayIsKey = true; }),
         {PC::throughTap, FA::none}},
        {"drawing tool, untrusted: the panels take the mouse",
         with(on(Tool::pen), [](auto& i) { i.trusted = false; }),
         {PC::wholePanel, FA::focusFirstCanvas}},
        {"cursor, overlay key: the application under the pointer gets the keys",
         with(on(Tool::cursor), [](auto& i) { i.overlayIsKey = true; }),
         {PC::none, FA::activateAppUnderPointer}},
        {"cursor, another application key: nothing", on(Tool::cursor), {PC::none, FA::none}},
        {"cursor, untrusted: still passes through",
         with(on(Tool::cursor), [](auto& i) { i.trusted = false; }),
         {PC::none, FA::none}},
        {"space held with a drawing tool: presses pass, keys to the application underneath",
         with(on(Tool::pen), [](auto& i) { i.spaceHeld = i.overlayIsKey = true; }),
         {PC::none, FA::activateAppUnderPointer}},
        {"space held without trust: the panels still take the mouse",
         with(on(Tool::pen), [](auto& i) { i.spaceHeld = true, i.trusted = false; }),
         {PC::wholePanel, FA::none}},
        {"space held where input regions route presses: the region empties",
         with(on(Tool::pen),
              [](auto& i) { i.spaceHeld = i.overlayIsKey = i.routedByInputRegion = true,
                            i.trusted = false; }),
         {PC::none, FA::activateAppUnderPointer}},
        {"input regions route presses, no space: the panels take the mouse",
         with(on(Tool::pen), [](auto& i) { i.routedByInputRegion = true, i.trusted = false; }),
         {PC::wholePanel, FA::focusFirstCanvas}},
        {"open caption beats the cursor tool",
         with(on(Tool::cursor), [](auto& i) { i.captionOpen = i.overlayIsKey = true; }),
         {PC::wholePanel, FA::focusCaption}},
        {"open caption with space held",
         with(on(Tool::text), [](auto& i) { i.captionOpen = i.spaceHeld = true; }),
         {PC::wholePanel, FA::focusCaption}},
        {"suspended: region still computed, focus left alone",
         with(on(Tool::pen), [](auto& i) { i.wasSuspended = true; }),
         {PC::throughTap, FA::none}},
        {"inactive: focus left alone",
         with(on(Tool::pen), [](auto& i) { i.isActive = false; }),
         {PC::throughTap, FA::none}},
        {"no panels: focus left alone",
         with(on(Tool::cursor), [](auto& i) { i.hasPanels = false, i.overlayIsKey = true; }),
         {PC::none, FA::none}},
    };
    // Only capture and focus are compared here; the two keyboard flags are checked by the next
    // test.
    for (const Row& row : rows) {
        const InteractionDecision got = decideInteraction(row.in);
        EXPECT_EQ(got.capture, row.expected.capture) << row.name;
        EXPECT_EQ(got.focus, row.expected.focus) << row.name;
    }
}

// The panels accept the keyboard while annotating with a drawing tool, with Space held (to
// see its release) or with a caption open; never with the cursor tool or when inactive. Where
// held Space lets presses through input regions, they hold on to it until the release.
TEST(InteractionPolicy, PanelsTakeTheKeyboardOnlyWhileDrawingOrCaptioning) {
    // takes and holds are the expected values of panelsTakeKeyboard and panelsHoldKeyboard.
    struct KeyRow {
        const char* name;
        InteractionInputs in;
        bool takes;
        bool holds;
    };
    // Sets the pair of fields that routing by input region uses. The comma operator lets one
    // expression set both, and other lambdas below chain it the same way.
    const auto regions = [](auto& i) { i.routedByInputRegion = true, i.trusted = false; };
    // holds is expected only in the single row that combines a drawing tool, input regions and
    // Space held. The cursor tool or an inactive overlay clears both flags, while an open caption
    // still takes the keyboard under the cursor tool.
    const KeyRow rows[] = {
        {"pen", on(Tool::pen), true, false},
        {"pen, space held", with(on(Tool::pen), [](auto& i) { i.spaceHeld = true; }), true,
         false},
        {"pen, input regions", with(on(Tool::pen), regions), true, false},
        {"pen, input regions, space held",
         with(on(Tool::pen), [&](auto& i) { regions(i), i.spaceHeld = true; }), true, true},
        {"cursor, input regions, space held",
         with(on(Tool::cursor), [&](auto& i) { regions(i), i.spaceHeld = true; }), false,
         false},
        {"cursor", on(Tool::cursor), false, false},
        {"cursor with an open caption",
         with(on(Tool::cursor), [](auto& i) { i.captionOpen = true; }), true, false},
        {"inactive", with(on(Tool::pen), [](auto& i) { i.isActive = false; }), false, false},
        {"inactive, input regions, space held",
         with(on(Tool::pen), [&](auto& i) { regions(i), i.spaceHeld = true, i.isActive = false; }),
         false, false},
        {"no panels", with(on(Tool::pen), [](auto& i) { i.hasPanels = false; }), false, false},
    };
    for (const KeyRow& row : rows) {
        const InteractionDecision got = decideInteraction(row.in);
        EXPECT_EQ(got.panelsTakeKeyboard, row.takes) << row.name;
        EXPECT_EQ(got.panelsHoldKeyboard, row.holds) << row.name;
    }
}

// Each strut gives a width per edge, followed by an inclusive start and end along each edge. For
// the bottom dock, 40 pixels up from 1080 over x 0 to 959 gives QRegion(0, 1040, 960, 40). The
// right edge's 20 pixels over y 0 to 1079 give x 1900 and the full height. Several struts unite,
// and no struts give an empty region.
TEST(ReservedAreas, StrutsBecomeStripsAlongTheirEdges) {
    using markora::platform::Strut;
    const QSize root(1920, 1080);
    const Strut bottomDock{0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 959};
    const Strut leftPanel{30, 0, 0, 0, 100, 599, 0, 0, 0, 0, 0, 0};
    const Strut topRightBar{0, 0, 25, 0, 0, 0, 0, 0, 960, 1919, 0, 0};
    const Strut rightEdge{0, 20, 0, 0, 0, 0, 0, 1079, 0, 0, 0, 0};
    EXPECT_EQ(markora::platform::reservedRegion({bottomDock}, root), QRegion(0, 1040, 960, 40));
    EXPECT_EQ(markora::platform::reservedRegion({leftPanel}, root), QRegion(0, 100, 30, 500));
    EXPECT_EQ(markora::platform::reservedRegion({topRightBar}, root), QRegion(960, 0, 960, 25));
    EXPECT_EQ(markora::platform::reservedRegion({rightEdge}, root), QRegion(1900, 0, 20, 1080));
    EXPECT_EQ(markora::platform::reservedRegion({bottomDock, topRightBar}, root),
              QRegion(0, 1040, 960, 40) + QRegion(960, 0, 960, 25));
    EXPECT_TRUE(markora::platform::reservedRegion({}, root).isEmpty());
}

// One screen's visible area, for drawing and for captures alike: the strips that touch the
// screen are cut off along the edge that keeps the most, whatever Qt's available geometry
// says once there are several screens.
TEST(ReservedAreas, VisibleAreaLeavesOutTheStripsOnItsOwnScreen) {
    using markora::platform::visibleArea;
    // The two screens split the 1920 by 1080 desktop down the middle, and the dock strip lies only
    // on the right one.
    const QRect left(0, 0, 960, 1080), right(960, 0, 960, 1080), whole(0, 0, 1920, 1080);
    const QRegion dockOnRight(960, 1040, 960, 40);
    // Each row gives the screen, Qt's available geometry, the reserved region and the expected
    // rectangle. A strip removes its whole edge: the 30-pixel panel covering only y 100 to 599
    // still shifts the left side to x 30. An available geometry lying outside the screen is
    // ignored in favour of the screen itself.
    struct Row {
        const char* name;
        QRect screen;
        QRect available;
        QRegion reserved;
        QRect expected;
    } const rows[] = {
        {"nothing reserved", whole, whole, {}, whole},
        {"Qt's available geometry alone", whole, QRect(0, 30, 1920, 1050), {},
         QRect(0, 30, 1920, 1050)},
        {"a dock on the second screen", right, right, dockOnRight, QRect(960, 0, 960, 1040)},
        {"that dock is not on the first", left, left, dockOnRight, left},
        {"a short panel takes its whole edge", whole, whole, QRegion(0, 100, 30, 500),
         QRect(30, 0, 1890, 1080)},
        {"a panel at the left and a dock at the bottom", whole, whole,
         QRegion(0, 0, 64, 1080) + QRegion(0, 1040, 1920, 40), QRect(64, 0, 1856, 1040)},
        {"a top bar and a dock", right, right, QRegion(960, 0, 960, 25) + dockOnRight,
         QRect(960, 25, 960, 1015)},
        {"an available geometry elsewhere is ignored", right, QRect(0, 0, 100, 100), dockOnRight,
         QRect(960, 0, 960, 1040)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(visibleArea(row.screen, row.available, row.reserved), row.expected) << row.name;
}
