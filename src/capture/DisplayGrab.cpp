#include "capture/DisplayGrab.h"

#include "platform/ScreenGrabber.h"

namespace markora {

DisplayGrab::DisplayGrab(QScreen* screen, platform::ScreenGrabber& grabber, Hooks hooks,
                         Completion completion, QObject* parent)
    : DisplayGrab(screen, grabber, std::move(hooks), std::move(completion), Timing{}, parent) {}

DisplayGrab::DisplayGrab(QScreen* screen, platform::ScreenGrabber& grabber, Hooks hooks,
                         Completion completion, Timing timing, QObject* parent)
    : QObject(parent)
    , m_screen(screen)
    , m_grabber(grabber)
    , m_hooks(std::move(hooks))
    , m_completion(std::move(completion))
    , m_timing(timing) {
    m_timer.setInterval(m_timing.pollInterval);
    connect(&m_timer, &QTimer::timeout, this, &DisplayGrab::poll);
}

void DisplayGrab::start() {
    if (!m_screen) {
        finish(std::nullopt);
        return;
    }
    if (!m_grabber.readsCheaply()) {
        if (m_hooks.withdraw)
            m_hooks.withdraw();
        m_elapsed.start();
        QTimer::singleShot(m_timing.settleBeforeSingleRead, this, &DisplayGrab::readOnce);
        return;
    }
    m_withOurs = m_grabber.grab(*m_screen);
    if (m_hooks.withdraw)
        m_hooks.withdraw();
    m_elapsed.start();
    m_timer.start();
}

void DisplayGrab::readOnce() {
    if (!m_screen) {
        finish(std::nullopt);
        return;
    }
    QPointer<DisplayGrab> self(this);
    m_grabber.grabLater(*m_screen, [self](QImage picture) {
        if (self)
            self->finish(picture.isNull() ? std::nullopt : std::optional<QImage>(std::move(picture)));
    });
}

void DisplayGrab::poll() {
    if (!m_screen) {
        finish(std::nullopt);
        return;
    }
    QImage current = m_grabber.grab(*m_screen);
    const qint64 now = m_elapsed.elapsed();
    const bool steady = !current.isNull() && current == m_previous;
    if (!steady)
        m_steadySince = now;
    const bool changed = current != m_withOurs;
    const qint64 steadyFor = now - m_steadySince;
    const bool settled = steady && steadyFor >= (changed ? m_timing.settleWhenChanged
                                                         : m_timing.settleWhenUnchanged);
    m_previous = std::move(current);
    if (settled || now >= m_timing.giveUpAfter)
        finish(m_previous.isNull() ? std::nullopt : std::optional<QImage>(m_previous));
}

void DisplayGrab::finish(std::optional<QImage> image) {
    m_timer.stop();
    // The completion comes first: what it starts may keep our windows away a while longer.
    if (m_completion)
        m_completion(std::move(image));
    if (m_elapsed.isValid() && m_hooks.restore)
        m_hooks.restore();
    deleteLater();
}

} // namespace markora
