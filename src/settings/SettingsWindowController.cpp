/*
 * Builds the settings window: a sidebar with a painted tile for every section, and a detail area
 * with the chosen section's title and a pane rebuilt from scratch on each selection.
 * SettingsWindowController owns the top-level Window. Closing only hides it, and every move or
 * resize restarts a 250 ms single-shot timer whose timeout saves the frame to preferences. Closing
 * and destruction write any pending save first. A saved frame is restored at construction; without
 * one, the window is centred on the primary screen the first time it is shown.
 */
#include "settings/SettingsWindowController.h"

#include "settings/SettingsPanes.h"
#include "settings/SleekScrollBar.h"
#include "shared/Preferences.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

namespace markora {

QPixmap sidebarIcon(SettingsSection section, qreal devicePixelRatio) {
    constexpr int side = 22;
    // The tile is 24 points square: a 22-point box with a point of room on each side for the
    // shadow. The symbol is inset 5, leaving it a 12-point square.
    QPixmap tile(QSize(side + 2, side + 2) * devicePixelRatio);
    tile.setDevicePixelRatio(devicePixelRatio);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1, 0.5, side, side);
    // A faint shadow half a point below.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 20));
    painter.drawRoundedRect(box.translated(0, 0.5), 6, 6);
    const QColor base = tint(section);
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0, base.lighter(118));
    gradient.setColorAt(1, base.darker(108));
    painter.setBrush(gradient);
    painter.drawRoundedRect(box, 6, 6);
    icons::paint(painter, symbol(section), box.adjusted(5, 5, -5, -5), Qt::white);
    return tile;
}

namespace {

QIcon sidebarIconSet(SettingsSection section) {
    // The tile keeps its colours when selected, instead of the style's selection tint.
    QIcon icon;
    // Pixmaps for ratios 1 and 2 let QIcon choose the sharper one on high-density screens.
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(sidebarIcon(section, ratio), QIcon::Normal);
        icon.addPixmap(sidebarIcon(section, ratio), QIcon::Selected);
    }
    return icon;
}

} // namespace

SettingsRootView::SettingsRootView(SettingsContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    // The sidebar's 215 and the detail's 500 make up the whole minimum width.
    m_splitter->setHandleWidth(0);
    layout->addWidget(m_splitter);

    m_sidebar = new QListWidget;
    m_sidebar->setObjectName(QStringLiteral("settingsSidebar"));
    m_sidebar->setIconSize(QSize(24, 24));
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sidebar->setSpacing(1);
    m_sidebar->setMinimumWidth(sidebarMinimumWidth);
    m_sidebar->setMaximumWidth(sidebarMaximumWidth);
    for (const SettingsSection section : allSettingsSections) {
        auto* item = new QListWidgetItem(sidebarIconSet(section), title(section), m_sidebar);
        item->setData(Qt::UserRole, rawValue(section));
        item->setSizeHint(QSize(sidebarMinimumWidth - 16, 30));
    }
    m_splitter->addWidget(m_sidebar);

    m_detail = new QWidget;
    m_detail->setMinimumWidth(detailMinimumWidth);
    auto* detailLayout = new QVBoxLayout(m_detail);
    detailLayout->setContentsMargins(0, 10, 0, 0);
    detailLayout->setSpacing(4);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("paneTitle"));
    QFont heading = m_title->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.25);
    heading.setBold(true);
    m_title->setFont(heading);
    m_title->setContentsMargins(24, 0, 0, 0);
    detailLayout->addWidget(m_title);
    m_splitter->addWidget(m_detail);
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, false);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // Starts the sidebar at its minimum width and gives the detail area 500; stretch factors 0 and
    // 1 send later width changes to the detail area only.
    m_splitter->setSizes({sidebarMinimumWidth, 500});

    connect(m_sidebar, &QListWidget::currentRowChanged, this, [this](int row) {
        // A cleared selection reports row -1, which is ignored and leaves the current pane in
        // place.
        if (row >= 0 && row < int(allSettingsSections.size()))
            select(allSettingsSections[std::size_t(row)]);
    });
    m_sidebar->setCurrentRow(0); // builds the General pane
    // Builds a pane if setting row 0 did not do so.
    if (!m_pane)
        buildPane();
}

void SettingsRootView::select(SettingsSection section) {
    // Example with a different section: setCurrentRow emits a row change, the nested select finds
    // the row already current, stores the section and builds the pane. The outer call then sees
    // the same section with a pane and returns at 928, so the pane is built once.
    const int row = int(std::find(allSettingsSections.begin(), allSettingsSections.end(), section) -
                        allSettingsSections.begin());
    if (m_sidebar->currentRow() != row)
        m_sidebar->setCurrentRow(row); // comes back here
    if (section == m_selection && m_pane)
        return;
    m_selection = section;
    buildPane();
}

void SettingsRootView::buildPane() {
    // The old pane is deleted at once, not later, so its poll timer and preference connection stop
    // before the new pane is added.
    if (m_pane)
        delete m_pane;
    m_title->setText(title(m_selection));
    QWidget* pane = nullptr;
    switch (m_selection) {
    case SettingsSection::general: {
        auto switches = generalSwitches(m_context.preferences);
        switches.push_back(loginItemSwitch(m_context.loginItem));
        auto* general = new GeneralPane(std::move(switches));
        // The pane is the connection's context, so deleting the pane also removes the connection.
        connect(&m_context.preferences, &Preferences::valueChanged, general,
                [general] { general->refresh(); });
        pane = general;
        break;
    }
    case SettingsSection::shortcuts:
        pane = new ShortcutsPane(m_context.shortcut);
        break;
    case SettingsSection::permissions:
        pane = new PermissionsPane(m_context.permissions, m_context.restart);
        break;
    case SettingsSection::about:
        pane = new AboutPane(m_context.updatesNote);
        break;
    }
    // E.g. "pane-permissions" for the Permissions section.
    pane->setObjectName(QStringLiteral("pane-") + rawValue(m_selection));
    m_detail->layout()->addWidget(pane);
    m_pane = pane;
    // Shown now rather than at the next layout pass, so that a pane's poll starts with it.
    if (m_detail->isVisible())
        pane->show();
    installSleekScrollBars(this);
}

// The window: closing hides it; moving or resizing it saves its frame.
class SettingsWindowController::Window : public QWidget {
public:
    explicit Window(SettingsWindowController& owner)
        : m_owner(owner) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        // Ignoring the close keeps the window and its panes alive. Any pending frame save is
        // written before the timer stops, then the window only hides.
        event->ignore();
        if (m_owner.m_saveFrame.isActive())
            m_owner.saveFrame();
        m_owner.m_saveFrame.stop();
        hide();
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        // Each move or resize restarts the timer, so a drag saves once, 250 ms after it stops.
        m_owner.m_saveFrame.start();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        m_owner.m_saveFrame.start();
    }

private:
    SettingsWindowController& m_owner;
};

SettingsWindowController::SettingsWindowController(SettingsContext context, QObject* parent)
    : QObject(parent)
    , m_preferences(context.preferences)
    , m_window(std::make_unique<Window>(*this)) {
    m_preferences.watchFile();
    m_saveFrame.setSingleShot(true);
    m_saveFrame.setInterval(250);
    connect(&m_saveFrame, &QTimer::timeout, this, [this] { saveFrame(); });

    // Window lists show an empty title as a blank entry, so the window is named.
    m_window->setWindowTitle(QStringLiteral("Markora Settings"));
    m_window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                             Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint);
    m_window->setMinimumSize(initialWidth, initialHeight);
    m_window->resize(initialWidth, initialHeight);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_root = new SettingsRootView(std::move(context));
    layout->addWidget(m_root);

    const QByteArray saved = m_preferences.value(QLatin1StringView(frameKey.toLatin1())).toByteArray();
    // A frame counts as present only when the bytes exist and restoreGeometry accepts them;
    // otherwise showWindow centres the window.
    m_hasFrame = !saved.isEmpty() && m_window->restoreGeometry(saved);
    m_saveFrame.stop(); // the restore itself is no change
}

QWidget* SettingsWindowController::window() const {
    return m_window.get();
}

SettingsWindowController::~SettingsWindowController() {
    // Writes a frame still waiting on the timer, so a move made just before quitting is not lost.
    if (m_saveFrame.isActive())
        saveFrame();
    m_saveFrame.stop();
}

void SettingsWindowController::showWindow() {
    // Centring happens only once. m_hasFrame is set even when there is no primary screen, so later
    // shows keep the window where the user left it.
    if (!m_hasFrame) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(0, 0), m_window->size());
            frame.moveCenter(screen->availableGeometry().center());
            m_window->move(frame.topLeft());
        }
        m_hasFrame = true;
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SettingsWindowController::saveFrame() {
    // Nothing is written while the window is hidden, so a hidden window's geometry never replaces
    // the saved frame.
    if (!m_window->isVisible())
        return;
    const QByteArray key = frameKey.toLatin1();
    m_preferences.setValue(QLatin1StringView(key), m_window->saveGeometry());
}

} // namespace markora
