// The toggle shortcut through the desktop's GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts): the desktop owns the key and tells us when it is
// pressed and released. Without the portal, the user binds `markora --toggle` in the
// desktop's settings.
#include "platform/GlobalHotKey.h"
#include "platform/wayland/PortalScreenGrabber.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

namespace markora::platform {
namespace {

constexpr char portalService[] = "org.freedesktop.portal.Desktop";
constexpr char portalPath[] = "/org/freedesktop/portal/desktop";
constexpr char shortcutsInterface[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr char requestInterface[] = "org.freedesktop.portal.Request";
constexpr char sessionInterface[] = "org.freedesktop.portal.Session";
constexpr char shortcutId[] = "toggleAnnotating";
// KDE names the kglobalaccel component that holds the keys after the app id and the
// session token; a token that never changes keeps the keys the user set there.
constexpr char sessionToken[] = "markora";
// CreateSession is answered without asking the user; BindShortcuts may wait for a dialog.
constexpr int createAnswerTimeoutMs = 25'000;

struct PortalShortcut {
    QString id;
    QVariantMap options;
};
using PortalShortcuts = QList<PortalShortcut>;

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.options;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.options;
    argument.endStructure();
    return argument;
}

} // namespace
} // namespace markora::platform

Q_DECLARE_METATYPE(markora::platform::PortalShortcut)
Q_DECLARE_METATYPE(markora::platform::PortalShortcuts)

namespace markora::platform {

// The key in the shortcut portal's trigger notation ("CTRL+SHIFT+a"); empty for a key it
// has no plain name for, when the desktop asks the user instead.
QString portalTrigger(const GlobalHotKey::Keys& keys) {
    QString key;
    if (keys.keysym > 0x20 && keys.keysym < 0x7f)
        key = QChar(char16_t(keys.keysym)).toLower();
    else if (keys.keysym == 0x20)
        key = QStringLiteral("space");
    else if (keys.keysym >= 0xffbe && keys.keysym <= 0xffc9) // F1 … F12
        key = QStringLiteral("F%1").arg(keys.keysym - 0xffbe + 1);
    if (key.isEmpty())
        return {};
    QStringList parts;
    if (keys.control)
        parts << QStringLiteral("CTRL");
    if (keys.alt)
        parts << QStringLiteral("ALT");
    if (keys.shift)
        parts << QStringLiteral("SHIFT");
    if (keys.super)
        parts << QStringLiteral("LOGO");
    parts << key;
    return parts.join(QLatin1Char('+'));
}

namespace {

// Request handles of this process: "markora_1", "markora_2", … Unique while the process
// lives, the same at every start.
QString nextRequestToken() {
    static std::atomic<quint32> last{0};
    return QStringLiteral("markora_%1").arg(++last);
}

QString describeResponse(uint response) {
    switch (response) {
    case 1:
        return QStringLiteral("cancelled");
    case 2:
        return QStringLiteral("failed");
    default:
        return QStringLiteral("answered %1").arg(response);
    }
}

// What the desktop says of our shortcut among `results`' "shortcuts"; none when it does
// not list it.
std::optional<QVariantMap> listedShortcut(const QVariantMap& results) {
    const QVariant listed = results.value(QStringLiteral("shortcuts"));
    if (!listed.isValid())
        return std::nullopt;
    for (const PortalShortcut& shortcut : qdbus_cast<PortalShortcuts>(listed)) {
        if (shortcut.id == QLatin1String(shortcutId))
            return shortcut.options;
    }
    return std::nullopt;
}

class PortalGlobalHotKey final : public GlobalHotKey {
    Q_OBJECT
public:
    explicit PortalGlobalHotKey(const QDBusConnection& bus)
        : m_bus(bus) {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<PortalShortcuts>();
        m_responseTimeout.setSingleShot(true);
        m_responseTimeout.setInterval(createAnswerTimeoutMs);
        connect(&m_responseTimeout, &QTimer::timeout, this,
                [this] { fail(QStringLiteral("no answer to CreateSession")); });
        if (!m_bus.isConnected() || !portalIsReachable()) {
            m_step = Step::absent;
            return;
        }
        askForVersion();
    }

    // The desktop drops the binding with the session; the next start asks for it again.
    ~PortalGlobalHotKey() override { closeSession(); }

    GrabResult setKeys(std::optional<Keys> keys) override {
        m_keys = keys;
        if (m_step == Step::absent)
            return keys ? GrabResult::unavailable : GrabResult::cleared;
        // Activations are ignored while nothing is set; the session stays, so that the same
        // keys again (after a recording) do not ask the desktop again.
        if (!keys)
            return GrabResult::cleared;
        advance();
        return GrabResult::grabbed;
    }

    bool needsDesktopBinding() const override { return m_step == Step::absent; }
    QString desktopTrigger() const override { return m_trigger; }

private:
    // One call to the portal at a time; `idle` between them.
    enum class Step { probing, idle, closing, creating, binding, absent };

    bool portalIsReachable() {
        auto* bus = m_bus.interface();
        if (!bus)
            return false;
        if (bus->isServiceRegistered(QString::fromLatin1(portalService)))
            return true;
        const QDBusReply<QStringList> activatable = bus->call(
            QStringLiteral("ListActivatableNames"));
        return activatable.isValid() && activatable.value().contains(portalService);
    }

    void askForVersion() {
        QDBusMessage message = QDBusMessage::createMethodCall(
            portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        message << QString::fromLatin1(shortcutsInterface) << QStringLiteral("version");
        whenAnswered(m_bus.asyncCall(message), [this](const QDBusMessage& reply) {
            if (reply.type() != QDBusMessage::ReplyMessage) {
                // No shortcut portal: the desktop binds the command, as the advice says.
                m_step = Step::absent;
                emit desktopBindingNeedChanged();
                return;
            }
            m_step = Step::idle;
            advance();
        });
    }

    // Brings the desktop's session in line with the keys wanted.
    void advance() {
        if (m_step != Step::idle || !m_keys)
            return;
        if (m_session.isEmpty())
            return createSession();
        if (m_sessionKeys != m_keys)
            replaceSession();
    }

    // The token is the same for every session, so the old one must go first: the portal
    // refuses a session whose path is still taken.
    void replaceSession() {
        m_step = Step::closing;
        whenAnswered(m_bus.asyncCall(closeMessage()), [this](const QDBusMessage&) {
            // Closed, or already gone: either way the path is free.
            m_session.clear();
            m_step = Step::idle;
            advance();
        });
    }

    QDBusMessage closeMessage() const {
        return QDBusMessage::createMethodCall(portalService, m_session, sessionInterface,
                                              QStringLiteral("Close"));
    }

    void closeSession() {
        if (m_session.isEmpty())
            return;
        m_bus.send(closeMessage());
        m_session.clear();
    }

    // Our shortcut as the portal takes it, in CreateSession's options and in BindShortcuts.
    PortalShortcuts shortcuts() const {
        QVariantMap options{
            {QStringLiteral("description"), QStringLiteral("Switch annotating on or off")}};
        if (const QString trigger = portalTrigger(*m_keys); !trigger.isEmpty())
            options.insert(QStringLiteral("preferred_trigger"), trigger);
        return {{QString::fromLatin1(shortcutId), options}};
    }

    // xdg-desktop-portal-kde 5.27 registers shortcuts only from the "shortcuts" option
    // given here, and lists them in its answer; portals that follow the documentation
    // ignore the option and bind in BindShortcuts.
    void createSession() {
        m_step = Step::creating;
        m_sessionKeys = m_keys;
        QDBusMessage message = QDBusMessage::createMethodCall(
            portalService, portalPath, shortcutsInterface, QStringLiteral("CreateSession"));
        const QString token = nextRequestToken();
        message << QVariantMap{
            {QStringLiteral("handle_token"), token},
            {QStringLiteral("session_handle_token"), QString::fromLatin1(sessionToken)},
            {QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts())}};
        request(message, token, [this](uint response, const QVariantMap& results) {
            if (response != 0)
                return fail(QStringLiteral("CreateSession %1").arg(describeResponse(response)));
            const QVariant handle = results.value(QStringLiteral("session_handle"));
            m_session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                             : handle.toString();
            if (m_session.isEmpty())
                return fail(QStringLiteral("CreateSession gave no session"));
            listen();
            // Already registered (KDE 5.27): its BindShortcuts would only open the system
            // settings' shortcut page, at every start.
            if (const auto listed = listedShortcut(results))
                return bound(*listed);
            bind();
        });
        m_responseTimeout.start();
    }

    // May show the desktop's own dialog, where the user confirms or chooses other keys.
    void bind() {
        m_step = Step::binding;
        QDBusMessage message = QDBusMessage::createMethodCall(
            portalService, portalPath, shortcutsInterface, QStringLiteral("BindShortcuts"));
        const QString token = nextRequestToken();
        message << QVariant::fromValue(QDBusObjectPath(m_session))
                << QVariant::fromValue(shortcuts()) << QString()
                << QVariantMap{{QStringLiteral("handle_token"), token}};
        request(message, token, [this](uint response, const QVariantMap& results) {
            if (response != 0)
                return fail(QStringLiteral("BindShortcuts %1").arg(describeResponse(response)));
            const auto listed = listedShortcut(results);
            if (!listed)
                return fail(QStringLiteral("BindShortcuts bound none of Markora's shortcuts"));
            bound(*listed);
        });
    }

    void bound(const QVariantMap& shortcut) {
        setTrigger(shortcut.value(QStringLiteral("trigger_description")).toString());
        if (m_trigger.isEmpty() && !m_toldNoKeys) {
            m_toldNoKeys = true;
            std::fprintf(stderr, "markora: the desktop holds no keys for the shortcut that toggles "
                                 "annotating yet: set them in its shortcut settings\n");
        }
        m_step = Step::idle;
        advance();
    }

    void setTrigger(const QString& trigger) {
        if (trigger == m_trigger)
            return;
        m_trigger = trigger;
        emit desktopTriggerChanged();
    }

    void listen() {
        if (m_listening)
            return;
        m_listening = true;
        m_bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Deactivated"),
                      this, SLOT(onDeactivated(QDBusMessage)));
        m_bus.connect(portalService, portalPath, shortcutsInterface,
                      QStringLiteral("ShortcutsChanged"), this,
                      SLOT(onShortcutsChanged(QDBusMessage)));
    }

    // Said once: from here on the desktop has to bind the command, as the advice says.
    void fail(const QString& reason) {
        if (m_step == Step::absent)
            return;
        std::fprintf(stderr,
                     "markora: the desktop's shortcut portal did not bind the shortcut that "
                     "toggles annotating (%s)\n",
                     qPrintable(reason));
        stopWaiting();
        closeSession();
        setTrigger({});
        m_step = Step::absent;
        emit desktopBindingNeedChanged();
    }

private slots:
    // The release of the shortcut: what the application acts on.
    void onDeactivated(const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() < 2 || !m_keys || m_session.isEmpty())
            return;
        const QString session = arguments[0].value<QDBusObjectPath>().path();
        if (session == m_session && arguments[1].toString() == QLatin1String(shortcutId))
            emit released();
    }

    // The user chose other keys in the desktop's settings.
    void onShortcutsChanged(const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() < 2 || m_session.isEmpty() ||
            arguments[0].value<QDBusObjectPath>().path() != m_session)
            return;
        const auto listed = listedShortcut({{QStringLiteral("shortcuts"), arguments[1]}});
        if (listed)
            setTrigger(listed->value(QStringLiteral("trigger_description")).toString());
    }

private:
    // Calls `message`, which creates a request with `token`, and hands its Response to
    // `onResponse`; a D-Bus error instead fails the binding.
    void request(const QDBusMessage& message, const QString& token,
                 std::function<void(uint, const QVariantMap&)> onResponse) {
        // Subscribed before the call, so that a quick answer is not missed.
        listenForResponse(portalRequestPath(m_bus.baseService(), token));
        m_onResponse = std::move(onResponse);
        const QString member = message.member();
        const quint64 serial = ++m_requests;
        whenAnswered(m_bus.asyncCall(message), [this, member, serial](const QDBusMessage& reply) {
            // Answered already, and perhaps another request under way.
            if (serial != m_requests || !m_onResponse)
                return;
            if (reply.type() != QDBusMessage::ReplyMessage)
                return fail(QStringLiteral("%1: %2").arg(member, reply.errorMessage()));
            // A portal that had the path in use answers on another one.
            const QString path = reply.arguments().value(0).value<QDBusObjectPath>().path();
            if (!path.isEmpty() && path != m_request)
                listenForResponse(path);
        });
    }

    void listenForResponse(const QString& path) {
        stopListeningForResponse();
        m_request = path;
        m_bus.connect(portalService, m_request, requestInterface, QStringLiteral("Response"), this,
                      SLOT(onResponse(QDBusMessage)));
    }

    void stopListeningForResponse() {
        if (m_request.isEmpty())
            return;
        m_bus.disconnect(portalService, m_request, requestInterface, QStringLiteral("Response"),
                         this, SLOT(onResponse(QDBusMessage)));
        m_request.clear();
    }

    void stopWaiting() {
        m_responseTimeout.stop();
        stopListeningForResponse();
        m_onResponse = nullptr;
    }

private slots:
    void onResponse(const QDBusMessage& message) {
        if (message.path() != m_request || !m_onResponse)
            return;
        const auto handler = std::exchange(m_onResponse, nullptr);
        stopWaiting();
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() < 2)
            return handler(2, {});
        handler(arguments[0].toUInt(), qdbus_cast<QVariantMap>(arguments[1]));
    }

private:
    void whenAnswered(const QDBusPendingCall& call, std::function<void(const QDBusMessage&)> then) {
        auto* watcher = new QDBusPendingCallWatcher(call, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [watcher, then = std::move(then)] {
                    watcher->deleteLater();
                    then(watcher->reply());
                });
    }

    QDBusConnection m_bus;
    Step m_step = Step::probing;
    std::optional<Keys> m_keys;        // what the user wants
    std::optional<Keys> m_sessionKeys; // what the session was made for
    QString m_session;
    QString m_trigger;
    bool m_listening = false;
    bool m_toldNoKeys = false;
    QString m_request;
    quint64 m_requests = 0;
    std::function<void(uint, const QVariantMap&)> m_onResponse;
    QTimer m_responseTimeout;
};

} // namespace

std::unique_ptr<GlobalHotKey> createPortalGlobalHotKey() {
    return createPortalGlobalHotKey(QDBusConnection::sessionBus());
}

std::unique_ptr<GlobalHotKey> createPortalGlobalHotKey(const QDBusConnection& bus) {
    return std::make_unique<PortalGlobalHotKey>(bus);
}

} // namespace markora::platform

#include "PortalGlobalHotKey.moc"
