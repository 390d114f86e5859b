/*
 * Tests how screen-recording access is decided and how portal screenshots are cut to one screen.
 * withScreenAccessOf combines a grabber with the platform's permissions. Where the grabber has an
 * answer, that answer decides access, advice and requests; otherwise the platform does, and
 * accessibility is still answered by the platform. cropToScreen cuts a whole-desktop picture to
 * one screen at the desktop's scale, and portalRequestPath builds the object path where the
 * portal's answer is expected.
 */
#include "platform/Permissions.h"
#include "platform/ScreenGrabber.h"
#include "platform/wayland/PortalScreenGrabber.h"

#include <gtest/gtest.h>

using namespace markora;
using namespace markora::platform;

namespace {

// A grabber that answers screen access as told; none means "ask the platform".
struct AnsweringGrabber : ScreenGrabber {
    // No value means the grabber has no answer, so the platform's probe is used.
    std::optional<ScreenAccess> answer;
    int requests = 0;
    QImage grab(QScreen&) override { return {}; }
    std::optional<ScreenAccess> access() override { return answer; }
    void requestAccess() override { ++requests; }
    QString accessAdvice() override {
        return answer == ScreenAccess::granted ? QString() : QStringLiteral("grabber says no");
    }
};

// The platform's own probes.
struct PlatformPermissions : Permissions {
    bool screenRecording = false;
    int screenRecordingRequests = 0;
    bool hasAccessibility() override { return false; }
    bool hasScreenRecording() override { return screenRecording; }
    void requestScreenRecording() override { ++screenRecordingRequests; }
    QString accessibilityAdvice() override { return QStringLiteral("no accessibility"); }
    QString screenRecordingAdvice() override {
        return screenRecording ? QString() : QStringLiteral("platform says no");
    }
};

} // namespace

TEST(ScreenAccess, TheGrabberInUseAnswersWhereItHasAnAnswerAndThePlatformOtherwise) {
    struct Case {
        std::optional<ScreenAccess> grabber;
        bool platform;
        bool granted;
        bool atOnce;
    };
    // Among grabber answers, only granted counts as granted. Access takes effect at once exactly
    // when the grabber has an answer.
    for (const Case& c : {Case{std::nullopt, true, true, false},
                          Case{std::nullopt, false, false, false},
                          Case{ScreenAccess::granted, false, true, true},
                          Case{ScreenAccess::notDetermined, true, false, true},
                          Case{ScreenAccess::denied, true, false, true},
                          Case{ScreenAccess::unavailable, true, false, true}}) {
        // With no grabber answer, the trace shows -1.
        SCOPED_TRACE(int(c.grabber.value_or(ScreenAccess(-1))));
        AnsweringGrabber grabber;
        grabber.answer = c.grabber;
        auto rest = std::make_unique<PlatformPermissions>();
        rest->screenRecording = c.platform;
        PlatformPermissions& platform = *rest;
        // The combined object takes ownership of the platform permissions, and the reference kept
        // above still counts their requests.
        auto permissions = withScreenAccessOf(grabber, std::move(rest));

        EXPECT_EQ(permissions->hasScreenRecording(), c.granted);
        EXPECT_EQ(permissions->screenRecordingTakesEffectAtOnce(), c.atOnce);
        EXPECT_EQ(permissions->screenRecordingAdvice().isEmpty(), c.granted);
        EXPECT_FALSE(permissions->hasAccessibility()) << "accessibility stays the platform's";
        permissions->requestScreenRecording();
        // A request goes to the grabber when it has an answer and to the platform otherwise, never
        // to both.
        EXPECT_EQ(grabber.requests, c.grabber ? 1 : 0);
        EXPECT_EQ(platform.screenRecordingRequests, c.grabber ? 0 : 1);
    }
}

TEST(PortalScreenshot, TheDesktopPictureIsCutToTheScreenAtTheDesktopsScale) {
    // Two screens side by side, the left one marked blue, the right one green.
    const auto desktop = [](int scale) {
        // The desktop is 1920 by 720 logical pixels, times scale in image pixels, and is green
        // from logical x 960 onward.
        QImage image(1920 * scale, 720 * scale, QImage::Format_RGB32);
        image.fill(Qt::blue);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 960 * scale; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(0, 255, 0));
        return image;
    };
    struct Case {
        int scale;
        QRect all;
        QRect screen;
        QSize size;
        QRgb colour;
    };
    for (const Case& c :
         {Case{1, QRect(0, 0, 1920, 720), QRect(0, 0, 960, 720), {960, 720}, qRgb(0, 0, 255)},
          Case{1, QRect(0, 0, 1920, 720), QRect(960, 0, 960, 720), {960, 720}, qRgb(0, 255, 0)},
          Case{2, QRect(0, 0, 1920, 720), QRect(960, 0, 960, 720), {1920, 1440}, qRgb(0, 255, 0)},
          Case{1, QRect(-960, 0, 1920, 720), QRect(0, 0, 960, 720), {960, 720}, qRgb(0, 255, 0)}}) {
        SCOPED_TRACE(c.screen.x() * 10 + c.scale);
        const QImage part = cropToScreen(desktop(c.scale), c.all, c.screen);
        // The size is the screen size times the scale; for example, 960 by 720 at scale 2 gives
        // 1920 by 1440.
        ASSERT_EQ(part.size(), c.size);
        EXPECT_EQ(part.devicePixelRatio(), c.scale);
        EXPECT_EQ(part.pixel(0, 0), c.colour);
        EXPECT_EQ(part.pixel(part.width() - 1, part.height() - 1), c.colour);
    }
    // A picture that does not cover the screen (the desktop changed meanwhile) is no picture.
    EXPECT_TRUE(cropToScreen(desktop(1), QRect(0, 0, 1920, 720), QRect(960, 0, 960, 1080)).isNull());
    EXPECT_TRUE(cropToScreen(QImage(), QRect(0, 0, 1920, 720), QRect(0, 0, 960, 720)).isNull());
}

TEST(PortalScreenshot, ListensWhereThePortalWillAnswer) {
    // The bus name loses its leading colon and its dot becomes an underscore, and then the token
    // is appended.
    EXPECT_EQ(portalRequestPath(QStringLiteral(":1.42"), QStringLiteral("markora7")),
              QStringLiteral("/org/freedesktop/portal/desktop/request/1_42/markora7"));
}
