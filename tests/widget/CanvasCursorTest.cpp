#include "canvas/CanvasCursors.h"

#include <gtest/gtest.h>

using namespace markora;

namespace {

// The colour of a cursor image at a logical point measured from its top-left corner.
QColor at(const QImage& image, qreal x, qreal y) {
    const qreal dpr = image.devicePixelRatio();
    return image.pixelColor(int(x * dpr), int(y * dpr));
}

TEST(CanvasCursors, PlatformShapesForTheOtherTools) {
    struct Case {
        Tool tool;
        Qt::CursorShape shape;
    };
    for (const Case& c :
         {Case{Tool::cursor, Qt::ArrowCursor}, Case{Tool::text, Qt::IBeamCursor},
          Case{Tool::arrow, Qt::CrossCursor}, Case{Tool::line, Qt::CrossCursor},
          Case{Tool::rectangle, Qt::CrossCursor}, Case{Tool::ellipse, Qt::CrossCursor}})
        EXPECT_EQ(cursorForTool(c.tool).shape(), c.shape) << rawValue(c.tool).toStdString();
}

TEST(CanvasCursors, DrawnCursorsCarryTheirHotSpots) {
    struct Case {
        Tool tool;
        int side;
        QPoint hotSpot;
    };
    for (const Case& c : {Case{Tool::pen, 24, {2, 22}}, Case{Tool::highlighter, 24, {2, 22}},
                          Case{Tool::eraser, 22, {11, 17}}}) {
        const QCursor cursor = cursorForTool(c.tool);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        EXPECT_EQ(cursor.hotSpot(), c.hotSpot);
        for (qreal dpr : {1.0, 2.0}) {
            const DrawnCursor drawn = drawnCursor(c.tool, dpr);
            EXPECT_EQ(drawn.image.size(), QSize(c.side, c.side) * dpr);
            EXPECT_EQ(drawn.image.devicePixelRatio(), dpr);
            EXPECT_EQ(drawn.hotSpot, c.hotSpot);
        }
    }
}

TEST(CanvasCursors, PenAndHighlighterPointTheirTipsAtTheHotSpot) {
    for (Tool tool : {Tool::pen, Tool::highlighter}) {
        const QImage image = drawnCursor(tool, 2).image;
        // The tip is at the bottom-left; the body runs up and to the right at 45°.
        EXPECT_GT(at(image, 2.5, 21.5).alpha(), 100) << rawValue(tool).toStdString();
        EXPECT_GT(at(image, 12, 12).alpha(), 200);
        EXPECT_EQ(at(image, 21, 3).alpha(), 0);
        EXPECT_EQ(at(image, 3, 3).alpha(), 0);
        EXPECT_EQ(at(image, 21, 21).alpha(), 0);
    }
    // The highlighter's nib window is yellow inside the white body.
    const QColor nib = at(drawnCursor(Tool::highlighter, 2).image, 9, 15);
    EXPECT_GT(nib.red(), 240);
    EXPECT_LT(nib.blue(), 200);
}

TEST(CanvasCursors, TheEraserBodyIsWhiteWithADarkOutlineAndIsCrispAtDoubleDensity) {
    const QImage image = drawnCursor(Tool::eraser, 2).image;
    EXPECT_EQ(at(image, 6, 9), QColor(Qt::white)); // the body's upper half
    const QColor edge = at(image, 11, 17);         // the hot spot on the lower edge
    EXPECT_GT(edge.alpha(), 150);
    EXPECT_LT(edge.red(), 120);
    EXPECT_EQ(at(image, 11, 19.5).alpha(), 0);
    // At double density the 1.2-point outline spans more than one device pixel row fully.
    int darkRows = 0;
    for (int y = 30; y < 38; ++y) {
        const QColor c = image.pixelColor(22, y);
        darkRows += c.alpha() > 200 && c.red() < 80;
    }
    EXPECT_GE(darkRows, 2);
}

} // namespace
