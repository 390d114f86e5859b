/*
 * Tests LaserTrail, a fading pointer trail. Press, move and release add timed samples, and
 * pictureAt renders the strokes and dots for any moment with their opacities. A segment counts as
 * drawn when its end sample arrives. Segments drawn within 50 ms of a piece's first one join that
 * piece, and each piece fades over 800 ms from that first segment, in sixteenth steps. The dot
 * stays at full opacity while held and fades over 300 ms after the release. nextChangeAfter,
 * isStillAt, showsAnythingAt, areaAt and changedArea all derive from the same model, and
 * forgetFadedBy must not change anything that still shows.
 */
#include "canvas/LaserTrail.h"

#include <gtest/gtest.h>

#include <random>

using namespace markora;
using namespace std::chrono_literals;

namespace {

// A fixed time point ten seconds past the clock's epoch, so every test is independent of the real
// clock.
const LaserTrail::Time t0 = LaserTrail::Time{} + 10s;
const QColor red(255, 59, 48);
const QColor blue(0, 122, 255);

using Stroke = LaserTrail::Stroke;
using Dot = LaserTrail::Dot;

// Text form of a picture for failure messages; std::to_string prints six decimals, enough to tell
// sixteenths apart.
std::string describe(const LaserTrail::Picture& picture) {
    std::string text;
    for (const Stroke& s : picture.strokes) {
        text += "stroke " + std::to_string(s.opacity) + ":";
        for (const QPointF& p : s.points)
            text += " (" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ")";
        text += "\n";
    }
    for (const Dot& d : picture.dots)
        text += "dot (" + std::to_string(d.centre.x()) + "," + std::to_string(d.centre.y()) + ") " +
                std::to_string(d.opacity) + "\n";
    return text;
}

// The strokes as they look: without the names that let a painter keep their pictures.
std::vector<Stroke> looks(std::vector<Stroke> strokes) {
    // Clearing id and finished lets strokes be compared with table rows that give only points,
    // colour and opacity.
    for (Stroke& s : strokes) {
        s.id = 0;
        s.finished = false;
    }
    return strokes;
}

// Pressed at (0, 0), moved to (10, 0) after 100 ms and to (20, 0) after 200 ms, let go after
// 200 ms.
LaserTrail threeSamples() {
    // The release shares the time of the last move, so the dot starts its 300 ms fade at 200 ms.
    LaserTrail trail;
    trail.press(QPointF(0, 0), red, t0);
    trail.move(QPointF(10, 0), t0 + 100ms);
    trail.move(QPointF(20, 0), t0 + 200ms);
    trail.release(t0 + 200ms);
    return trail;
}

} // namespace

// Opacity is 1 minus age over 800, rounded up to sixteenths. The first segment, drawn at 100 ms,
// is 799 ms old at 899 ms: 0.00125 rounds up to 0.0625, and at 900 ms it is gone. The dot released
// at 200 ms is at half opacity 150 ms later.
TEST(LaserTrail, EachPartFadesWithin800MillisecondsOfBeingDrawnAndTheDot300AfterTheRelease) {
    const QPointF a(0, 0), b(10, 0), c(20, 0);
    const struct {
        std::chrono::milliseconds at;
        std::vector<Stroke> strokes;
        std::vector<Dot> dots;
    } cases[] = {
        // Opacities go down in sixteenths: 100 ms old is 7/8 left, rounded up.
        {200ms, {{{a, b}, red, 0.875}, {{b, c}, red, 1.0}}, {{c, red, 1.0}}},
        {350ms, {{{a, b}, red, 0.6875}, {{b, c}, red, 0.8125}}, {{c, red, 0.5}}},
        {500ms, {{{a, b}, red, 0.5}, {{b, c}, red, 0.625}}, {}},
        {899ms, {{{a, b}, red, 0.0625}, {{b, c}, red, 0.1875}}, {}},
        {900ms, {{{b, c}, red, 0.125}}, {}},
        {999ms, {{{b, c}, red, 0.0625}}, {}},
        {1000ms, {}, {}},
    };
    const LaserTrail trail = threeSamples();
    for (const auto& c : cases) {
        const LaserTrail::Picture picture = trail.pictureAt(t0 + c.at);
        EXPECT_EQ(looks(picture.strokes), c.strokes) << c.at.count() << " ms\n"
                                                     << describe(picture);
        EXPECT_EQ(picture.dots, c.dots) << c.at.count() << " ms\n" << describe(picture);
        EXPECT_EQ(trail.showsAnythingAt(t0 + c.at), !c.strokes.empty() || !c.dots.empty());
    }

    // Parts drawn within one step's time are one piece, which fades by its oldest part.
    LaserTrail quick;
    quick.press(a, red, t0);
    quick.move(b, t0 + 10ms);
    quick.move(c, t0 + 59ms);
    // The piece's first segment is drawn at 10 ms. At 59 ms it is 49 ms old, and 1 minus 49/800
    // rounds up to a full 1.0. At 60 ms it is exactly 15/16. c at 59 ms is 49 ms after that
    // segment, so it stays in the same piece.
    EXPECT_EQ(looks(quick.pictureAt(t0 + 59ms).strokes),
              (std::vector<Stroke>{{{a, b, c}, red, 1.0}}));
    EXPECT_EQ(looks(quick.pictureAt(t0 + 60ms).strokes),
              (std::vector<Stroke>{{{a, b, c}, red, 0.9375}}));
    // The piece is still growing while the pointer is held, so it is not yet finished.
    EXPECT_FALSE(quick.pictureAt(t0 + 60ms).strokes.front().finished);
    EXPECT_EQ(quick.pictureAt(t0 + 809ms).strokes.size(), 1u);
    EXPECT_TRUE(quick.pictureAt(t0 + 810ms).strokes.empty()) << "0.8 s after its oldest part";
}

// The move at 60 ms is 50 ms after the first segment, at 10 ms, so it starts a new piece. The
// first piece keeps its id and becomes finished. The new piece starts from the first piece's last
// point (2, 0), so the drawn line stays joined.
TEST(LaserTrail, APieceKeepsItsNameAndPointsOnceTheNextHasBegun) {
    LaserTrail trail;
    trail.press(QPointF(0, 0), red, t0);
    trail.move(QPointF(1, 0), t0 + 10ms);
    trail.move(QPointF(2, 0), t0 + 30ms);
    const Stroke growing = trail.pictureAt(t0 + 30ms).strokes.at(0);
    EXPECT_FALSE(growing.finished);
    trail.move(QPointF(3, 0), t0 + 60ms); // the second piece begins
    trail.move(QPointF(4, 0), t0 + 70ms);
    const LaserTrail::Picture picture = trail.pictureAt(t0 + 70ms);
    ASSERT_EQ(picture.strokes.size(), 2u);
    const Stroke first = picture.strokes[0];
    EXPECT_EQ(first.id, growing.id);
    EXPECT_TRUE(first.finished);
    EXPECT_EQ(first.points, (std::vector<QPointF>{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(picture.strokes[1].points, (std::vector<QPointF>{{2, 0}, {3, 0}, {4, 0}}));
    EXPECT_FALSE(picture.strokes[1].finished);
    EXPECT_NE(picture.strokes[1].id, first.id);

    // Later, after what faded was forgotten, the second piece is the same one still.
    trail.forgetFadedBy(t0 + 810ms);
    const LaserTrail::Picture later = trail.pictureAt(t0 + 810ms);
    ASSERT_EQ(later.strokes.size(), 1u);
    EXPECT_EQ(later.strokes[0].id, picture.strokes[1].id);
    EXPECT_EQ(later.strokes[0].points, picture.strokes[1].points);
    trail.release(t0 + 810ms);
    EXPECT_TRUE(trail.pictureAt(t0 + 810ms).strokes[0].finished) << "no more points come";
}

// A held dot alone needs no frames. Once a segment exists the picture keeps changing until 840 ms,
// 800 ms after the only segment at 40 ms. A minute later only the held dot remains, at the last
// point and full opacity.
TEST(LaserTrail, AHeldDotStaysWhileTheTrailBehindItFades) {
    LaserTrail trail;
    trail.press(QPointF(5, 5), red, t0);
    EXPECT_TRUE(trail.isHeld());
    EXPECT_TRUE(trail.isStillAt(t0)) << "a dot alone asks for no frames";
    trail.move(QPointF(50, 5), t0 + 40ms);
    EXPECT_FALSE(trail.isStillAt(t0 + 40ms));
    EXPECT_FALSE(trail.isStillAt(t0 + 839ms));
    EXPECT_TRUE(trail.isStillAt(t0 + 840ms));
    const LaserTrail::Picture later = trail.pictureAt(t0 + 60s);
    EXPECT_TRUE(later.strokes.empty());
    EXPECT_EQ(later.dots, (std::vector<Dot>{{QPointF(50, 5), red, 1.0}}));

    trail.release(t0 + 60s);
    EXPECT_FALSE(trail.isHeld());
    EXPECT_FALSE(trail.isStillAt(t0 + 60s)) << "the released dot fades";
    EXPECT_TRUE(trail.showsAnythingAt(t0 + 60s + 299ms));
    EXPECT_FALSE(trail.showsAnythingAt(t0 + 60s + 300ms));
}

// Pieces step every 50 ms from their first segment: the first at 70, 120 and 170 ms until it ends
// at 820, the second at 140, 190 and so on until 890. Each moment's next change is the earliest
// step still ahead, and after 890 ms only the unchanging held dot is left.
TEST(LaserTrail, SaysWhenThePictureNextChangesByItself) {
    LaserTrail trail;
    trail.press(QPointF(0, 0), red, t0);
    trail.move(QPointF(10, 0), t0 + 20ms); // first piece, drawn at 20 ms
    trail.move(QPointF(20, 0), t0 + 90ms); // second piece, drawn at 90 ms
    const struct {
        std::chrono::milliseconds at;
        std::optional<std::chrono::milliseconds> next;
    } held[] = {
        {90ms, 120ms},  {119ms, 120ms}, {120ms, 140ms}, {140ms, 170ms},
        {819ms, 820ms}, {820ms, 840ms}, {840ms, 890ms}, {889ms, 890ms},
        {890ms, {}},    {5s, {}}, // the held dot alone stays as it is
    };
    // isStillAt must be true exactly when no change is due.
    for (const auto& c : held) {
        const auto next = trail.nextChangeAfter(t0 + c.at);
        EXPECT_EQ(next, c.next ? std::optional(t0 + *c.next) : std::nullopt) << c.at.count();
        EXPECT_EQ(trail.isStillAt(t0 + c.at), !c.next) << c.at.count();
    }
    trail.release(t0 + 900ms);
    // A released dot fades continuously, so the next change is the very moment asked about until
    // its 300 ms are up at 1200 ms.
    EXPECT_EQ(trail.nextChangeAfter(t0 + 1000ms), t0 + 1000ms) << "the released dot fades";
    EXPECT_EQ(trail.nextChangeAfter(t0 + 1200ms), std::nullopt);

    // Between now and the moment given, every frame would paint the same picture; at that
    // moment it differs.
    LaserTrail busy = threeSamples();
    // A second, blue press while the first trail still fades, with moves every 7 ms and a y that
    // wanders, so many pieces overlap in time.
    busy.press(QPointF(5, 5), blue, t0 + 230ms);
    for (int i = 1; i < 40; ++i)
        busy.move(QPointF(5 + i, 5 + (i * 7) % 11), t0 + 230ms + i * 7ms);
    busy.release(t0 + 520ms);
    // Walks 1.5 s in 1 ms steps to check that nextChangeAfter is exact: 1 ns before the reported
    // moment the picture equals the current one, and at that moment the strokes differ. A nullopt
    // result must mean nothing shows.
    for (auto at = t0; at < t0 + 1500ms; at += 1ms) {
        const auto next = busy.nextChangeAfter(at);
        if (!next) {
            EXPECT_TRUE(busy.pictureAt(at).isEmpty());
            continue;
        }
        if (*next == at)
            continue; // a dot fading smoothly
        ASSERT_GT(*next, at);
        const auto before = busy.pictureAt(*next - 1ns);
        EXPECT_EQ(before.strokes, busy.pictureAt(at).strokes);
        EXPECT_EQ(before.dots, busy.pictureAt(at).dots);
        EXPECT_NE(busy.pictureAt(*next).strokes, before.strokes);
    }
}

// The new press at 300 ms starts a separate blue stroke while the two red pieces keep fading,
// giving three strokes. The red dot, released at 200 ms, is a third of the way into its fade at
// 400 ms... no, two thirds, so it is below half opacity. Both blue moves share 400 ms, so they
// form one piece.
TEST(LaserTrail, ANewPressLeavesTheLastTrailFadingInItsOwnColour) {
    LaserTrail trail = threeSamples();
    trail.press(QPointF(100, 100), blue, t0 + 300ms);
    trail.move(QPointF(110, 100), t0 + 400ms);
    trail.move(QPointF(120, 120), t0 + 400ms);
    const LaserTrail::Picture picture = trail.pictureAt(t0 + 400ms);
    ASSERT_EQ(picture.strokes.size(), 3u) << describe(picture);
    EXPECT_EQ(picture.strokes[0].color, red);
    EXPECT_EQ(picture.strokes[2].color, blue);
    EXPECT_EQ(picture.strokes[2].points,
              (std::vector<QPointF>{QPointF(100, 100), QPointF(110, 100), QPointF(120, 120)}));
    ASSERT_EQ(picture.dots.size(), 2u) << "the first dot is still fading";
    EXPECT_EQ(picture.dots[0].color, red);
    EXPECT_LT(picture.dots[0].opacity, 0.5);
    EXPECT_EQ(picture.dots[1], (Dot{QPointF(120, 120), blue, 1.0}));

    trail.release(t0 + 500ms);
    trail.move(QPointF(500, 500), t0 + 510ms);
    EXPECT_EQ(trail.pictureAt(t0 + 510ms).dots.front().centre, QPointF(120, 120))
        << "a move after the release draws nothing";
}

// Two trails receive the same samples from a generator with a fixed seed, and one of them forgets
// faded parts after every move. Their pictures must match exactly at 0, 250, 799 and 1200 ms
// ahead. After the last run and one more second, nothing shows and the area is empty.
TEST(LaserTrail, ForgettingWhatFadedChangesNothingThatStillShows) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0, 800);
    std::uniform_int_distribution<int> gap(1, 40);
    LaserTrail trail;
    LaserTrail pruned;
    auto now = t0;
    // Three press and release runs, each followed by a 100 ms pause, so new runs begin while older
    // ones still fade.
    for (int run = 0; run < 3; ++run) {
        const QPointF start(coordinate(random), coordinate(random));
        trail.press(start, red, now);
        pruned.press(start, red, now);
        for (int i = 0; i < 60; ++i) {
            // Random gaps of 1 to 40 ms between samples.
            now += std::chrono::milliseconds(gap(random));
            const QPointF p(coordinate(random), coordinate(random));
            trail.move(p, now);
            pruned.move(p, now);
            pruned.forgetFadedBy(now);
            for (const auto ahead : {0ms, 250ms, 799ms, 1200ms}) {
                const auto a = trail.pictureAt(now + ahead);
                const auto b = pruned.pictureAt(now + ahead);
                ASSERT_EQ(a.strokes, b.strokes) << describe(a) << "---\n" << describe(b);
                ASSERT_EQ(a.dots, b.dots);
            }
        }
        trail.release(now);
        pruned.release(now);
        now += 100ms;
    }
    pruned.forgetFadedBy(now + 1s);
    EXPECT_FALSE(pruned.showsAnythingAt(now + 1s));
    EXPECT_TRUE(pruned.areaAt(now + 1s).empty());
}

// A square of trailWidth around every sample point, and one of glowRadius around the dot at (1000,
// 1000), must each fit inside a single rectangle of the area. Yet all the rectangles together must
// cover under a fifth of the 1000 by 1000 bounding box.
TEST(LaserTrail, TheAreaHoldsEveryPaintedPixelAndNotTheBoxAroundALongTrail) {
    LaserTrail trail;
    trail.press(QPointF(0, 0), red, t0);
    // A diagonal 1,000 points long, 100 samples.
    for (int i = 1; i <= 100; ++i)
        trail.move(QPointF(10 * i, 10 * i), t0 + std::chrono::milliseconds(i));
    const auto now = t0 + 100ms;
    const std::vector<QRectF> area = trail.areaAt(now);
    const auto covered = [&](const QRectF& needed) {
        return std::any_of(area.begin(), area.end(),
                           [&](const QRectF& r) { return r.contains(needed); });
    };
    const LaserTrail::Picture picture = trail.pictureAt(now);
    ASSERT_FALSE(picture.strokes.empty());
    const qreal half = LaserTrail::trailWidth / 2;
    for (const Stroke& stroke : picture.strokes)
        for (const QPointF& p : stroke.points)
            EXPECT_TRUE(covered(QRectF(p - QPointF(half, half), QSizeF(2 * half, 2 * half))))
                << p.x() << "," << p.y();
    const qreal glow = LaserTrail::glowRadius;
    EXPECT_TRUE(covered(QRectF(QPointF(1000 - glow, 1000 - glow), QSizeF(2 * glow, 2 * glow))));

    qreal total = 0;
    for (const QRectF& r : area)
        total += r.width() * r.height();
    EXPECT_LT(total, 0.2 * 1000 * 1000) << "the trail's own area, not its bounding box";

    // Nor the box around one long jump of the pointer among short steps.
    LaserTrail jump;
    // A single jump from (7, 3) to (1000, 600) between short steps must not widen the area to the
    // box it spans: the total stays under a fifth of 1000 by 600.
    jump.press(QPointF(0, 0), red, t0);
    jump.move(QPointF(7, 3), t0 + 2ms);
    jump.move(QPointF(1000, 600), t0 + 4ms);
    jump.move(QPointF(1007, 597), t0 + 6ms);
    qreal jumpTotal = 0;
    for (const QRectF& r : jump.areaAt(t0 + 6ms))
        jumpTotal += r.width() * r.height();
    EXPECT_LT(jumpTotal, 0.2 * 1000 * 600);

    // A straight run is one rectangle however long it is: each is a request to the display.
    LaserTrail straight;
    // Forty steps of 7 pixels, with y wobbling by up to 2 pixels, still count as one straight run;
    // with the dot that makes exactly two rectangles.
    straight.press(QPointF(0, 500), red, t0);
    for (int i = 1; i <= 40; ++i)
        straight.move(QPointF(7 * i, 500 + i % 3), t0 + std::chrono::milliseconds(i));
    EXPECT_EQ(straight.areaAt(t0 + 40ms).size(), 2u) << "the run and the dot";
}

// Pieces begin at 10 ms and 70 ms, far apart. changedArea covers only the pieces whose opacity
// stepped, or that appeared or went. The first steps at 60 ms and vanishes at 810 ms, the second
// steps at 120 ms, and between 71 and 75 ms nothing steps.
TEST(LaserTrail, AFrameRepaintsOnlyWhatChangedSinceTheLastOne) {
    LaserTrail trail;
    trail.press(QPointF(0, 0), red, t0);
    trail.move(QPointF(100, 0), t0 + 10ms);   // the first piece
    trail.move(QPointF(100, 300), t0 + 70ms); // the second, far from the first
    const auto touches = [](const std::vector<QRectF>& area, QPointF p) {
        return std::any_of(area.begin(), area.end(),
                           [p](const QRectF& r) { return r.contains(p); });
    };
    // Renders the trail at a time given relative to t0.
    const auto frame = [&](auto at) { return trail.pictureAt(t0 + at); };
    const struct {
        const char* what;
        std::chrono::milliseconds from, to;
        bool firstPiece, secondPiece;
    } cases[] = {
        {"nothing stepped", 71ms, 75ms, false, false},
        {"the first piece's opacity stepped", 59ms, 60ms, true, false},
        {"the second piece's opacity stepped", 119ms, 120ms, false, true},
        {"the first piece went", 809ms, 810ms, true, false},
    };
    for (const auto& c : cases) {
        const auto area = LaserTrail::changedArea(frame(c.from), frame(c.to));
        EXPECT_EQ(touches(area, QPointF(50, 0)), c.firstPiece) << c.what;
        EXPECT_EQ(touches(area, QPointF(100, 200)), c.secondPiece) << c.what;
    }
    // Two identical pictures give an empty area.
    EXPECT_TRUE(LaserTrail::changedArea(frame(75ms), frame(75ms)).empty());

    // A move changes the growing piece's new end and the dot, in both places.
    const LaserTrail::Picture before = frame(75ms);
    trail.move(QPointF(400, 300), t0 + 75ms);
    const auto area = LaserTrail::changedArea(before, frame(75ms));
    EXPECT_TRUE(touches(area, QPointF(100, 300)));
    EXPECT_TRUE(touches(area, QPointF(400, 300)));
    EXPECT_TRUE(touches(area, QPointF(250, 300)));
    EXPECT_FALSE(touches(area, QPointF(50, 0)));
    EXPECT_FALSE(touches(area, QPointF(100, 150))) << "the piece's older part is as it was";
}
