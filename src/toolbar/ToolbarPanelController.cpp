/*
 * Builds the floating toolbar window and keeps it in step with the tool controller. `build`
 * creates every widget, lays them in one row inside the HUD background, records the expanded width
 * from that row and wires each click to a member action. Tool-change notifications reach
 * `refreshSelection`, which moves the selected pill, refreshes the collapsed indicator and decides
 * whether the arrow variant panel shows. Collapsing hides the collapsible views, shows the
 * indicator and animates the panel's geometry to `collapsedWidth`, and the variant panel is
 * checked again when that animation ends. Commands other than tool, colour and width leave through
 * the `on…` callbacks, each skipped while unset.
 */
#include "toolbar/ToolbarPanelController.h"

#include "model/ToolController.h"
#include "panels/HudBackgroundView.h"
#include "panels/NonKeyToolbarPanel.h"
#include "shared/NotificationNames.h"
#include "toolbar/ArrowVariantPanel.h"
#include "toolbar/ColorPaletteView.h"
#include "toolbar/DragHandleView.h"
#include "toolbar/StrokeSizePaletteView.h"
#include "toolbar/ToolSymbols.h"
#include "toolbar/ToolbarIconButton.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>

namespace markora {

namespace {

// A thin vertical rule between the palettes and the tools.
class ToolbarSeparator : public QWidget {
public:
    explicit ToolbarSeparator(QWidget* parent = nullptr)
        : QWidget(parent) {
        // A fixed size keeps the row layout from stretching the rule.
        setFixedSize(1, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // White at alpha 56 of 255, about 22 % opaque, so the rule stays faint.
        QPainter(this).fillRect(rect(), QColor(255, 255, 255, 56));
    }
};

// The button has no parent yet; adding it to a layout whose widget exists reparents it there.
ToolbarIconButton* makeButton(icons::Symbol symbol, const QString& toolTip) {
    auto* button = new ToolbarIconButton(symbol);
    button->setToolTip(toolTip);
    return button;
}

} // namespace

ToolbarPanelController::ToolbarPanelController()
    : ToolbarPanelController(ToolController::shared(), NotificationCenter::defaultCenter()) {}

ToolbarPanelController::ToolbarPanelController(ToolController& tools, NotificationCenter& center)
    : m_tools(tools)
    , m_center(center)
    , m_variantPanel(std::make_unique<ArrowVariantPanel>(tools, center)) {
    // `build` runs only after `m_variantPanel` exists, because `refreshSelection` inside it
    // already presents or dismisses that panel.
    build();
}

ToolbarPanelController::~ToolbarPanelController() {
    // Observers, the animation's completion and `onMoved` all reach back into `this`. They are cut
    // here, before the members are torn down, because the panel itself is destroyed only after
    // this body returns.
    m_observers.clear();
    if (m_resizeAnimation)
        m_resizeAnimation->stop();
    // Without this, a move during the panel's teardown would call `toolbarDidMove` on a controller
    // that is going away.
    m_panel->onMoved = nullptr;
}

void ToolbarPanelController::build() {
    m_background = new HudBackgroundView(14.0);
    m_dragHandle = new DragHandleView;
    m_collapseBtn =
        makeButton(icons::Symbol::chevronLeft, QStringLiteral("Collapse toolbar (Tab)"));
    m_colorPalette = new ColorPaletteView(m_tools, m_center);
    m_strokeSizePalette = new StrokeSizePaletteView(m_tools, m_center);
    auto* separator = new ToolbarSeparator;
    auto* toolRow = new QWidget;
    auto* toolRowLayout = new QHBoxLayout(toolRow);
    toolRowLayout->setContentsMargins(0, 0, 0, 0);
    toolRowLayout->setSpacing(2);

    // Each tool gets one button, keyed by tool, so `refreshSelection` can go from tool to button
    // and `selectTool` from button to tool.
    for (const Tool tool : allTools) {
        auto* button = makeButton(symbolFor(tool), displayName(tool));
        m_toolButtons[tool] = button;
        toolRowLayout->addWidget(button);
    }

    m_undoBtn = makeButton(icons::Symbol::undo, QStringLiteral("Undo"));
    m_redoBtn = makeButton(icons::Symbol::redo, QStringLiteral("Redo"));
    m_clearBtn = makeButton(icons::Symbol::trash, QStringLiteral("Clear"));
    m_captureBtn = makeButton(icons::Symbol::camera, QStringLiteral("Capture"));
    m_whiteboardBtn = new ToolbarIconButton(
        [](QPainter& painter, const QRectF& box) { icons::paintWhiteboardGlyph(painter, box); },
        icons::whiteboardGlyphSize);
    m_whiteboardBtn->setToolTip(QStringLiteral("Toggle Whiteboard"));
    // Created with the current tool's symbol but hidden; it appears only while the toolbar is
    // collapsed.
    m_activeToolIndicator = makeButton(symbolFor(m_tools.tool()), QString());
    m_activeToolIndicator->hide();

    // The views that `setCollapsed` hides. The grip, collapse button and indicator stay out of
    // this list, so the collapsed stub can still be dragged and expanded.
    m_collapsibleViews = {m_colorPalette, m_strokeSizePalette, separator,    toolRow,   m_undoBtn,
                          m_redoBtn,      m_whiteboardBtn,     m_captureBtn, m_clearBtn};

    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(10, 6, 12, 6);
    rowLayout->setSpacing(10);
    // Grip, collapse button and indicator come first, at the left edge, which the collapse
    // animation keeps fixed.
    for (QWidget* view : {static_cast<QWidget*>(m_dragHandle), static_cast<QWidget*>(m_collapseBtn),
                          static_cast<QWidget*>(m_activeToolIndicator)})
        rowLayout->addWidget(view);
    for (QWidget* view : m_collapsibleViews)
        rowLayout->addWidget(view);

    m_panel = std::make_unique<NonKeyToolbarPanel>();
    m_panel->setWindowTitle(QStringLiteral("Markora Toolbar"));
    auto* panelLayout = new QHBoxLayout(m_panel.get());
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(m_background);
    m_background->setContent(row);
    // Measured once, with everything visible except the hidden indicator, which adds nothing to
    // the size hint. Expanding returns to this width.
    m_expandedWidth = row->sizeHint().width();
    m_panel->resize(m_expandedWidth, panelHeight);

    m_dragHandle->setPanelToDrag(m_panel.get());

    m_colorPalette->onPick = [this](const QColor& color) { m_tools.setColor(color); };
    m_strokeSizePalette->onPick = [this](qreal width) { m_tools.setLineWidth(width); };

    // Each lambda captures its own button by value, and `selectTool` maps it back to the tool.
    // Using the panel as the connection context ends the connection when the panel goes.
    for (const auto& [tool, button] : m_toolButtons)
        QObject::connect(button, &QAbstractButton::clicked, m_panel.get(),
                         [this, button = button] { selectTool(button); });
    // This local helper shadows `QObject::connect`. It ties a click to a member function pointer,
    // with the panel as context.
    const auto connect = [this](ToolbarIconButton* button,
                                void (ToolbarPanelController::*action)()) {
        QObject::connect(button, &QAbstractButton::clicked, m_panel.get(),
                         [this, action] { (this->*action)(); });
    };
    connect(m_undoBtn, &ToolbarPanelController::undoTapped);
    connect(m_redoBtn, &ToolbarPanelController::redoTapped);
    connect(m_clearBtn, &ToolbarPanelController::clearTapped);
    connect(m_captureBtn, &ToolbarPanelController::captureTapped);
    connect(m_whiteboardBtn, &ToolbarPanelController::whiteboardTapped);
    connect(m_collapseBtn, &ToolbarPanelController::toggleCollapseTapped);
    // The collapse button and the collapsed indicator both toggle, so the stub can be expanded
    // from either.
    connect(m_activeToolIndicator, &ToolbarPanelController::toggleCollapseTapped);

    m_observers.emplace_back(m_center, notifications::toolControllerDidChange, nullptr,
                             [this](const Notification&) { refreshSelection(); });
    m_panel->onMoved = [this] { toolbarDidMove(); };
    m_observers.emplace_back(m_center, notifications::toolbarToggleCollapse, nullptr,
                             [this](const Notification&) { toggleCollapseTapped(); });

    // Syncs the pills and the indicator before any notification arrives. Placement then uses the
    // width set above.
    refreshSelection();
    placeAtDefaultPosition();
}

void ToolbarPanelController::placeAtDefaultPosition() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect visible = screen->availableGeometry();
    // `QRect::center` takes right as left + width − 1, so a 1920-wide area starting at 0 gives
    // 959; the +1 restores 960. A 700-wide panel then lands at x = 610 and y = top + 8.
    m_panel->move(visible.center().x() + 1 - m_panel->width() / 2, visible.top() + topMargin);
}

void ToolbarPanelController::showPanel() {
    // The variant panel is updated after showing, because `updateVariantPanel` presents it only
    // while the toolbar is visible.
    m_panel->orderFrontRegardless();
    updateVariantPanel();
}

void ToolbarPanelController::hidePanel() {
    // The variant panel is dismissed first so it does not stay on screen without its toolbar.
    m_variantPanel->dismiss();
    m_panel->orderOut();
}

void ToolbarPanelController::suspend() {
    // The guard makes a repeated `suspend` a no-op, and it is the flag `resume` checks, so only a
    // toolbar that was suspended gets reopened.
    if (m_wasSuspended)
        return;
    m_wasSuspended = true;
    m_variantPanel->dismiss();
    m_panel->orderOut();
}

void ToolbarPanelController::resume() {
    if (!m_wasSuspended)
        return;
    m_wasSuspended = false;
    // The flag is cleared before `updateVariantPanel`, which refuses to present while suspended.
    m_panel->orderFrontRegardless();
    updateVariantPanel();
}

void ToolbarPanelController::setWhiteboardOpen(bool open) {
    // The whiteboard button reuses the selected-tool pill to show that a whiteboard is open.
    m_whiteboardBtn->setSelectedTool(open);
    m_whiteboardBtn->setToolTip(open ? QStringLiteral("Close Whiteboard")
                                     : QStringLiteral("Open Whiteboard"));
}

void ToolbarPanelController::refreshSelection() {
    const Tool current = m_tools.tool();
    // Every button is compared against the current tool, so the previously selected one loses its
    // pill in the same pass.
    for (const auto& [tool, button] : m_toolButtons)
        button->setSelectedTool(tool == current);
    updateActiveToolIndicator();
    updateVariantPanel();
}

void ToolbarPanelController::updateActiveToolIndicator() {
    const Tool current = m_tools.tool();
    // Refreshed even while hidden, so the indicator is already right when a collapse reveals it.
    m_activeToolIndicator->setSymbol(symbolFor(current));
    // Reads as "Expand toolbar (Tab) — <tool name> active".
    m_activeToolIndicator->setToolTip(QStringLiteral("Expand toolbar (Tab) \u2014 ") +
                                      displayName(current) + QStringLiteral(" active"));
}

std::optional<QPoint> ToolbarPanelController::arrowButtonAnchor() const {
    const auto found = m_toolButtons.find(Tool::arrow);
    // With no arrow button or no window to map into, callers get nothing and leave the variant
    // panel as it is.
    if (found == m_toolButtons.end() || !found->second->window())
        return std::nullopt;
    const ToolbarIconButton* button = found->second;
    // Only x is used: the global horizontal centre of the arrow button.
    const QPoint centre = button->mapToGlobal(QPoint(button->width() / 2, 0));
    // The panel is frameless: its own geometry is what the user sees. The frame geometry
    // adds the margins Qt reads from a window manager's frame, which can be stale for a
    // moment after the manager reparents the window, and put the variant panel in the wrong
    // place for good.
    const QRect visible = m_panel->geometry();
    // The y is the panel's bottom edge: a panel at y 33 and 48 high gives 81.
    return QPoint(centre.x(), visible.y() + visible.height());
}

void ToolbarPanelController::updateVariantPanel() {
    // All four conditions must hold. If any fails, the panel is dismissed. If they hold but there
    // is no anchor, nothing changes.
    if (m_tools.tool() == Tool::arrow && m_panel->isVisible() && !m_wasSuspended &&
        !m_isCollapsed) {
        if (const auto anchor = arrowButtonAnchor())
            m_variantPanel->present(*anchor);
        return;
    }
    m_variantPanel->dismiss();
}

void ToolbarPanelController::toolbarDidMove() {
    // A move only repositions a panel that is already presented; it never presents or dismisses
    // one.
    const auto anchor = arrowButtonAnchor();
    if (!anchor)
        return;
    if (m_variantPanel->isPresented())
        m_variantPanel->moveTo(m_variantPanel->originFor(*anchor));
}

void ToolbarPanelController::toggleCollapseTapped() {
    setCollapsed(!m_isCollapsed);
}

bool ToolbarPanelController::isResizing() const {
    // `m_resizeAnimation` is a QPointer, so it reads null once the self-deleting animation has
    // gone, and this returns false.
    return m_resizeAnimation && m_resizeAnimation->state() == QAbstractAnimation::Running;
}

void ToolbarPanelController::setCollapsed(bool collapsed) {
    // Setting the current state again does nothing, so it neither rebuilds nor restarts the
    // animation.
    if (collapsed == m_isCollapsed)
        return;
    m_isCollapsed = collapsed;
    m_collapseBtn->setSymbol(collapsed ? icons::Symbol::chevronRight : icons::Symbol::chevronLeft);
    m_collapseBtn->setToolTip(collapsed ? QStringLiteral("Expand toolbar (Tab)")
                                        : QStringLiteral("Collapse toolbar (Tab)"));
    // Hiding the views shrinks the row. `placeContent` then lays the background's content out
    // again for the new set of visible views.
    for (QWidget* view : m_collapsibleViews)
        view->setHidden(collapsed);
    m_activeToolIndicator->setHidden(!collapsed);
    m_background->placeContent();

    int targetWidth = m_expandedWidth;
    if (collapsed) {
        // On collapse, the indicator is refreshed before it shows and the variant panel goes at
        // once. On expand, the variant panel waits for the animation's completion, where
        // `updateVariantPanel` runs.
        updateActiveToolIndicator();
        m_variantPanel->dismiss();
        targetWidth = collapsedWidth;
    }
    // Keeps the left edge: the toolbar folds towards its grip.
    QRect target = m_panel->geometry();
    // Only the width changes; x, y and height stay as they are.
    target.setWidth(targetWidth);

    // A running animation is stopped and replaced. The new one starts from the panel's current,
    // possibly mid-way, geometry, so a quick second toggle reverses from where the first one was.
    if (m_resizeAnimation) {
        m_resizeAnimation->stop();
        delete m_resizeAnimation;
    }
    auto* animation = new QPropertyAnimation(m_panel.get(), "geometry", m_panel.get());
    animation->setDuration(collapseDurationMs);
    QEasingCurve easeInEaseOut(QEasingCurve::BezierSpline);
    // Control points (0.42, 0) and (0.58, 1) give the common ease-in-ease-out curve, ending at (1,
    // 1).
    easeInEaseOut.addCubicBezierSegment({0.42, 0.0}, {0.58, 1.0}, {1.0, 1.0});
    animation->setEasingCurve(easeInEaseOut);
    animation->setStartValue(m_panel->geometry());
    animation->setEndValue(target);
    // The animation belongs to the panel, which the controller owns: once the controller is
    // gone, so is this completion.
    QObject::connect(animation, &QAbstractAnimation::finished, m_panel.get(),
                     [this] { updateVariantPanel(); });
    m_resizeAnimation = animation;
    // `DeleteWhenStopped` lets the animation delete itself when it ends, which nulls
    // `m_resizeAnimation`.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ToolbarPanelController::selectTool(QWidget* sender) {
    // A linear search over the buttons; a sender that is no tool button is ignored. Pills are not
    // touched here, only in `refreshSelection`.
    for (const auto& [tool, button] : m_toolButtons)
        if (button == sender) {
            m_tools.setTool(tool);
            return;
        }
}

namespace {
// An unset callback makes the tap or menu item a no-op.
void call(const std::function<void()>& callback) {
    if (callback)
        callback();
}
} // namespace

// Each of these handlers forwards to its matching `on…` callback through `call`.
void ToolbarPanelController::undoTapped() {
    call(onUndo);
}
void ToolbarPanelController::redoTapped() {
    call(onRedo);
}
void ToolbarPanelController::clearTapped() {
    call(onClear);
}
void ToolbarPanelController::whiteboardTapped() {
    call(onWhiteboardToggle);
}
void ToolbarPanelController::menuCopy() {
    call(onCopyImage);
}
void ToolbarPanelController::menuSave() {
    call(onSaveImage);
}
void ToolbarPanelController::menuCopyFull() {
    call(onCopyImageFull);
}
void ToolbarPanelController::menuSaveFull() {
    call(onSaveImageFull);
}
void ToolbarPanelController::menuCopyInkOnly() {
    call(onCopyInkOnly);
}
void ToolbarPanelController::menuSaveInkOnly() {
    call(onSaveInkOnly);
}

QMenu* ToolbarPanelController::buildCaptureMenu(QWidget* parent) {
    // The parent owns the menu, so it goes with the panel if it is still open.
    auto* menu = new QMenu(parent);
    const auto add = [this, menu](const QString& title, const QKeySequence& shortcut,
                                  void (ToolbarPanelController::*action)()) {
        QAction* item = menu->addAction(title);
        item->setShortcut(shortcut);
        // The shortcut only labels the item; the canvas handles the keys itself.
        item->setShortcutContext(Qt::WidgetShortcut);
        item->setShortcutVisibleInContextMenu(true);
        // The menu is the connection context, so the item's link to the controller ends with the
        // menu.
        QObject::connect(item, &QAction::triggered, menu, [this, action] { (this->*action)(); });
    };
    // Only the first two items show keys; an empty `QKeySequence` shows none.
    add(QStringLiteral("Copy to Clipboard"), QKeySequence(Qt::CTRL | Qt::Key_C),
        &ToolbarPanelController::menuCopy);
    add(QStringLiteral("Save As\u2026"), QKeySequence(Qt::CTRL | Qt::Key_S),
        &ToolbarPanelController::menuSave);
    menu->addSeparator();
    add(QStringLiteral("Copy Full Screen"), QKeySequence(), &ToolbarPanelController::menuCopyFull);
    add(QStringLiteral("Save Full Screen As\u2026"), QKeySequence(),
        &ToolbarPanelController::menuSaveFull);
    menu->addSeparator();
    add(QStringLiteral("Copy Ink Only"), QKeySequence(), &ToolbarPanelController::menuCopyInkOnly);
    add(QStringLiteral("Save Ink Only As\u2026"), QKeySequence(),
        &ToolbarPanelController::menuSaveInkOnly);
    return menu;
}

void ToolbarPanelController::captureTapped() {
    QMenu* menu = buildCaptureMenu(m_panel.get());
    // A new menu is built on every click and deleted on close, so menus do not pile up under the
    // panel.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Opens 4 px below the capture button's bottom-left corner.
    menu->popup(m_captureBtn->mapToGlobal(QPoint(0, m_captureBtn->height() + 4)));
}

} // namespace markora
