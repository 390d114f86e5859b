#include "capture/DisplayGrab.h"

#include "capture/CaptureTrace.h"
#include "platform/ScreenGrabber.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdlib>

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
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &DisplayGrab::grabWhenQuiet);
    m_giveUp.setSingleShot(true);
    m_giveUp.setInterval(m_timing.giveUpAfter);
    connect(&m_giveUp, &QTimer::timeout, this, [this] { finish(grabNow()); });
}

DisplayGrab::~DisplayGrab() = default;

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
    QList<QWindow*> shown;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible())
            shown << window;
    m_watch = m_grabber.watchWithdrawal(shown);
    if (m_watch) {
        startWatching(shown);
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

void DisplayGrab::startWatching(const QList<QWindow*>& shown) {
    const QRect screen = m_screen->geometry();
    for (QWindow* window : shown) {
        const QRect area = window->geometry().intersected(screen);
        // A window covering the whole display leaves nothing to compare: what it showed
        // is exactly what a grab without it would show where it was transparent.
        if (!area.isEmpty() && area != screen) {
            const QRect local = area.translated(-screen.topLeft());
            m_before.push_back({window, local, m_grabber.grabArea(*m_screen, local)});
        }
    }
    captureTrace("watching");
    if (m_hooks.withdraw)
        m_hooks.withdraw();
    m_elapsed.start();
    captureTrace("withdrawn");
    QList<QWindow*> withdrawn;
    for (QWindow* window : shown)
        if (!window->isVisible())
            withdrawn << window;
    std::erase_if(m_before,
                  [&](const Before& before) { return !withdrawn.contains(before.window); });
    if (withdrawn.isEmpty()) {
        finish(grabNow());
        return;
    }
    m_watch->follow(withdrawn, [this] { drawnOver(); });
    m_giveUp.start();
}

void DisplayGrab::drawnOver() {
    if (m_finished)
        return;
    const qint64 now = m_elapsed.elapsed();
    if (m_firstDrawing < 0)
        m_firstDrawing = now;
    if (!m_watch->allClear())
        return;
    if (!m_animating && m_lastDrawing >= 0 && now - m_lastDrawing >= m_timing.frameGap) {
        m_animating = true;
        captureTrace("drawn in frames: waiting for the animation to end");
    }
    m_lastDrawing = now;
    const qint64 quiet = m_animating
                             ? std::max<qint64>(m_timing.quietWhileAnimating, 2 * m_firstDrawing)
                             : std::max<qint64>(m_timing.quietAfterDrawing, m_firstDrawing);
    // Restarts: the drawing must pause.
    m_quiet.start(int(std::min<qint64>(quiet, m_timing.giveUpAfter)));
}

void DisplayGrab::grabWhenQuiet() {
    captureTrace("drawn again and quiet");
    std::optional<QImage> picture = grabNow();
    captureTrace("grabbed");
    if (picture && stillShowsOurs(*picture)) {
        // A frame painted from what the compositor held before our windows went, or the
        // first frame of a fade.
        captureTrace("refused: a withdrawn window still shows");
        m_watch->requireNewDrawing();
        return;
    }
    finish(std::move(picture));
}

namespace {

constexpr int nearness = 32;

bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= nearness && std::abs(qGreen(a) - qGreen(b)) <= nearness &&
           std::abs(qBlue(a) - qBlue(b)) <= nearness;
}

// The colour most of a picture has, channel by channel: a toolbar's body.
QRgb bodyColour(const QImage& picture) {
    std::array<std::array<int, 256>, 3> counts{};
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            ++counts[0][qRed(row[x])];
            ++counts[1][qGreen(row[x])];
            ++counts[2][qBlue(row[x])];
        }
    }
    const int half = picture.width() * picture.height() / 2;
    std::array<int, 3> median{};
    for (int channel = 0; channel < 3; ++channel) {
        int seen = 0;
        while (median[channel] < 255 && (seen += counts[channel][median[channel]]) <= half)
            ++median[channel];
    }
    return qRgb(median[0], median[1], median[2]);
}

// Most of `now` is within a small distance of `then`: what the area showed is still there,
// whole or in the first frames of a fade (a fading compositor steps by elapsed time, so a
// late first frame is further along). Whatever lay beneath our window differs far more,
// except where it is as plain as our window's body (a dark toolbar over a dark desktop):
// the window's own details, where it has enough of them, are what tells the two apart.
bool nearlyTheSame(const QImage& now, const QImage& then) {
    if (now.size() != then.size() || now.isNull())
        return false;
    const QImage a = now.convertToFormat(QImage::Format_RGB32);
    const QImage b = then.convertToFormat(QImage::Format_RGB32);
    const QRgb body = bodyColour(b);
    qint64 nearAll = 0, details = 0, nearDetails = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const bool same = near(rowA[x], rowB[x]);
            nearAll += same;
            if (!near(rowB[x], body)) {
                ++details;
                nearDetails += same;
            }
        }
    }
    const qint64 area = qint64(a.width()) * a.height();
    if (details * 50 >= area)
        return nearDetails * 4 >= details * 3;
    return nearAll * 4 >= area * 3;
}

} // namespace

bool DisplayGrab::stillShowsOurs(const QImage& picture) const {
    const qreal ratio = picture.devicePixelRatio();
    for (const Before& before : m_before) {
        const QRect pixels(before.area.topLeft() * ratio, before.area.size() * ratio);
        if (nearlyTheSame(picture.copy(pixels), before.picture))
            return true;
    }
    return false;
}

std::optional<QImage> DisplayGrab::grabNow() {
    if (!m_screen)
        return std::nullopt;
    QImage picture = m_grabber.grab(*m_screen);
    if (picture.isNull())
        return std::nullopt;
    return picture;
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
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    m_quiet.stop();
    m_giveUp.stop();
    // The completion comes first: what it starts may keep our windows away a while longer.
    if (m_completion)
        m_completion(std::move(image));
    if (m_elapsed.isValid() && m_hooks.restore)
        m_hooks.restore();
    deleteLater();
}

} // namespace markora
