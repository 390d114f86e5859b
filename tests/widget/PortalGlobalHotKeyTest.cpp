#include "PrivateBus.h"
#include "platform/GlobalHotKey.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <ostream>

using markora::platform::GlobalHotKey;
using markora::testing::PrivateBus;

namespace {

constexpr char portalService[] = "org.freedesktop.portal.Desktop";
constexpr char portalPath[] = "/org/freedesktop/portal/desktop";
constexpr char shortcutsInterface[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr char sessionInterface[] = "org.freedesktop.portal.Session";

struct Shortcut {
    QString id;
    QVariantMap options;
};
using Shortcuts = QList<Shortcut>;

QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.options;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.options;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(Shortcut)
Q_DECLARE_METATYPE(Shortcuts)

namespace {

// How the desktop side of the portal treats shortcuts.
enum class Backend {
    // xdg-desktop-portal-kde 5.27 behind xdg-desktop-portal 1.16: shortcuts are registered
    // only from the `shortcuts` option of CreateSession, in a kglobalaccel component named
    // after the app id and the session token, and the keys kglobalaccel already holds for
    // them win over the preferred trigger. CreateSession answers with what is registered;
    // BindShortcuts only opens the system settings' page and lists the same.
    kde527,
    // The same backend behind xdg-desktop-portal 1.16.1 or later, which passes only the
    // documented options of CreateSession on: nothing is ever registered.
    kde527OptionsDropped,
    // As the portal documents (GNOME 47, Hyprland): CreateSession makes an empty session;
    // BindShortcuts registers the shortcuts, once per session, keeping keys the desktop
    // already holds for the application.
    documented,
};

// What a call gets: a request whose Response carries `response`, or a D-Bus error.
struct Answer {
    uint response = 0;
    bool dbusError = false;
};

// The desktop's GlobalShortcuts portal, frontend and backend in one, as far as Markora
// uses it: sessions at paths made of the caller's name and the session token (a second
// session on a path still open is refused, as the frontend cannot export it), shortcut keys
// kept across sessions as the desktop keeps them, the requests' Response signals, and the
// Activated, Deactivated and ShortcutsChanged signals.
class FakeShortcutsPortal : public QDBusVirtualObject {
public:
    FakeShortcutsPortal(QDBusConnection bus, Backend backend, bool offersShortcuts)
        : m_bus(bus)
        , m_backend(backend)
        , m_offersShortcuts(offersShortcuts) {}

    Answer createAnswer;
    Answer bindAnswer;
    // The documented backend's BindShortcuts binds nothing of what it is given.
    bool bindsNothing = false;

    QStringList calls;         // the methods called, in order
    QStringList sessionTokens; // the session_handle_token of each CreateSession
    QString session;           // the last session created
    QStringList openSessions;
    QString lastPreferredTrigger; // what Markora last asked for
    int settingsPagesOpened = 0;  // KDE 5.27's BindShortcuts

    int count(const QString& method) const { return int(calls.count(method)); }

    // The keys the desktop holds for a shortcut of ours; empty when none.
    QString keysOf(const QString& id) const {
        const auto found = m_keys.find(storeKey(session, id));
        return found == m_keys.end() ? QString() : found->second;
    }

    // The user sets other keys in the desktop's own settings.
    void userAssigns(const QString& id, const QString& trigger) {
        m_keys[storeKey(session, id)] = trigger;
        if (!openSessions.contains(session))
            return;
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, shortcutsInterface,
                                                         QStringLiteral("ShortcutsChanged"));
        signal << QVariant::fromValue(QDBusObjectPath(session))
               << QVariant::fromValue(describe(session, m_registered[session]));
        m_bus.send(signal);
    }

    void press(const QString& id, const char* member) {
        QDBusMessage signal =
            QDBusMessage::createSignal(portalPath, shortcutsInterface, QString::fromLatin1(member));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << quint64(1)
               << QVariantMap();
        m_bus.send(signal);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        if (member == QLatin1String("Get")) {
            connection.send(m_offersShortcuts
                                ? message.createReply(QVariant::fromValue(QDBusVariant(1u)))
                                : message.createErrorReply(
                                      QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                      QStringLiteral("No such interface")));
            return true;
        }
        calls << member;
        if (message.interface() == QLatin1String(sessionInterface) &&
            member == QLatin1String("Close")) {
            openSessions.removeAll(message.path());
            connection.send(message.createReply());
            return true;
        }
        const Answer answer = member == QLatin1String("CreateSession")   ? createAnswer
                              : member == QLatin1String("BindShortcuts") ? bindAnswer
                                                                         : Answer{};
        if (answer.dbusError) {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.Failed"), QStringLiteral("refused")));
            return true;
        }
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().last());
        const QString sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));

        uint response = answer.response;
        QVariantMap results;
        if (member == QLatin1String("CreateSession") && response == 0)
            response = createSession(sender, options, results);
        else if (member == QLatin1String("BindShortcuts") && response == 0)
            response = bind(message, results);
        QDBusMessage signal = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        connection.send(signal);
        return true;
    }

private:
    // KDE names the component after the app id (none for a program outside a sandbox) and
    // the session token; the documented backends keep keys per application.
    QString storeKey(const QString& sessionPath, const QString& id) const {
        if (m_backend == Backend::documented)
            return id;
        return sessionPath.section(QLatin1Char('/'), -1) + QLatin1Char('/') + id;
    }

    Shortcuts describe(const QString& sessionPath, const Shortcuts& shortcuts) const {
        Shortcuts described;
        for (const Shortcut& shortcut : shortcuts) {
            const auto keys = m_keys.find(storeKey(sessionPath, shortcut.id));
            described.append({shortcut.id,
                              {{QStringLiteral("description"),
                                shortcut.options.value(QStringLiteral("description"))},
                               {QStringLiteral("trigger_description"),
                                keys == m_keys.end() ? QString() : keys->second}}});
        }
        return described;
    }

    // Registers each shortcut, keeping keys the desktop already holds for it.
    void registerShortcuts(const QString& sessionPath, const Shortcuts& shortcuts) {
        for (const Shortcut& shortcut : shortcuts) {
            const QString preferred =
                shortcut.options.value(QStringLiteral("preferred_trigger")).toString();
            lastPreferredTrigger = preferred;
            if (!m_keys.contains(storeKey(sessionPath, shortcut.id)))
                m_keys[storeKey(sessionPath, shortcut.id)] = preferred;
        }
        m_registered[sessionPath] = shortcuts;
    }

    uint createSession(const QString& sender, const QVariantMap& options, QVariantMap& results) {
        const QString token = options.value(QStringLiteral("session_handle_token")).toString();
        sessionTokens << token;
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2").arg(sender, token);
        if (openSessions.contains(path))
            return 2;
        session = path;
        openSessions << path;
        m_bound.erase(path);
        m_registered.erase(path);
        results.insert(QStringLiteral("session_handle"), path);
        if (m_backend == Backend::kde527) {
            registerShortcuts(path,
                              qdbus_cast<Shortcuts>(options.value(QStringLiteral("shortcuts"))));
            results.insert(QStringLiteral("shortcuts"),
                           QVariant::fromValue(describe(path, m_registered[path])));
        } else if (m_backend == Backend::kde527OptionsDropped) {
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(Shortcuts()));
        }
        return 0;
    }

    uint bind(const QDBusMessage& message, QVariantMap& results) {
        const QString path = message.arguments()[0].value<QDBusObjectPath>().path();
        if (!openSessions.contains(path))
            return 2;
        const Shortcuts asked = qdbus_cast<Shortcuts>(message.arguments()[1]);
        if (m_backend != Backend::documented) {
            ++settingsPagesOpened;
            for (const Shortcut& shortcut : asked)
                lastPreferredTrigger =
                    shortcut.options.value(QStringLiteral("preferred_trigger")).toString();
        } else {
            if (m_bound[path])
                return 2; // a session binds once
            m_bound[path] = true;
            registerShortcuts(path, bindsNothing ? Shortcuts() : asked);
        }
        results.insert(QStringLiteral("shortcuts"),
                       QVariant::fromValue(describe(path, m_registered[path])));
        return 0;
    }

    QDBusConnection m_bus;
    Backend m_backend;
    bool m_offersShortcuts;
    std::map<QString, QString> m_keys;
    std::map<QString, Shortcuts> m_registered;
    std::map<QString, bool> m_bound;
};

// Counts the portal's release signals as they reach the client's connection, which hands
// each one to every receiver there at once.
class ReleaseCounter : public QObject {
    Q_OBJECT
public:
    int count = 0;
public slots:
    void deactivated(const QDBusMessage&) { ++count; }
};

class PortalGlobalHotKeyTest {
protected:
    PortalGlobalHotKeyTest() {
        qDBusRegisterMetaType<Shortcut>();
        qDBusRegisterMetaType<Shortcuts>();
    }

    ~PortalGlobalHotKeyTest() {
        if (portal)
            portalBus.unregisterObject(portalPath, QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }

    void servePortal(Backend backend, bool offersShortcuts = true) {
        ASSERT_TRUE(clientBus.isConnected()) << bus.error().toStdString();
        portal = std::make_unique<FakeShortcutsPortal>(portalBus, backend, offersShortcuts);
        ASSERT_TRUE(portalBus.registerService(QString::fromLatin1(portalService)));
        ASSERT_TRUE(
            portalBus.registerVirtualObject(portalPath, portal.get(), QDBusConnection::SubPath));
    }

    // A call the portal answers only after everything the client sent before it: once it
    // returns, whatever the client was going to ask has been asked.
    void roundTrip() {
        QDBusMessage get = QDBusMessage::createMethodCall(
            portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << QString::fromLatin1(shortcutsInterface) << QStringLiteral("version");
        // The portal answers from this thread's event loop.
        const QDBusPendingCall answer = clientBus.asyncCall(get);
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, 10000));
        QCoreApplication::processEvents();
    }

    static bool waitForTrigger(const GlobalHotKey& hotKey, const QString& trigger) {
        return QTest::qWaitFor([&] { return hotKey.desktopTrigger() == trigger; }, 10000);
    }

    PrivateBus bus;
    QDBusConnection portalBus =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("portal"));
    QDBusConnection clientBus =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("client"));
    std::unique_ptr<FakeShortcutsPortal> portal;
};

const GlobalHotKey::Keys ctrlShiftA{'a', true, true, false, false};
const GlobalHotKey::Keys ctrlAltB{'b', true, false, true, false};

class PortalGlobalHotKey : public PortalGlobalHotKeyTest, public ::testing::Test {};
class PortalBackends : public PortalGlobalHotKeyTest, public ::testing::TestWithParam<Backend> {};

std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::kde527 ? "Kde527" : "Documented";
}

// Test names stay the same from run to run.
void PrintTo(Backend backend, std::ostream* out) {
    *out << backendName({backend, 0});
}

} // namespace

INSTANTIATE_TEST_SUITE_P(PortalGlobalHotKey, PortalBackends,
                         ::testing::Values(Backend::kde527, Backend::documented), backendName);

TEST_P(PortalBackends, TheShortcutReachesTheDesktopAndItsReleaseToggles) {
    servePortal(GetParam());
    const auto hotKey = markora::platform::createPortalGlobalHotKey(clientBus);
    QSignalSpy released(hotKey.get(), &GlobalHotKey::released);
    EXPECT_EQ(hotKey->setKeys(ctrlShiftA), GlobalHotKey::GrabResult::grabbed);
    ASSERT_TRUE(waitForTrigger(*hotKey, QStringLiteral("CTRL+SHIFT+a")))
        << "the desktop's answer is read; calls: " << portal->calls.join(' ').toStdString();
    EXPECT_EQ(portal->keysOf(QStringLiteral("toggleAnnotating")), QStringLiteral("CTRL+SHIFT+a"));
    EXPECT_FALSE(hotKey->needsDesktopBinding());
    if (GetParam() == Backend::kde527)
        EXPECT_EQ(portal->settingsPagesOpened, 0)
            << "registered by CreateSession already: no settings page at every start";
    else
        EXPECT_EQ(portal->count(QStringLiteral("BindShortcuts")), 1);

    portal->press(QStringLiteral("toggleAnnotating"), "Activated");
    portal->press(QStringLiteral("somethingElse"), "Deactivated");
    portal->press(QStringLiteral("toggleAnnotating"), "Deactivated");
    ASSERT_TRUE(QTest::qWaitFor([&] { return released.count() > 0; }, 10000));
    EXPECT_EQ(released.count(), 1) << "on the release of ours only";

    // Cleared (or resting while a new one is recorded): the desktop's key does nothing.
    ReleaseCounter seen;
    clientBus.connect(QString::fromLatin1(portalService), portalPath, shortcutsInterface,
                      QStringLiteral("Deactivated"), &seen, SLOT(deactivated(QDBusMessage)));
    EXPECT_EQ(hotKey->setKeys(std::nullopt), GlobalHotKey::GrabResult::cleared);
    portal->press(QStringLiteral("toggleAnnotating"), "Deactivated");
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.count > 0; }, 10000));
    EXPECT_EQ(released.count(), 1);
}

TEST_P(PortalBackends, EveryStartUsesTheSameSessionSoTheKeysSetOnTheDesktopStay) {
    servePortal(GetParam());
    QString firstSession;
    {
        const auto hotKey = markora::platform::createPortalGlobalHotKey(clientBus);
        hotKey->setKeys(ctrlShiftA);
        ASSERT_TRUE(waitForTrigger(*hotKey, QStringLiteral("CTRL+SHIFT+a")));
        firstSession = portal->session;
        // The user picks other keys in the desktop's settings; the desktop says so.
        portal->userAssigns(QStringLiteral("toggleAnnotating"), QStringLiteral("LOGO+m"));
        EXPECT_TRUE(waitForTrigger(*hotKey, QStringLiteral("LOGO+m")));
    }
    // Markora starts again and asks for its own keys, as it does at every start.
    const auto restarted = markora::platform::createPortalGlobalHotKey(clientBus);
    QSignalSpy changed(restarted.get(), &GlobalHotKey::desktopBindingNeedChanged);
    restarted->setKeys(ctrlShiftA);
    ASSERT_TRUE(waitForTrigger(*restarted, QStringLiteral("LOGO+m")))
        << "now " << restarted->desktopTrigger().toStdString();
    ASSERT_EQ(portal->sessionTokens.size(), 2);
    EXPECT_EQ(portal->sessionTokens[0], portal->sessionTokens[1]);
    EXPECT_EQ(portal->session, firstSession);
    EXPECT_EQ(portal->keysOf(QStringLiteral("toggleAnnotating")), QStringLiteral("LOGO+m"));
    EXPECT_FALSE(restarted->needsDesktopBinding());
    EXPECT_EQ(changed.count(), 0);
}

TEST_P(PortalBackends, NewKeysReplaceTheSessionOnlyAfterTheOldOneIsClosed) {
    servePortal(GetParam());
    const auto hotKey = markora::platform::createPortalGlobalHotKey(clientBus);
    QSignalSpy released(hotKey.get(), &GlobalHotKey::released);
    hotKey->setKeys(ctrlShiftA);
    ASSERT_TRUE(waitForTrigger(*hotKey, QStringLiteral("CTRL+SHIFT+a")));

    // Resting while a shortcut is recorded, then the same keys again: the desktop is not
    // asked again (a documented backend may show its dialog at every bind).
    hotKey->setKeys(std::nullopt);
    hotKey->setKeys(ctrlShiftA);
    roundTrip();
    EXPECT_EQ(portal->count(QStringLiteral("CreateSession")), 1);

    EXPECT_EQ(hotKey->setKeys(ctrlAltB), GlobalHotKey::GrabResult::grabbed);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return portal->lastPreferredTrigger == "CTRL+ALT+b"; }, 10000))
        << portal->calls.join(' ').toStdString();
    roundTrip();
    EXPECT_FALSE(hotKey->needsDesktopBinding()) << portal->calls.join(' ').toStdString();
    const qsizetype close = portal->calls.lastIndexOf(QStringLiteral("Close"));
    ASSERT_NE(close, -1);
    EXPECT_LT(close, portal->calls.lastIndexOf(QStringLiteral("CreateSession")));
    EXPECT_EQ(portal->openSessions, QStringList{portal->session});

    portal->press(QStringLiteral("toggleAnnotating"), "Deactivated");
    ASSERT_TRUE(QTest::qWaitFor([&] { return released.count() > 0; }, 10000))
        << "the new session is listened to";
}

namespace {

struct FailureCase {
    const char* name;
    Backend backend;
    Answer create;
    Answer bind;
    bool bindsNothing = false;
};

void PrintTo(const FailureCase& failure, std::ostream* out) {
    *out << failure.name;
}

class PortalFailures : public PortalGlobalHotKeyTest,
                       public ::testing::TestWithParam<FailureCase> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(
    PortalGlobalHotKey, PortalFailures,
    ::testing::Values(FailureCase{"Kde527CreateCancelled", Backend::kde527, {1}, {}},
                      FailureCase{"Kde527CreateFailed", Backend::kde527, {2}, {}},
                      FailureCase{"Kde527CreateError", Backend::kde527, {0, true}, {}},
                      FailureCase{"Kde527OptionsDropped", Backend::kde527OptionsDropped, {}, {}},
                      FailureCase{"DocumentedCreateFailed", Backend::documented, {2}, {}},
                      FailureCase{"DocumentedBindCancelled", Backend::documented, {}, {1}},
                      FailureCase{"DocumentedBindFailed", Backend::documented, {}, {2}},
                      FailureCase{"DocumentedBindError", Backend::documented, {}, {0, true}},
                      FailureCase{"DocumentedBindsNothing", Backend::documented, {}, {}, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_P(PortalFailures, TheDesktopMustBindTheCommandAndItIsSaidOnce) {
    servePortal(GetParam().backend);
    portal->createAnswer = GetParam().create;
    portal->bindAnswer = GetParam().bind;
    portal->bindsNothing = GetParam().bindsNothing;
    ::testing::internal::CaptureStderr();
    const auto hotKey = markora::platform::createPortalGlobalHotKey(clientBus);
    QSignalSpy changed(hotKey.get(), &GlobalHotKey::desktopBindingNeedChanged);
    hotKey->setKeys(ctrlShiftA);
    const bool toldOnce = QTest::qWaitFor([&] { return changed.count() > 0; }, 10000);
    // Asked again, as after a recording: nothing more is tried or said.
    hotKey->setKeys(ctrlAltB);
    roundTrip();
    const QString said = QString::fromStdString(::testing::internal::GetCapturedStderr());
    ASSERT_TRUE(toldOnce) << portal->calls.join(' ').toStdString();
    EXPECT_TRUE(hotKey->needsDesktopBinding());
    EXPECT_EQ(hotKey->setKeys(ctrlShiftA), GlobalHotKey::GrabResult::unavailable);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(portal->count(QStringLiteral("CreateSession")), 1);
    EXPECT_TRUE(portal->openSessions.isEmpty()) << "a session that binds nothing is closed";
    EXPECT_EQ(said.count(QStringLiteral("markora: ")), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("shortcut"))) << said.toStdString();
}

TEST_F(PortalGlobalHotKey, WithoutTheShortcutsPortalTheDesktopMustBindTheCommand) {
    ASSERT_TRUE(clientBus.isConnected()) << bus.error().toStdString();
    {
        // No portal at all: known at once.
        const auto hotKey = markora::platform::createPortalGlobalHotKey(clientBus);
        EXPECT_TRUE(hotKey->needsDesktopBinding());
        EXPECT_EQ(hotKey->setKeys(ctrlShiftA), GlobalHotKey::GrabResult::unavailable);
    }
    // A portal without the shortcuts interface: known once it has answered.
    servePortal(Backend::documented, false);
    const auto hotKey = markora::platform::createPortalGlobalHotKey(clientBus);
    QSignalSpy changed(hotKey.get(), &GlobalHotKey::desktopBindingNeedChanged);
    hotKey->setKeys(ctrlShiftA);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 10000));
    EXPECT_TRUE(hotKey->needsDesktopBinding());
    EXPECT_TRUE(portal->calls.isEmpty());
}

#include "PortalGlobalHotKeyTest.moc"
