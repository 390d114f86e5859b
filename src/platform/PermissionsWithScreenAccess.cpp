/*
 * Wraps another Permissions so that screen access comes from the screen grabber whenever its
 * access() has an answer, and every other question goes to the wrapped object. The grabber is held
 * by reference and must outlive the wrapper, which owns the rest.
 */
#include "platform/Permissions.h"
#include "platform/ScreenGrabber.h"

namespace markora::platform {
namespace {

class PermissionsWithScreenAccess final : public Permissions {
public:
    PermissionsWithScreenAccess(ScreenGrabber& grabber, std::unique_ptr<Permissions> rest)
        : m_grabber(grabber)
        , m_rest(std::move(rest)) {}

    bool hasAccessibility() override { return m_rest->hasAccessibility(); }
    QString accessibilityAdvice() override { return m_rest->accessibilityAdvice(); }

    // An empty access() means the grabber has no view of its own, so the wrapped object answers.
    bool hasScreenRecording() override {
        const auto access = m_grabber.access();
        return access ? *access == ScreenAccess::granted : m_rest->hasScreenRecording();
    }

    void requestScreenRecording() override {
        if (m_grabber.access())
            m_grabber.requestAccess();
        else
            m_rest->requestScreenRecording();
    }

    QString screenRecordingAdvice() override {
        return m_grabber.access() ? m_grabber.accessAdvice() : m_rest->screenRecordingAdvice();
    }

    // Any answer from the grabber, even one that is not granted, gives this fixed hint.
    QString screenRecordingGrantedHint() override {
        if (!m_grabber.access())
            return m_rest->screenRecordingGrantedHint();
        return QStringLiteral("Nothing to grant: this desktop already lets Markora capture the "
                              "screen.");
    }

    // Any grabber answer counts as taking effect at once, whatever that answer is.
    bool screenRecordingTakesEffectAtOnce() override {
        return m_grabber.access() || m_rest->screenRecordingTakesEffectAtOnce();
    }

private:
    ScreenGrabber& m_grabber;
    std::unique_ptr<Permissions> m_rest;
};

} // namespace

std::unique_ptr<Permissions> withScreenAccessOf(ScreenGrabber& grabber,
                                                std::unique_ptr<Permissions> rest) {
    return std::make_unique<PermissionsWithScreenAccess>(grabber, std::move(rest));
}

} // namespace markora::platform
