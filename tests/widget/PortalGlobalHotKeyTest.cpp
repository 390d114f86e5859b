#include "PrivateBus.h"
#include "platform/GlobalHotKey.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using markora::platform::GlobalHotKey;
using markora::testing::PrivateBus;

namespace {

constexpr char portalPath[] = "/org/freedesktop/portal/desktop";
constexpr char shortcutsInterface[] = "org.freedesktop.portal.GlobalShortcuts";

// The desktop's GlobalShortcuts portal as far as Markora uses it: a session whose handle
// comes in the request's Response, shortcuts bound with their options, and the
// Activated/Deactivated signals of the session.
class FakeShortcutsPortal : public QDBusVirtualObject {
public:
    explicit FakeShortcutsPortal(QDBusConnection bus, bool offersShortcuts)
        : m_bus(bus)
        , m_offersShortcuts(offersShortcuts) {}

    QString session;
    QVariantMap boundOptions;
    int binds = 0;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("Get")) {
            connection.send(m_offersShortcuts
                                ? message.createReply(QVariant::fromValue(QDBusVariant(1u)))
                                : message.createErrorReply(QStringLiteral(
                                                               "org.freedesktop.DBus.Error.InvalidArgs"),
                                                           QStringLiteral("No such interface")));
            return true;
        }
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().last());
        QString sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                    .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        QVariantMap results;
        if (message.member() == QLatin1String("CreateSession")) {
            session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                          .arg(sender,
                               options.value(QStringLiteral("session_handle_token")).toString());
            results.insert(QStringLiteral("session_handle"), session);
        } else if (message.member() == QLatin1String("BindShortcuts")) {
            ++binds;
            const QDBusArgument shortcuts = message.arguments()[1].value<QDBusArgument>();
            shortcuts.beginArray();
            while (!shortcuts.atEnd()) {
                QString id;
                shortcuts.beginStructure();
                shortcuts >> id >> boundOptions;
                shortcuts.endStructure();
                boundOptions.insert(QStringLiteral("id"), id);
            }
            shortcuts.endArray();
        }
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage response = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << 0u << results;
        connection.send(response);
        return true;
    }

    void press(const QString& id, const char* member) {
        QDBusMessage signal =
            QDBusMessage::createSignal(portalPath, shortcutsInterface, QString::fromLatin1(member));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << quint64(1) << QVariantMap();
        m_bus.send(signal);
    }

private:
    QDBusConnection m_bus;
    bool m_offersShortcuts;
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

class PortalGlobalHotKey : public ::testing::Test {
protected:
    ~PortalGlobalHotKey() override {
        if (portal)
            portalBus.unregisterObject(portalPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }

    void servePortal(bool offersShortcuts) {
        portal = std::make_unique<FakeShortcutsPortal>(portalBus, offersShortcuts);
        ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        ASSERT_TRUE(portalBus.registerVirtualObject(portalPath, portal.get()));
    }

    PrivateBus bus;
    QDBusConnection portalBus =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("portal"));
    QDBusConnection clientBus =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("client"));
    std::unique_ptr<FakeShortcutsPortal> portal;
};

const GlobalHotKey::Keys ctrlShiftA{'a', true, true, false, false};

} // namespace

TEST_F(PortalGlobalHotKey, BindsThroughThePortalAndActsOnTheRelease) {
    ASSERT_TRUE(clientBus.isConnected()) << bus.error().toStdString();
    servePortal(true);
    const auto hotKey = markora::platform::createPortalGlobalHotKey(clientBus);
    QSignalSpy released(hotKey.get(), &GlobalHotKey::released);
    EXPECT_EQ(hotKey->setKeys(ctrlShiftA), GlobalHotKey::GrabResult::grabbed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal->binds > 0; }, 10000));
    EXPECT_EQ(portal->boundOptions.value(QStringLiteral("id")).toString(),
              QStringLiteral("toggleAnnotating"));
    EXPECT_EQ(portal->boundOptions.value(QStringLiteral("preferred_trigger")).toString(),
              QStringLiteral("CTRL+SHIFT+a"));
    EXPECT_FALSE(hotKey->needsDesktopBinding());

    portal->press(QStringLiteral("toggleAnnotating"), "Activated");
    portal->press(QStringLiteral("somethingElse"), "Deactivated");
    portal->press(QStringLiteral("toggleAnnotating"), "Deactivated");
    ASSERT_TRUE(QTest::qWaitFor([&] { return released.count() > 0; }, 10000));
    EXPECT_EQ(released.count(), 1) << "on the release of ours only";

    // Cleared (or resting while a new one is recorded): the desktop's key does nothing.
    ReleaseCounter seen;
    clientBus.connect(QStringLiteral("org.freedesktop.portal.Desktop"), portalPath,
                      shortcutsInterface, QStringLiteral("Deactivated"), &seen,
                      SLOT(deactivated(QDBusMessage)));
    EXPECT_EQ(hotKey->setKeys(std::nullopt), GlobalHotKey::GrabResult::cleared);
    portal->press(QStringLiteral("toggleAnnotating"), "Deactivated");
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.count > 0; }, 10000));
    EXPECT_EQ(released.count(), 1);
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
    servePortal(false);
    const auto hotKey = markora::platform::createPortalGlobalHotKey(clientBus);
    QSignalSpy changed(hotKey.get(), &GlobalHotKey::desktopBindingNeedChanged);
    hotKey->setKeys(ctrlShiftA);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 10000));
    EXPECT_TRUE(hotKey->needsDesktopBinding());
    EXPECT_EQ(portal->binds, 0);
}

#include "PortalGlobalHotKeyTest.moc"
