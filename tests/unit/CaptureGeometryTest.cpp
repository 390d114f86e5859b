/*
 * Tests capture planning and file naming. planCapture maps the visible rectangle into the grab's
 * pixels relative to the frame. The cases check the crop in frame coordinates, the output size,
 * and the source rectangle scaled by grab size over frame size.
 */
#include "capture/CaptureGeometry.h"
#include "capture/CaptureOutput.h"

#include <gtest/gtest.h>

using namespace markora;

TEST(CapturePlan, CropAndScaleFollowTheGrabsActualSize) {
    struct Case {
        const char* what;
        QRect frame;
        QRect visible;
        QSize grab;
        CaptureArea area;
        QRectF crop;
        QSize output;
        QRectF source;
    };
    // Worked example: a 1600×1200 grab of an 800×600 frame is a scale of 2, so the crop (0, 30,
    // 800, 570) becomes the source (0, 60, 1600, 1140). At scale 1.5 the width 333 becomes 499.5
    // in the source, and the output rounds it to 500.
    const Case cases[] = {
        {"full screen, grab as big as the frame",
         {0, 0, 1920, 1080},
         {0, 40, 1920, 1000},
         {1920, 1080},
         CaptureArea::fullScreen,
         {0, 0, 1920, 1080},
         {1920, 1080},
         {0, 0, 1920, 1080}},
        {"visible area leaves out a panel at the top",
         {0, 0, 1920, 1080},
         {0, 40, 1920, 1040},
         {1920, 1080},
         CaptureArea::visible,
         {0, 40, 1920, 1040},
         {1920, 1040},
         {0, 40, 1920, 1040}},
        {"second monitor with a dock on its left edge",
         {960, 0, 960, 1080},
         {1000, 0, 920, 1080},
         {960, 1080},
         CaptureArea::visible,
         {40, 0, 920, 1080},
         {920, 1080},
         {40, 0, 920, 1080}},
        {"grab twice the frame doubles everything",
         {0, 0, 800, 600},
         {0, 30, 800, 570},
         {1600, 1200},
         CaptureArea::visible,
         {0, 30, 800, 570},
         {1600, 1140},
         {0, 60, 1600, 1140}},
        {"odd scale rounds halves away from zero",
         {0, 0, 1000, 1000},
         {0, 0, 333, 1000},
         {1500, 1500},
         CaptureArea::visible,
         {0, 0, 333, 1000},
         {500, 1500},
         {0, 0, 499.5, 1500}},
    };
    for (const auto& c : cases) {
        const auto plan = planCapture(c.frame, c.visible, c.grab, c.area);
        ASSERT_TRUE(plan) << c.what;
        EXPECT_EQ(plan->crop, c.crop) << c.what;
        EXPECT_EQ(plan->outputSize, c.output) << c.what;
        EXPECT_EQ(plan->sourceRect, c.source) << c.what;
    }
    // A zero-size frame or an empty grab gives no plan.
    EXPECT_FALSE(planCapture({0, 0, 0, 0}, {}, {10, 10}, CaptureArea::fullScreen));
    EXPECT_FALSE(planCapture({0, 0, 100, 100}, {}, {0, 0}, CaptureArea::fullScreen));
}

TEST(DefaultFileName, UsesTwentyFourHourZeroPaddedFields) {
    // Single-digit fields are zero-padded and hours use the 24-hour clock.
    const QDateTime afternoon(QDate(2025, 3, 7), QTime(14, 5, 9));
    EXPECT_EQ(defaultFileName(afternoon), "Screenshot-2025-03-07-14-05-09.png");
    const QDateTime early(QDate(2026, 12, 1), QTime(0, 0, 0));
    EXPECT_EQ(defaultFileName(early), "Screenshot-2026-12-01-00-00-00.png");
}
