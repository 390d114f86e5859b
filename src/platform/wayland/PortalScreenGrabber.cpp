/*
 * Captures the screen through the desktop's Screenshot portal, or explains why it cannot.
 * createPortalScreenGrabber probes the portal once and picks either the portal grabber or one that
 * only gives advice. Each portal grab creates a self-deleting PortalScreenshotRequest. It
 * subscribes to its Response path, calls Screenshot, and hands back the loaded picture and whether
 * the desktop allowed it, once, whether the request succeeds, is refused, errors or times out. The
 * grabber stores that permission in preferences for access() to report across launches, and crops
 * the all-screens picture to the screen asked for.
 */
#include "platform/wayland/PortalScreenGrabber.h"

#include "shared/Preferences.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <utility>

namespace markora::platform {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
// The portal's answer outlives the process, so that a desktop that allowed captures once
// does not make Markora ask again at every launch.
constexpr QLatin1StringView allowedKey{"MK.capture.portalScreenshotAllowed"};
// A desktop may show a dialog of its own before it answers.
constexpr int answerTimeoutMs = 120'000;

// Runs synchronously at launch. It is true when the running portal answers a query for the
// Screenshot interface's version property, or when the portal is not running but can be activated
// on demand.
bool portalOffersScreenshots() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon->isServiceRegistered(portalService)) {
        // Not running yet: starting it here would hold up the launch; the first capture
        // starts it and learns the rest.
        const QDBusReply<QStringList> startable = daemon->activatableServiceNames();
        return startable.isValid() && startable.value().contains(portalService);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call << screenshotInterface << QStringLiteral("version");
    // Waits at most two seconds; any error reply, such as an unknown interface, counts as no
    // screenshot portal.
    return bus.call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}

// Every grab goes to the portal; the desktop takes the screenshot and may ask the user.
class PortalScreenGrabber final : public ScreenGrabber {
public:
    explicit PortalScreenGrabber(Preferences& preferences)
        : m_preferences(preferences) {}

    // Synchronous grabs are not possible here: callers get a null image and must use grabLater.
    QImage grab(QScreen&) override { return {}; }

    void grabLater(QScreen& screen, Completion completion) override {
        // The screen may be unplugged while the desktop answers; the QPointer becomes null then,
        // and the completion gets an empty image.
        QPointer<QScreen> guarded(&screen);
        ask([guarded, completion = std::move(completion)](QImage desktop) {
            if (desktop.isNull() || !guarded) {
                completion({});
                return;
            }
            // The portal returns one picture of all screens, so the union of every screen's
            // geometry maps it back to logical coordinates.
            QRect all;
            for (QScreen* each : QGuiApplication::screens())
                all |= each->geometry();
            completion(cropToScreen(desktop, all, guarded->geometry()));
        });
    }

    bool readsCheaply() const override { return false; }

    std::optional<ScreenAccess> access() override {
        const QVariant stored = m_preferences.value(allowedKey);
        // Only a stored boolean, or the text "true" or "false", counts as a recorded answer;
        // anything else, including a missing key, means the desktop has not been asked yet.
        if (stored.typeId() == QMetaType::Bool || stored.toString() == QLatin1String("true") ||
            stored.toString() == QLatin1String("false"))
            return m_preferences.boolValue(allowedKey, false) ? ScreenAccess::granted
                                                              : ScreenAccess::denied;
        return ScreenAccess::notDetermined;
    }

    void requestAccess() override {
        // Asking for access means taking one screenshot and dropping it; the stored answer is
        // updated along the way.
        ask([](QImage) {});
    }

    QString accessAdvice() override {
        // access() in this class always yields a value; the default branch covers denied.
        switch (*access()) {
        case ScreenAccess::granted:
            return {};
        case ScreenAccess::notDetermined:
            return QStringLiteral("Your desktop asks whether Markora may take screenshots the "
                                  "first time it captures. Allow it there.");
        default:
            return QStringLiteral("Your desktop refused Markora's last screenshot. Allow "
                                  "screenshots for Markora in your desktop's privacy settings, "
                                  "then capture again.");
        }
    }

private:
    // The request deletes itself after answering, so nothing here owns it. Its callback writes to
    // m_preferences, so this grabber has to outlive every request it starts.
    void ask(std::function<void(QImage)> then) {
        auto* request = new PortalScreenshotRequest(
            [this, then = std::move(then)](QImage picture, std::optional<bool> allowed) {
                // A timeout or D-Bus error leaves allowed empty and keeps the stored answer; only
                // a Response from the portal records one.
                if (allowed)
                    m_preferences.setBool(allowedKey, *allowed);
                then(std::move(picture));
            });
        request->start();
    }

    Preferences& m_preferences;
};

// No portal: nothing can read the screen, and the user learns why.
class UnavailableScreenGrabber final : public ScreenGrabber {
public:
    QImage grab(QScreen&) override { return {}; }
    bool readsCheaply() const override { return false; }
    std::optional<ScreenAccess> access() override { return ScreenAccess::unavailable; }
    QString accessAdvice() override {
        return QStringLiteral("This desktop offers Markora no way to capture the screen: it has "
                              "neither the wlr-screencopy protocol nor a screenshot portal. "
                              "Install xdg-desktop-portal with your desktop's backend "
                              "(xdg-desktop-portal-gnome, -kde or -wlr), then restart Markora.");
    }
};

} // namespace

// Both axes use the horizontal scale. For example, a 3840-pixel-wide picture of a 1920-wide
// desktop gives scale 2, so a 1920×1080 screen at (1920,0) becomes pixels (3840,0,3840,2160). A
// rectangle reaching outside the picture yields a null image, not a partial one.
QImage cropToScreen(const QImage& desktop, const QRect& desktopGeometry, const QRect& screen) {
    if (desktop.isNull() || desktopGeometry.isEmpty())
        return {};
    const double scale = double(desktop.width()) / desktopGeometry.width();
    const QPoint offset = screen.topLeft() - desktopGeometry.topLeft();
    const QRect pixels(int(std::lround(offset.x() * scale)), int(std::lround(offset.y() * scale)),
                       int(std::lround(screen.width() * scale)),
                       int(std::lround(screen.height() * scale)));
    if (!desktop.rect().contains(pixels))
        return {};
    QImage part = desktop.copy(pixels);
    // The scale becomes the device pixel ratio, so the crop keeps the screen's logical size.
    part.setDevicePixelRatio(scale);
    return part;
}

// The portal publishes a request's Response here. The path uses the caller's unique bus name
// without its leading colon and with dots as underscores, so ":1.42" with token "markora7" gives
// ".../request/1_42/markora7".
QString portalRequestPath(const QString& uniqueName, const QString& token) {
    QString sender = uniqueName;
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

PortalScreenshotRequest::PortalScreenshotRequest(Answer answer)
    : m_answer(std::move(answer)) {
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(answerTimeoutMs);
    // A timeout reports neither a picture nor an answer, so the stored permission is left alone.
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish({}, std::nullopt); });
}

void PortalScreenshotRequest::start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A random token makes it unlikely that two requests of this process share a Response path.
    const QString token =
        QStringLiteral("markora%1").arg(QRandomGenerator::global()->generate());
    // Subscribed before the call, so that a quick answer is not missed.
    listenOn(portalRequestPath(bus.baseService(), token));
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath,
                                                       screenshotInterface,
                                                       QStringLiteral("Screenshot"));
    // With interactive false, the desktop is asked for the screenshot without letting the user
    // pick an area.
    call << QString() // no parent window
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("interactive"), false},
                        {QStringLiteral("modal"), false}};
    auto* reply = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> handle = *call;
        if (handle.isError()) {
            std::fprintf(stderr, "markora: the screenshot portal failed: %s\n",
                         qPrintable(handle.error().message()));
            finish({}, std::nullopt);
            return;
        }
        // Portals older than the handle_token option answer on a path of their own.
        if (handle.value().path() != m_path)
            listenOn(handle.value().path());
    });
    m_timeout.start();
}

// Moves the single Response subscription to path and drops the previous one, so the request
// listens on one path at a time.
void PortalScreenshotRequest::listenOn(const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!m_path.isEmpty())
        bus.disconnect(portalService, m_path, requestInterface, QStringLiteral("Response"), this,
                       SLOT(response(uint, QVariantMap)));
    m_path = path;
    bus.connect(portalService, m_path, requestInterface, QStringLiteral("Response"), this,
                SLOT(response(uint, QVariantMap)));
}

void PortalScreenshotRequest::response(uint code, const QVariantMap& results) {
    // 0 success, 1 cancelled by the user, 2 ended otherwise.
    if (code != 0) {
        finish({}, false);
        return;
    }
    // Only a local file URI is loaded; any other URI, or a file that fails to load, still counts
    // as allowed but yields a null picture.
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    QImage picture;
    if (uri.isLocalFile())
        picture.load(uri.toLocalFile());
    finish(std::move(picture), true);
}

// Runs once: m_answer is cleared before the callback, so a later Response, timeout or error reply
// stops at the guard. The object schedules its own deletion afterwards.
void PortalScreenshotRequest::finish(QImage picture, std::optional<bool> allowed) {
    if (!m_answer)
        return;
    m_timeout.stop();
    QDBusConnection::sessionBus().disconnect(portalService, m_path, requestInterface,
                                             QStringLiteral("Response"), this,
                                             SLOT(response(uint, QVariantMap)));
    const Answer answer = std::exchange(m_answer, nullptr);
    answer(std::move(picture), allowed);
    deleteLater();
}

// The choice is made once, when the grabber is created; a portal that appears later is not picked
// up.
std::unique_ptr<ScreenGrabber> createPortalScreenGrabber(Preferences& preferences) {
    if (portalOffersScreenshots())
        return std::make_unique<PortalScreenGrabber>(preferences);
    return std::make_unique<UnavailableScreenGrabber>();
}

} // namespace markora::platform
