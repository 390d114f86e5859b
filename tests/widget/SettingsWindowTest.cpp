/*
 * Widget tests for the settings window. Each TEST_F builds a SettingsWindowController lazily
 * through the fixture's window(), passing a SettingsContext that holds a Preferences file in a
 * temporary directory, a GlobalShortcut driven by FakeHotKey, PermissionActions over
 * FakePermissions, and a restart callback that only counts calls. Tests select sidebar sections,
 * reach the shown pane by qobject_cast, and click its switches and buttons. They then check both
 * the widgets and what a second Preferences or QSettings reader of the same file sees. The plain
 * TEST cases check the section table and the about:: string helpers without building a window.
 */
#include "FakePermissions.h"

#include "desktop/LoginItem.h"
#include "desktop/TaskbarPresence.h"
#include "permissions/PermissionActions.h"
#include "settings/AboutInfo.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsPanes.h"
#include "settings/SettingsWindowController.h"
#include "settings/SleekScrollBar.h"
#include "shared/Preferences.h"
#include "shortcut/GlobalShortcut.h"
#include "shortcut/ShortcutRecorder.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace markora;
using markora::testing::FakePermissions;
using markora::testing::FakeTaskbarEntry;

namespace {

// Grabs keys in memory. setKeys refuses any combination listed in taken and leaves current
// unchanged, so after a refused grab the previous keys stay in force, which the recorder test
// checks against the default shortcut.
class FakeHotKey : public platform::GlobalHotKey {
public:
    // Combinations another client holds.
    std::vector<Keys> taken;
    // The keys last grabbed, or nullopt after a clear; tests compare it with the shortcut they
    // expect to be active.
    std::optional<Keys> current;
    // When true, GlobalShortcut is told the desktop binds keys itself; together with setDesktop,
    // the shortcuts pane then shows binding advice and no recorder.
    bool desktopBinds = false;
    bool needsDesktopBinding() const override { return desktopBinds; }
    GrabResult setKeys(std::optional<Keys> keys) override {
        // Matching compares the whole Keys value, so a combination counts as taken only when it
        // equals a listed entry.
        if (keys && std::find(taken.begin(), taken.end(), *keys) != taken.end())
            return GrabResult::heldByAnotherClient;
        current = keys;
        // A null request is a clear and reports cleared; any other request that is not taken is
        // granted.
        return keys ? GrabResult::grabbed : GrabResult::cleared;
    }
};

// Members are declared in dependency order: dir must exist before path() names the file, and
// preferences, hotKey and permissions are built before the GlobalShortcut and PermissionActions
// constructed from them.
class SettingsFixture : public ::testing::Test {
protected:
    SettingsFixture() {
        shortcut.registerKeyUpHandler([] {});
    }
    // Resets the controller in the destructor body, before any member is destroyed, so its window
    // goes away while everything in its context still exists.
    ~SettingsFixture() override { controller.reset(); }

    // Builds a fresh context on each call; the restart callback only increments restarts, which
    // the permissions test reads after the alert's default button is clicked.
    SettingsContext context() {
        return {preferences, shortcut, actions, [this] { ++restarts; }};
    }
    // Creates the controller on first use, so a test can change stored state or the context first;
    // resetting controller and calling this again acts as a new launch on the same file.
    SettingsWindowController& window() {
        if (!controller)
            controller = std::make_unique<SettingsWindowController>(context());
        return *controller;
    }
    // Every Preferences and QSettings in a test, including the fixture's own, reads and writes
    // this one file.
    QString path() const { return dir.filePath(QStringLiteral("Markora.conf")); }
    // Reads through a second Preferences on the same file, so a check sees what any other reader
    // of the file would see.
    QVariant storedShortcut() {
        Preferences other(path());
        return other.value(QLatin1StringView("KeyboardShortcuts_toggleAnnotating"));
    }

    QTemporaryDir dir;
    Preferences preferences{path()};
    FakeHotKey hotKey;
    GlobalShortcut shortcut{preferences, hotKey};
    FakePermissions permissions;
    std::vector<QString> hints;
    // Each hint PermissionActions reports is appended to hints for the tests to inspect.
    PermissionActions actions{permissions, preferences,
                              [this](const QString& hint) { hints.push_back(hint); }};
    int restarts = 0;
    std::unique_ptr<SettingsWindowController> controller;
};

// Every visible label shows its whole text: wide enough on one line, or tall enough when
// it wraps.
void expectTextsUnclipped(QWidget* root) {
    // Labels hidden under root, empty labels and pixmap labels have no text that could clip, so
    // they are skipped; each failure streams the label's text to identify it.
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        if (label->wordWrap()) {
            // A wrapping label can only grow downward, so its height is checked against what its
            // current width needs.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << label->text().toStdString();
        } else {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            EXPECT_GE(label->height(), label->fontMetrics().height())
                << label->text().toStdString();
        }
    }
}

// The image is the widget size times the ratio, with the ratio stored on the image so the widget
// paints at its logical size. For example, 715 by 480 at ratio 2 gives a 1430 by 960 image. The
// white fill sits behind any transparent areas, the output folder is created if needed, and a
// failed save fails the test.
void savePicture(QWidget* window, const QString& name, qreal devicePixelRatio) {
    QImage image(window->size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::white);
    window->render(&image);
    QDir().mkpath(QStringLiteral(MARKORA_TEST_OUTPUT_DIR));
    EXPECT_TRUE(image.save(QStringLiteral(MARKORA_TEST_OUTPUT_DIR "/") + name));
}

} // namespace

// Checks that allSettingsSections is in sidebar order and that raw values round-trip. Lookup is
// case-sensitive: the title "General" gives nullopt while "general" maps back, and an empty string
// gives nullopt too.
TEST(SettingsSection, RawValuesTitlesAndOrder) {
    const QStringList raws{"general", "shortcuts", "permissions", "about"};
    const QStringList titles{"General", "Shortcuts", "Permissions", "About"};
    for (std::size_t i = 0; i < allSettingsSections.size(); ++i) {
        EXPECT_EQ(rawValue(allSettingsSections[i]), raws[int(i)]);
        EXPECT_EQ(title(allSettingsSections[i]), titles[int(i)]);
        EXPECT_EQ(settingsSectionFromRaw(raws[int(i)]), allSettingsSections[i]);
    }
    EXPECT_EQ(settingsSectionFromRaw(QStringLiteral("General")), std::nullopt);
    EXPECT_EQ(settingsSectionFromRaw(QString()), std::nullopt);
}

// Without a version and build number, the string falls back to 1.0 (1). For compatibility, a
// two-part version drops a trailing .0 (12.0 becomes 12), a three-part one loses only its last
// part (12.0.0 becomes 12.0), and 12.4 stays as it is. linkText reduces a URL to its host and
// returns a string without a scheme unchanged.
TEST(AboutInfo, VersionCompatibilityAndLinkTexts) {
    EXPECT_EQ(about::versionString(QStringLiteral("2.3"), QStringLiteral("41")),
              QStringLiteral("Version 2.3 (41)"));
    EXPECT_EQ(about::versionString(std::nullopt, std::nullopt), QStringLiteral("Version 1.0 (1)"));
    const std::pair<const char*, const char*> versions[] = {
        {"12.0", "Debian 12 or later"},
        {"12.4", "Debian 12.4 or later"},
        {"12.0.0", "Debian 12.0 or later"},
        {"12", "Debian 12 or later"},
    };
    for (const auto& [version, shown] : versions)
        EXPECT_EQ(about::compatibilityString(QStringLiteral("Debian"), QString::fromUtf8(version)),
                  QString::fromUtf8(shown));
    EXPECT_EQ(about::compatibilityString(std::nullopt, std::nullopt),
              QStringLiteral("Debian 12 or later"));
    EXPECT_EQ(about::appName(std::nullopt), QStringLiteral("Markora"));
    EXPECT_EQ(about::linkText(QStringLiteral("https://markora.app/help")),
              QStringLiteral("markora.app"));
    EXPECT_EQ(about::linkText(QStringLiteral("markora")), QStringLiteral("markora"));
    // This build: CMake's version and build number.
    EXPECT_THAT(about::versionString().toStdString(),
                ::testing::MatchesRegex("Version [0-9]+\\.[0-9]+\\.[0-9]+ \\([0-9]+\\)"));
}

using SettingsWindow = SettingsFixture;

// The window opens at 715 by 480, which is also its minimum, so resizing to 400 by 300 leaves it
// at least that large.
TEST_F(SettingsWindow, OpensOnGeneralAtItsMinimumSizeAndCannotShrinkOrLoseTheSidebar) {
    QWidget* w = window().window();
    window().showWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Markora Settings"));
    EXPECT_EQ(w->size(), QSize(715, 480));
    EXPECT_EQ(w->minimumSize(), QSize(715, 480));
    // The minimize button hint is cleared.
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    w->resize(400, 300);
    EXPECT_GE(w->width(), 715);
    EXPECT_GE(w->height(), 480);

    SettingsRootView* root = window().rootView();
    EXPECT_EQ(root->selection(), SettingsSection::general);
    ASSERT_EQ(root->sidebar()->count(), 4);
    EXPECT_EQ(root->sidebar()->item(2)->text(), QStringLiteral("Permissions"));

    // Dragging the divider all the way left, or far right, keeps the sidebar's width.
    QSplitter* splitter = root->splitter();
    splitter->setSizes({0, 1000});
    // Lets the splitter apply the new sizes before widths are read.
    QApplication::processEvents();
    // Asking for a zero-width sidebar still leaves it at least 215 wide; asking for 600 below
    // leaves it at most 220, so the 715-wide window always keeps 500 or more for the pane.
    EXPECT_GE(root->sidebar()->width(), 215);
    splitter->setSizes({600, 100});
    QApplication::processEvents();
    EXPECT_LE(root->sidebar()->width(), 220);
    EXPECT_GE(root->pane()->width(), 500);
    EXPECT_FALSE(splitter->isCollapsible(0));
}

// Closing only hides the window, so the same controller comes back on About. Resetting the
// controller is a new launch, which restores the saved frame but starts on General.
TEST_F(SettingsWindow, ClosingHidesItAndKeepsTheSelectionAndTheFrameComesBack) {
    QWidget* w = window().window();
    window().showWindow();
    window().rootView()->select(SettingsSection::about);
    // A frame well inside the offscreen screen (800 by 600): a restore keeps a window on it.
    w->move(53, 37);
    w->resize(640, 420);
    const QRect frame = w->geometry();
    // The frame is saved shortly after a change.
    QTRY_VERIFY_WITH_TIMEOUT(
        preferences.value(QLatin1StringView("MarkoraSettingsWindow")).isValid(), 3000);
    // The wait above ensures the frame is in the preferences before the window closes and the
    // controller is destroyed.
    w->close();
    EXPECT_FALSE(w->isVisible());
    window().showWindow();
    EXPECT_EQ(window().rootView()->selection(), SettingsSection::about);

    // A new launch restores the frame and starts on General.
    controller.reset();
    window().showWindow();
    EXPECT_EQ(window().window()->geometry(), frame);
    EXPECT_EQ(window().rootView()->selection(), SettingsSection::general);
}

// The five switches, in order: 0 auto-start annotating, 1 spacebar pan, 2 the show-in-dock key, 3
// smooth strokes, 4 start at login, as the checks below and in the next tests show.
TEST_F(SettingsWindow, GeneralSwitchesAreBoundBothWays) {
    window().showWindow();
    auto* general = qobject_cast<GeneralPane*>(window().rootView()->pane());
    ASSERT_NE(general, nullptr);
    const auto switches = general->switches();
    ASSERT_EQ(switches.size(), 5u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(switches[i]->isChecked()); // the first three preferences default to on
    EXPECT_EQ(switches[3]->accessibleName(), QStringLiteral("Smooth strokes"));
    EXPECT_FALSE(switches[3]->isChecked()) << "smooth strokes are off unless asked for";
    switches[3]->click();
    // A new Preferences reads the file, so this shows the click was already written.
    EXPECT_TRUE(Preferences(path()).smoothStrokes());
    switches[3]->click();
    EXPECT_FALSE(Preferences(path()).smoothStrokes());

    // A flip is written at once.
    switches[1]->click();
    {
        Preferences other(path());
        EXPECT_FALSE(other.spacebarPanEnabled());
    }
    // Another Preferences object of the same file: shows at once.
    {
        Preferences other(path());
        other.setBool(prefkeys::autoStartAnnotating, false);
    }
    EXPECT_FALSE(switches[0]->isChecked());
    // Another process writing the file: shows as soon as the file changes.
    {
        // QSettings in IniFormat writes the raw key the way an outside process would, and sync
        // puts it on disk so a change to the file can be noticed.
        QSettings outside(path(), QSettings::IniFormat);
        outside.setValue(QStringLiteral("MK.settings.showInDock"), false);
        outside.sync();
    }
    // Retries for up to five seconds because the change shows only after the file change is
    // reported.
    QTRY_VERIFY_WITH_TIMEOUT(!switches[2]->isChecked(), 5000);
    // The earlier changes to switches 0 and 1 survive the reload triggered by the outside write.
    EXPECT_TRUE(switches[0]->isChecked() == false && switches[1]->isChecked() == false);
}

// Switch 4 creates and removes the autostart entry for this copy. The entry must lie under
// XDG_CONFIG_HOME, so the test only creates and deletes files inside that folder.
TEST_F(SettingsWindow, StartAtLoginWritesAndRemovesTheAutostartEntry) {
    window().showWindow();
    auto* general = qobject_cast<GeneralPane*>(window().rootView()->pane());
    ASSERT_NE(general, nullptr);
    auto* login = general->switches().at(4);
    const QString entry = LoginItem::forThisCopy().entryPath();
    ASSERT_TRUE(entry.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME"))) << qPrintable(entry);
    EXPECT_FALSE(login->isChecked());
    EXPECT_FALSE(QFile::exists(entry));

    login->click();
    EXPECT_TRUE(login->isChecked());
    EXPECT_TRUE(QFile::exists(entry));
    login->click();
    EXPECT_FALSE(login->isChecked());
    EXPECT_FALSE(QFile::exists(entry));

    // A folder that cannot be written: the switch shows the entry was not made.
    const QString autostart = QFileInfo(entry).absolutePath();
    // Taking write permission away from the autostart folder makes the next enable fail;
    // permission is restored right after the click so the entry can be removed later.
    QFile::setPermissions(autostart, QFile::ReadOwner | QFile::ExeOwner);
    login->click();
    QFile::setPermissions(autostart, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (::geteuid() != 0) { // root writes anyway
        EXPECT_FALSE(login->isChecked());
    }
    // Whether or not the write succeeded, the switch must match the file on disk.
    EXPECT_EQ(login->isChecked(), QFile::exists(entry));
    // Removes any entry left behind, for example by a run as root.
    QFile::remove(entry);
}

// TaskbarPresence reports taskbar changes for each managed window through FakeTaskbarEntry, which
// appends each window handle and whether it is shown to calls.
TEST_F(SettingsWindow, ShowInTheTaskBarTakesOurWindowsOutAndBack) {
    std::vector<std::pair<QWindow*, bool>> calls;
    TaskbarPresence presence(preferences, std::make_unique<FakeTaskbarEntry>(&calls));
    QWidget* w = window().window();
    presence.manage(w);
    window().showWindow();
    // The first report can arrive after showWindow returns, so the check retries.
    QTRY_VERIFY(!calls.empty());
    EXPECT_TRUE(calls.back().second); // shown, as stored
    calls.clear();

    auto* general = qobject_cast<GeneralPane*>(window().rootView()->pane());
    // Turning switch 2 off takes the window out of the taskbar but leaves it visible.
    general->switches()[2]->click();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), std::make_pair(w->windowHandle(), false));
    EXPECT_TRUE(w->isVisible());

    // A window shown later gets the stored state too.
    QWidget later;
    // A window managed after the switch was turned off gets false as soon as it is shown.
    presence.manage(&later);
    calls.clear();
    later.show();
    QTRY_VERIFY(!calls.empty());
    EXPECT_EQ(calls.back(), std::make_pair(later.windowHandle(), false));
    // Turning the switch back on reaches the later window too; its last reported call is true.
    general->switches()[2]->click();
    EXPECT_EQ(calls.back().second, true);
}

// --- The shortcut recorder ----------------------------------------------------------------

struct RecorderCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Whether the recorder is still waiting for keys after the press.
    bool stillRecording;
    // The stored value afterwards; an invalid variant: nothing stored (the default).
    QVariant stored;
    // The recorder's message after the press; an empty text means no message.
    const char* message;
};

// Each case starts with nothing stored and a notRecorded shortcut, so the field shows the default
// Ctrl+Shift+A; a click starts recording and releases the hot key. One key press then keeps
// recording (with a hint for a letter without Ctrl, Alt or Super), cancels on Escape, turns the
// shortcut off with false, or stores a recorded shortcut as JSON.
TEST_F(SettingsWindow, RecorderKeyHandling) {
    const QVariant nothing;
    const RecorderCase cases[] = {
        {"a modifier alone", Qt::Key_Control, Qt::ControlModifier, true, nothing, ""},
        {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, true, nothing, ""},
        {"a plain letter", Qt::Key_M, Qt::NoModifier, true, nothing,
         "Add Ctrl, Alt or Super, or use a function key"},
        {"Shift and a letter", Qt::Key_M, Qt::ShiftModifier, true, nothing,
         "Add Ctrl, Alt or Super, or use a function key"},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, false, nothing, ""},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, false, QVariant(false), ""},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, false, QVariant(false), ""},
        {"a function key alone", Qt::Key_F5, Qt::NoModifier, false,
         QStringLiteral(R"({"carbonKeyCode":96,"carbonModifiers":0})"), ""},
        {"Ctrl+Alt+M", Qt::Key_M, Qt::ControlModifier | Qt::AltModifier, false,
         QStringLiteral(R"({"carbonKeyCode":46,"carbonModifiers":2304})"), ""},
        {"Super+Shift+K", Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier, false,
         QStringLiteral(R"({"carbonKeyCode":40,"carbonModifiers":4608})"), ""},
        {"a taken combination", Qt::Key_T, Qt::ControlModifier | Qt::AltModifier, false, nothing,
         "Used by another application"},
    };
    // Marks a Ctrl+Alt combination as held by another client, so the last case's grab is refused
    // with "Used by another application".
    platform::GlobalHotKey::Keys takenKeys;
    takenKeys.keysym = 0x74;
    takenKeys.control = true;
    takenKeys.alt = true;
    hotKey.taken.push_back(takenKeys);
    // The keys the default shortcut grabs; after a refused grab the hot key must still hold these.
    const auto defaultKeys = GlobalShortcut::hotKeyFor(defaultToggleAnnotatingShortcut);

    for (const RecorderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears both the file entry and the live shortcut, so each case begins from the default.
        preferences.remove(QLatin1StringView("KeyboardShortcuts_toggleAnnotating"));
        shortcut.store(StoredShortcut::notRecorded());
        ShortcutRecorder recorder(shortcut);
        recorder.show();
        EXPECT_EQ(recorder.fieldText(), QStringLiteral("Ctrl+Shift+A"));
        QTest::mouseClick(recorder.field(), Qt::LeftButton);
        ASSERT_TRUE(recorder.isRecording());
        EXPECT_EQ(recorder.fieldText(), QStringLiteral("Type shortcut…"));
        EXPECT_EQ(hotKey.current, std::nullopt) << "the shortcut rests while recording";

        QTest::keyClick(recorder.field(), c.key, c.modifiers);
        EXPECT_EQ(recorder.isRecording(), c.stillRecording);
        EXPECT_EQ(storedShortcut().toString(), c.stored.toString());
        EXPECT_EQ(recorder.message(), QString::fromUtf8(c.message));
        // Ends any recording still open, so the check below applies to every case.
        recorder.stopRecording();
        // Whatever happened, the hot key in force is what is stored.
        const auto effective = shortcut.effectiveKeys();
        // When no shortcut is in effect, the hot key must be cleared.
        EXPECT_EQ(hotKey.current, effective ? GlobalShortcut::hotKeyFor(*effective) : std::nullopt);
        if (QString::fromUtf8(c.message) == QStringLiteral("Used by another application")) {
            EXPECT_EQ(hotKey.current, defaultKeys) << "the previous shortcut stays active";
        }
    }
}

// The stored pair (46, command plus option) displays as Ctrl+Alt+M. The clear button stores false,
// shows the Record Shortcut prompt, hides itself and releases the hot key.
TEST_F(SettingsWindow, RecorderShowsTheStoredShortcutAndItsClearButtonTurnsItOff) {
    shortcut.store(StoredShortcut::recorded({46, carbon::commandKey | carbon::optionKey}));
    ShortcutRecorder recorder(shortcut);
    recorder.show();
    EXPECT_EQ(recorder.fieldText(), QStringLiteral("Ctrl+Alt+M"));
    ASSERT_TRUE(recorder.clearButton()->isVisible());
    recorder.clearButton()->click();
    EXPECT_EQ(storedShortcut().toString(), QStringLiteral("false"));
    EXPECT_EQ(recorder.fieldText(), QStringLiteral("Record Shortcut"));
    EXPECT_FALSE(recorder.clearButton()->isVisible());
    EXPECT_EQ(hotKey.current, std::nullopt);
    // Application shortcuts do not fire while recording: the field takes the keys.
    QTest::mouseClick(recorder.field(), Qt::LeftButton);
    // The press is stored as the new shortcut instead of acting as an application shortcut.
    QTest::keyClick(recorder.field(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(storedShortcut().toString(),
              QStringLiteral(R"({"carbonKeyCode":43,"carbonModifiers":256})"));
}

// Collects the key labels by their object name; the comparison checks both the texts and the order
// in which findChildren returns them.
TEST_F(SettingsWindow, ShortcutsPaneListsTheEighteenKeysInLinuxWords) {
    window().showWindow();
    window().rootView()->select(SettingsSection::shortcuts);
    auto* pane = qobject_cast<ShortcutsPane*>(window().rootView()->pane());
    ASSERT_NE(pane, nullptr);
    QStringList keys;
    for (QLabel* label : pane->findChildren<QLabel*>(QStringLiteral("shortcutKeys")))
        keys << label->text();
    EXPECT_EQ(keys, (QStringList{"V  ·  Esc", "P", "H", "A", "L", "R", "O", "T", "E", "K", "N",
                                 "Tab", "Hold Space", "Ctrl + Z", "Shift + Ctrl + Z",
                                 "Delete  ·  Backspace", "Ctrl + C", "Ctrl + S"}));
    // The recorder is pinned above the scrolling list, outside any scroll area.
    QWidget* parent = pane->recorder();
    bool insideScrollArea = false;
    // Walks every ancestor of the recorder up to the top-level window.
    while ((parent = parent->parentWidget()))
        insideScrollArea = insideScrollArea || qobject_cast<QAbstractScrollArea*>(parent);
    EXPECT_FALSE(insideScrollArea);
}

// With desktopBinds set and a desktop kind given to setDesktop, the pane has no recorder. Instead
// it shows advice text containing a binding line for the default keys and the given command.
TEST_F(SettingsWindow, WhereTheDesktopBindsKeysTheShortcutsPaneSaysHowInsteadOfRecording) {
    hotKey.desktopBinds = true;
    shortcut.setDesktop(DesktopKind::sway, QStringLiteral("markora --toggle"));
    window().showWindow();
    window().rootView()->select(SettingsSection::shortcuts);
    auto* pane = qobject_cast<ShortcutsPane*>(window().rootView()->pane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->recorder(), nullptr);
    ASSERT_NE(pane->bindingAdvice(), nullptr);
    EXPECT_TRUE(pane->bindingAdvice()->isVisible());
    EXPECT_TRUE(pane->bindingAdvice()->text().contains(
        QStringLiteral("bindsym Ctrl+Shift+a exec markora --toggle")));
    // The advice text is long, so every label in the pane is checked for clipping.
    expectTextsUnclipped(pane);
}

// A non-empty accessibilityNotNeeded reason makes the pill read "Not needed" in its granted style,
// hides the button, and shows the reason as a label.
TEST_F(SettingsWindow, APermissionTheDesktopLacksShowsAsNotNeededWithItsReasonAndNoButton) {
    permissions.accessibilityNotNeeded = QStringLiteral("Not needed on this desktop: reasons.");
    window().showWindow();
    window().rootView()->select(SettingsSection::permissions);
    auto* pane = qobject_cast<PermissionsPane*>(window().rootView()->pane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->accessibilityPill()->text(), QStringLiteral("Not needed"));
    EXPECT_TRUE(pane->accessibilityPill()->isGranted()) << "green, nothing to do";
    EXPECT_FALSE(pane->accessibilityButton()->isVisible());
    QStringList texts;
    for (QLabel* label : pane->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(permissions.accessibilityNotNeeded)) << texts.join('|').toStdString();
}

// Both permissions start missing and the pane polls while shown. Requesting screen recording makes
// one request and reports one hint. A later grant shows at the next poll, the restart alert
// follows after a delay, and its default button calls the fixture's restart callback.
TEST_F(SettingsWindow, PermissionsPanePollsOnlyWhileShownAndOffersOneRestart) {
    permissions.screenRecording = false;
    permissions.accessibility = false;
    window().showWindow();
    window().rootView()->select(SettingsSection::permissions);
    auto* pane = qobject_cast<PermissionsPane*>(window().rootView()->pane());
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isPolling());
    EXPECT_EQ(pane->accessibilityPill()->text(), QStringLiteral("Not granted"));
    EXPECT_EQ(pane->accessibilityButton()->accessibleName(),
              QStringLiteral("Grant Accessibility Permission…"));
    EXPECT_EQ(pane->screenRecordingButton()->accessibleName(),
              QStringLiteral("Request Screen Recording Permission…"));

    pane->screenRecordingButton()->click();
    EXPECT_EQ(permissions.screenRecordingRequests, 1);
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints.back(), QStringLiteral("no screen recording here"));

    // Granted while shown: the next tick sees it, the alert follows 1.5 s later, once.
    permissions.accessibility = true;
    permissions.screenRecording = true;
    QTRY_COMPARE_WITH_TIMEOUT(pane->screenRecordingPill()->text(), QStringLiteral("Granted"), 2500);
    EXPECT_EQ(pane->accessibilityButton()->accessibleName(),
              QStringLiteral("Open Accessibility Settings…"));
    // Right after the grant shows, there is no alert yet; it appears only after the delay.
    EXPECT_EQ(pane->restartAlert(), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(pane->restartAlert() != nullptr, 3000);
    QMessageBox* alert = pane->restartAlert();
    EXPECT_EQ(alert->text(), QStringLiteral("Restart to enable Screen Recording"));
    alert->defaultButton()->click();
    EXPECT_EQ(restarts, 1);
    // Revoking and refreshing lets the same pane see a second grant in the block below.
    permissions.screenRecording = false;
    pane->refresh();
    {
        // A pane that has not offered the restart yet sees the same grant just after: its
        // alert shows that the delay before an alert has passed.
        PermissionsPane witness(actions, [] {});
        permissions.screenRecording = true;
        pane->refresh();
        witness.refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return witness.restartAlert() != nullptr; },
                                    PermissionsPane::restartAlertDelayMilliseconds + 3000));
        EXPECT_EQ(pane->restartAlert(), nullptr) << "at most once per pane";
        witness.restartAlert()->close();
    }

    // Another section: the pane and its poll are gone; a fresh pane with the grant in place
    // never offers the restart.
    window().rootView()->select(SettingsSection::about);
    // Switching to another section destroys the permissions pane and its poll.
    EXPECT_EQ(window().rootView()->findChild<PermissionsPane*>(), nullptr);
    window().rootView()->select(SettingsSection::permissions);
    auto* fresh = qobject_cast<PermissionsPane*>(window().rootView()->pane());
    // The new pane sees the grant from the start, so it never offers a restart.
    EXPECT_TRUE(fresh->hasScreenRecording());
    EXPECT_FALSE(fresh->promptedRestart());
    window().window()->hide();
    // Hiding the window stops the poll.
    EXPECT_FALSE(fresh->isPolling());
}

// Labels are found by object name. iconPixmap draws the icon 64 pixels square at ratio 1.0, and
// the extra true argument asks for the fallback tile instead.
TEST_F(SettingsWindow, AboutPaneShowsNameVersionSystemAndWebsite) {
    window().showWindow();
    window().rootView()->select(SettingsSection::about);
    QWidget* pane = window().rootView()->pane();
    EXPECT_EQ(pane->findChild<QLabel*>(QStringLiteral("appName"))->text(),
              QStringLiteral("Markora"));
    EXPECT_EQ(pane->findChild<QLabel*>(QStringLiteral("versionString"))->text(),
              about::versionString());
    EXPECT_EQ(pane->findChild<QLabel*>(QStringLiteral("compatibility"))->text(),
              QStringLiteral("Debian 12 or later"));
    EXPECT_TRUE(pane->findChild<QLabel*>(QStringLiteral("website"))
                    ->text()
                    .contains(QStringLiteral(">markora.app<")));
    // The application's own icon, and the fallback tile: both are drawn, and differ.
    const QImage icon = AboutPane::iconPixmap(64, 1.0).toImage();
    const QImage tile = AboutPane::iconPixmap(64, 1.0, true).toImage();
    EXPECT_EQ(icon.size(), QSize(64, 64));
    // An alpha above 200 at the centre shows that something opaque was drawn there.
    EXPECT_GT(qAlpha(icon.pixel(32, 32)), 200);
    EXPECT_GT(qAlpha(tile.pixel(32, 32)), 200);
    EXPECT_NE(icon, tile);
}

// Each iteration builds its own controller from a context with updatesNote set. A non-empty note
// appears as the updates label; an empty note leaves no such label.
TEST_F(SettingsWindow, AboutPaneSaysWhyThisCopyDoesNotUpdateItself) {
    for (const QString& note : {QStringLiteral("This copy was installed by Flatpak, which also "
                                               "installs its updates."),
                                QString()}) {
        SettingsContext withNote = context();
        withNote.updatesNote = note;
        // Moves in the edited context; this controller is destroyed at the end of each iteration.
        SettingsWindowController settings(std::move(withNote));
        settings.showWindow();
        settings.rootView()->select(SettingsSection::about);
        auto* updates = settings.rootView()->pane()->findChild<QLabel*>(QStringLiteral("updates"));
        if (note.isEmpty()) {
            EXPECT_EQ(updates, nullptr) << "a copy that updates itself has nothing to explain";
            continue;
        }
        ASSERT_NE(updates, nullptr);
        EXPECT_EQ(updates->text(), note);
    }
}

// In every section, each scroll area must use a SleekScrollBar no wider than its thickness. The
// shortcuts list overflows at the minimum size, so its bar hides at rest, shows on a value change,
// and hides again within three seconds.
TEST_F(SettingsWindow, EveryScrollAreaHasThinScrollBarsThatHideWhenIdle) {
    window().showWindow();
    for (const SettingsSection section : allSettingsSections) {
        window().rootView()->select(section);
        const auto areas = window().window()->findChildren<QAbstractScrollArea*>();
        ASSERT_FALSE(areas.isEmpty());
        for (QAbstractScrollArea* area : areas) {
            auto* bar = qobject_cast<SleekScrollBar*>(area->verticalScrollBar());
            ASSERT_NE(bar, nullptr) << area->metaObject()->className();
            EXPECT_LE(bar->sizeHint().width(), SleekScrollBar::thickness);
        }
    }
    // The reference list scrolls at the minimum size: its bar shows, then hides.
    window().rootView()->select(SettingsSection::shortcuts);
    QApplication::processEvents();
    SleekScrollBar* bar = nullptr;
    // Keeps the bar of the last scroll area found in the pane.
    for (auto* area : window().rootView()->pane()->findChildren<QAbstractScrollArea*>())
        bar = qobject_cast<SleekScrollBar*>(area->verticalScrollBar());
    ASSERT_NE(bar, nullptr);
    // A positive maximum means the content overflows, which the show-and-hide check needs.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_FALSE(bar->isShowing());
    bar->setValue(bar->maximum() / 2);
    EXPECT_TRUE(bar->isShowing());
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isShowing(), 3000);
}

// Each section is checked for clipped text, then saved as settings-<raw>.png and
// settings-<raw>@2x.png in the test output folder.
TEST_F(SettingsWindow, PanePicturesAtPixelRatioOneAndTwoWithEveryTextUnclipped) {
    window().showWindow();
    QWidget* w = window().window();
    for (const SettingsSection section : allSettingsSections) {
        SCOPED_TRACE(rawValue(section).toStdString());
        window().rootView()->select(section);
        QApplication::processEvents();
        expectTextsUnclipped(w);
        savePicture(w, QStringLiteral("settings-%1.png").arg(rawValue(section)), 1.0);
        savePicture(w, QStringLiteral("settings-%1@2x.png").arg(rawValue(section)), 2.0);
    }
}
