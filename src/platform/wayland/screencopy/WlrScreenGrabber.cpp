#include "platform/ScreenGrabber.h"
#include "platform/wayland/screencopy/WlrScreenCopy.h"

#include <QScreen>

#include <cstdio>

namespace markora::platform {
namespace {

// The compositor copies each output into shared memory for us; nothing to grant.
class WlrScreenGrabber final : public ScreenGrabber {
public:
    explicit WlrScreenGrabber(std::unique_ptr<WlrScreenCopy> copy)
        : m_copy(std::move(copy)) {}

    QImage grab(QScreen& screen) override {
        auto frame = m_copy->capture(screen.name(), screen.geometry().size());
        if (frame.image.isNull() && frame.error != m_lastError) {
            // Said once per kind of failure: a capture polls the screen many times.
            std::fprintf(stderr, "markora: cannot capture the screen: %s\n",
                         qPrintable(frame.error));
            std::fflush(stderr);
        }
        m_lastError = frame.error;
        return std::move(frame.image);
    }

    std::optional<ScreenAccess> access() override { return ScreenAccess::granted; }

private:
    std::unique_ptr<WlrScreenCopy> m_copy;
    QString m_lastError;
};

} // namespace

std::unique_ptr<ScreenGrabber> createWaylandScreenGrabber(Preferences& preferences) {
    if (auto copy = WlrScreenCopy::connect())
        return std::make_unique<WlrScreenGrabber>(std::move(copy));
    return createPortalScreenGrabber(preferences);
}

} // namespace markora::platform
