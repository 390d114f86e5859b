/*
 * Builds the General, Shortcuts, Permissions and About panes of the settings window. Each
 * constructor lays out rounded sections with the form helpers on a page, then wraps that page in a
 * frameless scroll area that fills the pane. General ties each switch to a getter and setter pair
 * and shows whatever the getter reports after a write. Permissions reads both permissions from
 * PermissionActions on construction, when shown and on every timer tick while shown, and offers a
 * delayed restart the first time it sees Screen Recording turn granted on a platform where the
 * grant does not take effect at once. About shows the bundled icon, or a painted tile when there
 * is none.
 */
#include "settings/SettingsPanes.h"

#include "desktop/LoginItem.h"
#include "permissions/PermissionActions.h"
#include "platform/Permissions.h"
#include "settings/AboutInfo.h"
#include "settings/SettingsForm.h"
#include "shared/Preferences.h"
#include "shortcut/ShortcutRecorder.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstdio>

namespace markora {

using icons::Symbol;

namespace {

// The page is resized to the viewport's width and the horizontal bar is always off, so wide
// content has to wrap or shrink instead of scrolling sideways.
QScrollArea* scrolling(QWidget* page) {
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(page);
    return area;
}

// The pane gets a margin-free layout whose only item is the scroll area, so the scrolling page
// fills the whole pane and the layout takes ownership of it.
void fillWithScrollingPage(QWidget* pane, QWidget* page) {
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrolling(page));
}

// The label of an action button: its title, then a symbol at the far end.
QPushButton* linkButton(const QString& title, Symbol symbol) {
    // The title and symbol are child widgets in a layout inside a flat button, not the button's
    // own text, so the symbol can sit at the far end. Both children ignore the mouse so clicks
    // reach the button, and the accessible name stands in for the button's empty text.
    auto* button = new QPushButton;
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(title);
    auto* line = new QHBoxLayout(button);
    line->setContentsMargins(0, 6, 0, 6);
    auto* label = new QLabel(title);
    // setLinkTitle finds the label by this object name, so renaming it here breaks later title
    // updates.
    label->setObjectName(QStringLiteral("linkTitle"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(label);
    line->addStretch(1);
    auto* icon = new form::SymbolView(symbol);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(icon);
    // The extra 12 is the line layout's 6-point top and bottom margins, so the label fits inside
    // the flat button; e.g. a 16-point label gives a minimum height of 28.
    button->setMinimumHeight(label->sizeHint().height() + 12);
    return button;
}

// Works only on buttons made by linkButton; on any other button no linkTitle label is found and
// only the accessible name changes.
void setLinkTitle(QAbstractButton* button, const QString& title) {
    if (auto* label = button->findChild<QLabel*>(QStringLiteral("linkTitle")))
        label->setText(title);
    button->setAccessibleName(title);
}

} // namespace

// --- General -------------------------------------------------------------------------------

std::vector<SwitchBinding> generalSwitches(Preferences& preferences) {
    // Makes one SwitchBinding whose getter reads `key` with `defaultValue` and whose setter writes
    // it. Both closures keep `preferences` by reference, so the Preferences object must outlive
    // the returned bindings and any pane that holds them.
    const auto bound = [&preferences](QLatin1StringView key, bool defaultValue, QString title,
                                      QString description) {
        return SwitchBinding{
            std::move(title), std::move(description),
            [&preferences, key, defaultValue] { return preferences.boolValue(key, defaultValue); },
            [&preferences, key](bool on) { preferences.setBool(key, on); }};
    };
    // The order of this list is the order of the rows in the General pane.
    return {
        bound(prefkeys::autoStartAnnotating, true, QStringLiteral("Start annotating on launch"),
              QStringLiteral("When Screen Recording permission is granted, the overlay starts as "
                             "soon as Markora launches.")),
        bound(prefkeys::spacebarPanEnabled, true,
              QStringLiteral("Hold Space to pass through clicks"),
              QStringLiteral("While annotating, hold the spacebar to temporarily disable the "
                             "overlay so you can scroll or click apps underneath. Release to "
                             "resume drawing.")),
        bound(prefkeys::showInDock, true, QStringLiteral("Show in the task bar"),
              QStringLiteral("Turn off to run from the tray only. Markora stays reachable from "
                             "the tray icon.")),
        bound(prefkeys::smoothStrokes, false, QStringLiteral("Smooth strokes"),
              QStringLiteral("Pen and highlighter strokes are drawn as smooth curves through "
                             "the pointer's path, for a steadier line.")),
    };
}

// Each copy of the binding shares ownership of the item, so the login item stays alive for as long
// as the pane holds the binding.
SwitchBinding loginItemSwitch(std::shared_ptr<LoginItem> item) {
    return SwitchBinding{
        QStringLiteral("Start Markora at login"),
        QStringLiteral("Markora starts when you log in, ready in the tray."),
        [item] { return item->isEnabled(); },
        [item](bool on) {
            QString error;
            // A failed change is only reported on stderr. The pane's toggle handler then reads
            // isEnabled again and puts the switch back to the real state.
            if (!item->setEnabled(on, &error))
                std::fprintf(stderr, "markora: cannot change the start at login: %s\n",
                             qPrintable(error));
        }};
}

// Adds one ToggleSwitch per binding, in order, to a single section. m_switchViews[i] always pairs
// with m_bindings[i], and refresh relies on that pairing.
GeneralPane::GeneralPane(std::vector<SwitchBinding> switches, QWidget* parent)
    : QWidget(parent)
    , m_bindings(std::move(switches)) {
    QVBoxLayout* column = nullptr;
    QWidget* page = form::formPage(&column);
    form::Section* section = form::addSection(column);
    // The handler captures the index rather than a reference to the binding, and looks up
    // m_bindings[i] each time it runs.
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        auto* toggle = new form::ToggleSwitch;
        toggle->setAccessibleName(m_bindings[i].title);
        // The initial state is set before the connection is made, so building the pane never
        // writes a value.
        toggle->setChecked(m_bindings[i].value());
        connect(toggle, &QAbstractButton::toggled, this, [this, i, toggle](bool on) {
            // Skips the write when the stored value already matches. This also turns the toggled
            // signal caused by refresh's setChecked into a no-op.
            if (m_bindings[i].value() != on)
                m_bindings[i].setValue(on);
            // A change that could not be made shows as not made.
            const QSignalBlocker quiet(toggle);
            // After a write the switch shows what the getter reports, not what was clicked. The
            // blocker keeps this reset from re-entering the handler.
            toggle->setChecked(m_bindings[i].value());
        });
        m_switchViews.push_back(toggle);
        section->addRow(form::labelledRow(m_bindings[i].title, m_bindings[i].description, toggle));
    }
    // The stretch below the section keeps it at the top of a tall window.
    column->addStretch(1);
    fillWithScrollingPage(this, page);
}

// Reads every binding again and touches only the switches that differ. Each setChecked here emits
// toggled, which the handler answers without writing because the value already matches.
void GeneralPane::refresh() {
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        const bool on = m_bindings[i].value();
        if (m_switchViews[i]->isChecked() != on)
            m_switchViews[i]->setChecked(on);
    }
}

// --- Shortcuts -----------------------------------------------------------------------------

const std::vector<ShortcutGroup>& shortcutReference() {
    // The list is built once, on the first call, as a function-local static and returned by
    // reference on every call. The group order and row order are the display order in
    // ShortcutsPane.
    static const std::vector<ShortcutGroup> groups{
        {QStringLiteral("Tools"),
         {{Symbol::cursorArrow, QStringLiteral("Cursor"), QStringLiteral("V  ·  Esc")},
          {Symbol::pencilTip, QStringLiteral("Pen"), QStringLiteral("P")},
          {Symbol::highlighter, QStringLiteral("Highlighter"), QStringLiteral("H")},
          {Symbol::arrowUpRight, QStringLiteral("Arrow"), QStringLiteral("A")},
          {Symbol::lineDiagonal, QStringLiteral("Line"), QStringLiteral("L")},
          {Symbol::rectangle, QStringLiteral("Rectangle"), QStringLiteral("R")},
          {Symbol::circle, QStringLiteral("Ellipse"), QStringLiteral("O")},
          {Symbol::textFormat, QStringLiteral("Text"), QStringLiteral("T")},
          {Symbol::eraser, QStringLiteral("Eraser"), QStringLiteral("E")},
          {Symbol::laserPointer, QStringLiteral("Laser pointer"), QStringLiteral("K")},
          {Symbol::numberedStep, QStringLiteral("Numbered steps"), QStringLiteral("N")}}},
        {QStringLiteral("View"),
         {{Symbol::sidebarLeft, QStringLiteral("Collapse / expand toolbar"),
           QStringLiteral("Tab")},
          {Symbol::handRaised, QStringLiteral("Pan / pass-through"),
           QStringLiteral("Hold Space")}}},
        {QStringLiteral("Edit"),
         {{Symbol::undo, QStringLiteral("Undo"), QStringLiteral("Ctrl + Z")},
          {Symbol::redo, QStringLiteral("Redo"), QStringLiteral("Shift + Ctrl + Z")},
          {Symbol::trash, QStringLiteral("Clear all annotations"),
           QStringLiteral("Delete  ·  Backspace")}}},
        {QStringLiteral("Capture"),
         {{Symbol::docOnDoc, QStringLiteral("Copy to clipboard"), QStringLiteral("Ctrl + C")},
          {Symbol::squareArrowDown, QStringLiteral("Save as…"), QStringLiteral("Ctrl + S")}}},
    };
    return groups;
}

// Stacks two parts in a margin-free column: a fixed page with the Global section, and below it a
// scrolling page with the reference groups, followed by 12 points of spacing.
ShortcutsPane::ShortcutsPane(ShortcutRecorderTarget& target, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Pinned: the one global shortcut.
    QVBoxLayout* pinnedColumn = nullptr;
    QWidget* pinned = form::formPage(&pinnedColumn);
    pinned->setObjectName(QStringLiteral("pinnedShortcut"));
    form::Section* global = form::addSection(
        pinnedColumn, QStringLiteral("Global"),
        QStringLiteral("All other shortcuts below fire only while the overlay is active and "
                       "never reach other applications."));
    // Where the desktop binds global keys itself, recording one here would do nothing.
    if (const QString advice = target.desktopBindingAdvice(); !advice.isEmpty()) {
        // On this branch only m_bindingAdvice is set and m_recorder stays null; the else branch
        // does the opposite, so exactly one of the two is non-null.
        m_bindingAdvice = form::secondaryLabel(advice, 1.0);
        m_bindingAdvice->setObjectName(QStringLiteral("desktopBindingAdvice"));
        m_bindingAdvice->setWordWrap(true);
        m_bindingAdvice->setTextInteractionFlags(Qt::TextSelectableByMouse);
        global->addRow(form::labelledRow(QStringLiteral("Toggle annotating"), {}, m_bindingAdvice));
    } else {
        m_recorder = new ShortcutRecorder(target);
        global->addRow(form::labelledRow(QStringLiteral("Toggle annotating"),
                                         QStringLiteral("Works anywhere on the desktop. Click the "
                                                        "field to record a new shortcut, or "
                                                        "clear it to disable."),
                                         m_recorder));
    }
    // A Maximum vertical policy keeps the pinned page from growing past its size hint, so all
    // extra height goes to the scrolling part, which is added with stretch 1.
    pinned->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(pinned);

    // Scrolling: the keys of the overlay, for reference.
    QVBoxLayout* column = nullptr;
    QWidget* page = form::formPage(&column);
    // Replaces the margins formPage set. The small top margin of 4 keeps the reference list close
    // under the pinned section.
    column->setContentsMargins(20, 4, 20, 28);
    // The key texts use the system fixed-width font at 92% of this pane's point size, so their
    // letters line up from row to row.
    QFont keysFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    keysFont.setPointSizeF(font().pointSizeF() * 0.92);
    for (const ShortcutGroup& group : shortcutReference()) {
        form::Section* section = form::addSection(column, group.title);
        for (const ShortcutRow& row : group.rows) {
            QLabel* keys = form::secondaryLabel(row.keys, 1.0);
            keys->setObjectName(QStringLiteral("shortcutKeys"));
            keys->setFont(keysFont);
            section->addRow(form::labelledRow(row.label, {}, keys, row.symbol));
        }
    }
    column->addStretch(1);
    layout->addWidget(scrolling(page), 1);
    layout->addSpacing(12);
}

// --- Permissions ---------------------------------------------------------------------------

StatusPill::StatusPill(QWidget* parent)
    : QWidget(parent)
    , m_label(form::secondaryLabel({}, 0.92, this)) {
    // The label is pushed 14 points to the right; paintEvent draws the 8-point dot in that gap,
    // leaving 6 points before the text.
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(14, 0, 0, 0); // room for the dot
    line->setSpacing(6);
    line->addWidget(m_label);
    // Until a caller sets a state, the pill reads "Not granted" with the orange dot.
    setGranted(false);
}

void StatusPill::setGranted(bool granted) {
    setState(granted ? PermissionState::granted : PermissionState::missing);
}

void StatusPill::setState(PermissionState state) {
    // The dot's colour follows leavesNothingToDo. The text comes from the state itself: granted
    // and notNeeded have their own words, and every other state reads "Not granted".
    m_granted = leavesNothingToDo(state);
    m_label->setText(state == PermissionState::granted     ? QStringLiteral("Granted")
                     : state == PermissionState::notNeeded ? QStringLiteral("Not needed")
                                                           : QStringLiteral("Not granted"));
    // The label repaints itself on setText; this repaints the dot, whose colour may have changed.
    update();
}

QString StatusPill::text() const {
    return m_label->text();
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_granted ? QColor(52, 199, 89) : QColor(255, 149, 0));
    // The dot is centred vertically: its top is half the height minus 4. For a height of 20 the
    // dot spans 6 to 14, at x 0 to 8.
    painter.drawEllipse(QRectF(0, height() / 2.0 - 4.0, 8, 8));
}

PermissionsPane::PermissionsPane(PermissionActions& actions, std::function<void()> restart,
                                 QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_restart(std::move(restart)) {
    // Both flags are read before the first refresh so it has the real previous Screen Recording
    // state. If the flag kept its false default, a grant already present at construction would
    // look like a new grant and trigger the restart alert.
    m_hasScreenRecording = m_actions.permissions().hasScreenRecording();
    m_hasAccessibility = m_actions.permissions().hasAccessibility();

    QVBoxLayout* column = nullptr;
    QWidget* page = form::formPage(&column);
    form::Section* status = form::addSection(column, QStringLiteral("Status"));
    m_accessibilityPill = new StatusPill;
    // A desktop without the permission says why it needs none.
    const QString accessibilityNotNeeded =
        m_actions.permissions().accessibilityNotNeededReason();
    status->addRow(form::labelledRow(
        QStringLiteral("Accessibility"),
        accessibilityNotNeeded.isEmpty()
            ? QStringLiteral("Required to forward drags and scrolls to the app underneath while "
                             "you hold Space. Drawing still works without it.")
            : accessibilityNotNeeded,
        m_accessibilityPill, Symbol::accessibility));
    m_screenRecordingPill = new StatusPill;
    status->addRow(form::labelledRow(
        QStringLiteral("Screen Recording"),
        QStringLiteral("Required to capture screenshots that include your annotations. Drawing "
                       "still works without it."),
        m_screenRecordingPill, Symbol::video));

    form::Section* buttons = form::addSection(column, QStringLiteral("Actions"));
    // The title starts empty; refresh fills it in from the current permission state.
    m_accessibilityButton = linkButton({}, Symbol::arrowUpForwardApp);
    connect(m_accessibilityButton, &QAbstractButton::clicked, this,
            [this] { m_actions.openAccessibilitySettings(); });
    // Nothing to open where there is nothing to grant.
    if (accessibilityNotNeeded.isEmpty()) {
        buttons->addRow(m_accessibilityButton);
    } else {
        // When no grant is needed, the button is never placed in a section. It is parented to the
        // pane so it is still owned and destroyed, and hidden so it does not appear in the pane's
        // corner. refresh still retitles it.
        m_accessibilityButton->setParent(this);
        m_accessibilityButton->hide();
    }
    m_screenRecordingButton = linkButton({}, Symbol::arrowUpForwardApp);
    connect(m_screenRecordingButton, &QAbstractButton::clicked, this,
            [this] { m_actions.requestThenOpenScreenRecordingSettings(); });
    buttons->addRow(m_screenRecordingButton);
    column->addStretch(1);
    fillWithScrollingPage(this, page);

    // The timer is not started here. showEvent starts it and hideEvent stops it, so polling runs
    // only while the pane is visible.
    m_poll.setInterval(pollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, [this] { refresh(); });
    // The first refresh sets both pills and both button titles before the pane is ever shown.
    refresh();
}

PermissionsPane::~PermissionsPane() {
    // The alert is parented to the active window, not to this pane, so it can outlive the pane. It
    // is deleted later if still open. Its restart handler holds its own copy of m_restart and
    // never touches the pane.
    if (m_alert)
        m_alert->deleteLater();
}

void PermissionsPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Refreshes at once, so a returning user does not see state up to a poll interval old, then
    // resumes polling.
    refresh();
    m_poll.start();
}

void PermissionsPane::hideEvent(QHideEvent* event) {
    m_poll.stop();
    QWidget::hideEvent(event);
}

void PermissionsPane::refresh() {
    // The restart offer needs every one of these conditions: Screen Recording changed from not
    // granted to granted between two reads, no earlier offer from this pane, and a platform where
    // the grant does not take effect at once. Example: one tick reads false, the user grants, the
    // next tick reads true, and the alert opens 1500 ms later.
    const bool hadScreenRecording = m_hasScreenRecording;
    m_hasScreenRecording = m_actions.permissions().hasScreenRecording();
    m_hasAccessibility = m_actions.permissions().hasAccessibility();
    // The Accessibility pill gets a three-way state built from the flag and the not-needed reason.
    // The Screen Recording pill only ever shows granted or missing.
    m_accessibilityPill->setState(permissionState(
        m_hasAccessibility, m_actions.permissions().accessibilityNotNeededReason()));
    m_screenRecordingPill->setGranted(m_hasScreenRecording);
    setLinkTitle(m_accessibilityButton, m_hasAccessibility
                                            ? QStringLiteral("Open Accessibility Settings…")
                                            : QStringLiteral("Grant Accessibility Permission…"));
    setLinkTitle(m_screenRecordingButton,
                 m_hasScreenRecording ? QStringLiteral("Open Screen Recording Settings…")
                                      : QStringLiteral("Request Screen Recording Permission…"));
    if (!m_promptedRestart && !hadScreenRecording && m_hasScreenRecording &&
        !m_actions.permissions().screenRecordingTakesEffectAtOnce()) {
        // The flag is set when the alert is scheduled, not when it opens, so later ticks within
        // the delay do not schedule a second alert.
        m_promptedRestart = true;
        // The timer uses the pane as its context, and the guarded pointer is checked again before
        // the alert is shown.
        QPointer<PermissionsPane> self(this);
        QTimer::singleShot(restartAlertDelayMilliseconds, this, [self] {
            if (self)
                self->showRestartAlert();
        });
    }
}

QString PermissionsPane::restartAlertText() {
    return QStringLiteral("Restart to enable Screen Recording");
}

QString PermissionsPane::restartAlertInformativeText() {
    return QStringLiteral("Markora needs to restart to use the Screen Recording permission you "
                          "just granted. (A running Markora keeps the screen access it started "
                          "with until it relaunches.)");
}

void PermissionsPane::showRestartAlert() {
    QWidget* key = QApplication::activeWindow();
    auto* alert = new QMessageBox(key);
    // The dialog deletes itself when it closes, which also clears the guarded m_alert.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Information);
    alert->setText(restartAlertText());
    alert->setInformativeText(restartAlertInformativeText());
    QPushButton* restartButton =
        alert->addButton(QStringLiteral("Restart Now"), QMessageBox::AcceptRole);
    alert->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    alert->setDefaultButton(restartButton);
    // A sheet on the key window, or application-modal without one.
    alert->setWindowModality(key ? Qt::WindowModal : Qt::ApplicationModal);
    // The restart function is copied into the handler, so clicking "Restart Now" works even after
    // this pane has been deleted. Only the accept-role button calls it, and only when it is
    // non-empty.
    const auto restart = m_restart;
    connect(alert, &QMessageBox::buttonClicked, alert, [alert, restart](QAbstractButton* button) {
        if (alert->buttonRole(button) == QMessageBox::AcceptRole && restart)
            restart();
    });
    m_alert = alert;
    // open() returns at once instead of running a nested event loop, so polling keeps running
    // while the alert is up.
    alert->open();
}

// --- About ---------------------------------------------------------------------------------

QPixmap AboutPane::iconPixmap(int size, qreal devicePixelRatio, bool useFallback) {
    // Uses the bundled SVG at size by size for the given ratio. `useFallback`, a null icon or a
    // null pixmap all lead to the painted tile below.
    const QIcon icon(QStringLiteral(":/markora/icons/markora.svg"));
    if (!useFallback && !icon.isNull()) {
        QPixmap pixmap = icon.pixmap(QSize(size, size), devicePixelRatio);
        if (!pixmap.isNull())
            return pixmap;
    }
    // The fallback: a tile in the accent colour with a white pencil.
    QPixmap tile(QSize(size, size) * devicePixelRatio);
    tile.setDevicePixelRatio(devicePixelRatio);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = QApplication::palette().color(QPalette::Highlight);
    QLinearGradient gradient(0, 0, 0, size);
    gradient.setColorAt(0, accent.lighter(125));
    gradient.setColorAt(1, accent.darker(115));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    // Radii and glyph scale with the side. At 64 the corners are 14 and the pencil is 28 wide,
    // inset 18 on each side.
    painter.drawRoundedRect(QRectF(0, 0, size, size), size * 14.0 / 64.0, size * 14.0 / 64.0);
    const qreal glyph = size * 28.0 / 64.0;
    icons::paint(painter, Symbol::pencilTip,
                 QRectF((size - glyph) / 2.0, (size - glyph) / 2.0, glyph, glyph), Qt::white);
    return tile;
}

AboutPane::AboutPane(const QString& updatesNote, QWidget* parent)
    : QWidget(parent) {
    QVBoxLayout* column = nullptr;
    QWidget* page = form::formPage(&column);

    auto* identity = new QWidget;
    auto* line = new QHBoxLayout(identity);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(16);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("appIcon"));
    icon->setFixedSize(64, 64);
    // Drawn for high-density displays too; a label shows it at 64 points.
    icon->setPixmap(iconPixmap(64, std::max<qreal>(2.0, devicePixelRatioF())));
    line->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* name = new QLabel(about::appName());
    name->setObjectName(QStringLiteral("appName"));
    QFont title = name->font();
    title.setPointSizeF(title.pointSizeF() * 1.35);
    title.setWeight(QFont::DemiBold);
    name->setFont(title);
    texts->addWidget(name);
    QLabel* version = form::secondaryLabel(about::versionString());
    version->setObjectName(QStringLiteral("versionString"));
    texts->addWidget(version);
    QLabel* tagline = form::secondaryLabel(QStringLiteral("Screen annotation for Linux."));
    tagline->setContentsMargins(0, 2, 0, 0);
    texts->addWidget(tagline);
    line->addLayout(texts);
    line->addStretch(1);
    form::addSection(column)->addRow(identity);

    form::Section* details = form::addSection(column);
    QLabel* compatibility = form::secondaryLabel(about::compatibilityString(), 1.0);
    compatibility->setObjectName(QStringLiteral("compatibility"));
    details->addRow(form::labelledRow(QStringLiteral("Compatibility"), {}, compatibility,
                                      Symbol::laptop));
    // The URL and its link text are both HTML-escaped before going into the rich text, so
    // characters such as & or quotes cannot break the anchor markup.
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(about::website().toHtmlEscaped(),
                                     about::linkText(about::website()).toHtmlEscaped()));
    link->setObjectName(QStringLiteral("website"));
    link->setTextFormat(Qt::RichText);
    // Clicking the link hands the URL to the desktop's default handler instead of emitting
    // linkActivated.
    link->setOpenExternalLinks(true);
    details->addRow(form::labelledRow(QStringLiteral("Website"), {}, link, Symbol::globe));
    // The Updates row exists only when the caller passes a non-empty note.
    if (!updatesNote.isEmpty()) {
        QLabel* updates = form::secondaryLabel(updatesNote, 1.0);
        updates->setObjectName(QStringLiteral("updates"));
        updates->setWordWrap(true);
        details->addRow(
            form::labelledRow(QStringLiteral("Updates"), {}, updates, Symbol::squareArrowDown));
    }
    column->addStretch(1);
    fillWithScrollingPage(this, page);
}

} // namespace markora
