// The toggle shortcut through the desktop's GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts): the desktop owns the key and tells us when it is
// pressed and released. Without the portal, the user binds `markora --toggle` in the
// desktop's settings.
#include "platform/GlobalHotKey.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QRandomGenerator>

#include <functional>
#include <map>

namespace markora::platform {
namespace {

constexpr char portalService[] = "org.freedesktop.portal.Desktop";
constexpr char portalPath[] = "/org/freedesktop/portal/desktop";
constexpr char shortcutsInterface[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr char requestInterface[] = "org.freedesktop.portal.Request";
constexpr char shortcutId[] = "toggleAnnotating";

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

class PortalGlobalHotKey final : public GlobalHotKey {
    Q_OBJECT
public:
    explicit PortalGlobalHotKey(const QDBusConnection& bus)
        : m_bus(bus) {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<PortalShortcuts>();
        if (!m_bus.isConnected() || !portalIsReachable()) {
            m_state = State::absent;
            return;
        }
        askForVersion();
    }

    GrabResult setKeys(std::optional<Keys> keys) override {
        m_keys = keys;
        if (m_state == State::absent)
            return keys ? GrabResult::unavailable : GrabResult::cleared;
        if (!keys)
            return GrabResult::cleared; // activations are ignored while nothing is set
        if (m_state == State::ready)
            bind();
        return GrabResult::grabbed;
    }

    bool needsDesktopBinding() const override { return m_state == State::absent; }

private:
    enum class State { probing, creatingSession, ready, absent };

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
            if (reply.type() != QDBusMessage::ReplyMessage)
                return giveUp();
            createSession();
        });
    }

    void createSession() {
        m_state = State::creatingSession;
        const QString token = newToken();
        const QString sessionToken = newToken();
        const QString request = expectResponse(token, [this](uint response, const QVariantMap& results) {
            const QVariant handle = results.value(QStringLiteral("session_handle"));
            m_session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                             : handle.toString();
            if (response != 0 || m_session.isEmpty())
                return giveUp();
            listen();
            m_state = State::ready;
            if (m_keys)
                bind();
        });
        if (request.isEmpty())
            return giveUp();
        QDBusMessage message = QDBusMessage::createMethodCall(
            portalService, portalPath, shortcutsInterface, QStringLiteral("CreateSession"));
        message << QVariantMap{{QStringLiteral("handle_token"), token},
                               {QStringLiteral("session_handle_token"), sessionToken}};
        whenAnswered(m_bus.asyncCall(message), [this](const QDBusMessage& reply) {
            if (reply.type() != QDBusMessage::ReplyMessage)
                giveUp();
        });
    }

    // Asks the desktop to bind the shortcut; it may let the user choose other keys.
    void bind() {
        QVariantMap options{{QStringLiteral("description"),
                             QStringLiteral("Switch annotating on or off")}};
        if (const QString trigger = portalTrigger(*m_keys); !trigger.isEmpty())
            options.insert(QStringLiteral("preferred_trigger"), trigger);
        const QString token = newToken();
        expectResponse(token, [](uint, const QVariantMap&) {});
        QDBusMessage message = QDBusMessage::createMethodCall(
            portalService, portalPath, shortcutsInterface, QStringLiteral("BindShortcuts"));
        message << QVariant::fromValue(QDBusObjectPath(m_session))
                << QVariant::fromValue(PortalShortcuts{{QString::fromLatin1(shortcutId), options}})
                << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
        m_bus.asyncCall(message);
    }

    void listen() {
        m_bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Deactivated"),
                      this, SLOT(onDeactivated(QDBusMessage)));
    }

private slots:
    // The release of the shortcut: what the application acts on.
    void onDeactivated(const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() < 2 || !m_keys)
            return;
        const QString session = arguments[0].value<QDBusObjectPath>().path();
        if (session == m_session && arguments[1].toString() == QLatin1String(shortcutId))
            emit released();
    }

private:
    // Subscribes to the Response of the request the portal will create for `token`, before
    // the call that creates it, so that no answer is missed. Returns the request's path.
    QString expectResponse(const QString& token,
                           std::function<void(uint, const QVariantMap&)> onResponse) {
        QString sender = m_bus.baseService();
        if (sender.isEmpty())
            return {};
        sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
        m_responses[path] = std::move(onResponse);
        m_bus.connect(portalService, path, requestInterface, QStringLiteral("Response"), this,
                      SLOT(onResponse(QDBusMessage)));
        return path;
    }

private slots:
    void onResponse(const QDBusMessage& message) {
        const auto found = m_responses.find(message.path());
        if (found == m_responses.end())
            return;
        const auto handler = std::move(found->second);
        m_responses.erase(found);
        m_bus.disconnect(portalService, message.path(), requestInterface,
                         QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));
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

    void giveUp() {
        if (m_state == State::absent)
            return;
        m_state = State::absent;
        emit desktopBindingNeedChanged();
    }

    static QString newToken() {
        return QStringLiteral("markora%1").arg(QRandomGenerator::global()->generate());
    }

    QDBusConnection m_bus;
    State m_state = State::probing;
    std::optional<Keys> m_keys;
    QString m_session;
    std::map<QString, std::function<void(uint, const QVariantMap&)>> m_responses;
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
