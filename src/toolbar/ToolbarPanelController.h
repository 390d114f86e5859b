#pragma once

#include "model/Tool.h"
#include "shared/NotificationCenter.h"

#include <QPoint>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QPropertyAnimation;
class QWidget;

namespace markora {

class ArrowVariantPanel;
class ColorPaletteView;
class DragHandleView;
class HudBackgroundView;
class NonKeyToolbarPanel;
class StrokeSizePaletteView;
class ToolController;
class ToolbarIconButton;

// The floating toolbar: tools, colours, widths, undo, redo, whiteboard, capture and clear,
// with a grip to move it and a button that collapses it to a stub showing the current tool.
// Tool, colour and width go straight into the tool controller; every other command is handed
// to the owner through the `on…` callbacks. It also decides when the arrow variant panel is
// shown under the arrow button.
class ToolbarPanelController {
public:
    static constexpr int panelHeight = 48;
    static constexpr int collapsedWidth = 122;
    static constexpr int collapseDurationMs = 180;
    // Distance between the top of the screen's available area and the toolbar.
    static constexpr int topMargin = 8;

    // Uses the process's tool controller and notification centre.
    ToolbarPanelController();
    ToolbarPanelController(ToolController& tools, NotificationCenter& center);
    ~ToolbarPanelController();
    ToolbarPanelController(const ToolbarPanelController&) = delete;
    ToolbarPanelController& operator=(const ToolbarPanelController&) = delete;

    std::function<void()> onClear;
    std::function<void()> onUndo;
    std::function<void()> onRedo;
    std::function<void()> onCopyImage;
    std::function<void()> onSaveImage;
    std::function<void()> onCopyImageFull;
    std::function<void()> onSaveImageFull;
    std::function<void()> onCopyInkOnly;
    std::function<void()> onSaveInkOnly;
    std::function<void()> onWhiteboardToggle;

    // The toolbar window; the platform layer keeps it stacked above the overlay.
    NonKeyToolbarPanel* panel() const { return m_panel.get(); }
    ArrowVariantPanel& variantPanel() const { return *m_variantPanel; }

    void showPanel();
    void hidePanel();
    // Takes the toolbar off screen for a while (a capture); a second call before `resume`
    // is ignored.
    void suspend();
    // Brings back a suspended toolbar; nothing unless `suspend` came first.
    void resume();
    void setWhiteboardOpen(bool open);

    void refreshSelection();
    void updateActiveToolIndicator();
    void updateVariantPanel();
    void toolbarDidMove();
    void toggleCollapseTapped();
    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_isCollapsed; }
    bool isSuspended() const { return m_wasSuspended; }
    // True while the collapse or expand animation runs.
    bool isResizing() const;

    void selectTool(QWidget* sender);
    void undoTapped();
    void redoTapped();
    void clearTapped();
    void whiteboardTapped();
    void captureTapped();
    void menuCopy();
    void menuSave();
    void menuCopyFull();
    void menuSaveFull();
    void menuCopyInkOnly();
    void menuSaveInkOnly();

    // A fresh capture menu; `captureTapped` builds one on every click.
    QMenu* buildCaptureMenu(QWidget* parent);

    // Width of the expanded toolbar: its controls at their natural sizes.
    int expandedWidth() const { return m_expandedWidth; }
    // Global point under the arrow button's centre at the toolbar's bottom edge.
    std::optional<QPoint> arrowButtonAnchor() const;

    const std::map<Tool, ToolbarIconButton*>& toolButtons() const { return m_toolButtons; }
    ToolbarIconButton* whiteboardButton() const { return m_whiteboardBtn; }
    ToolbarIconButton* collapseButton() const { return m_collapseBtn; }
    ToolbarIconButton* activeToolIndicator() const { return m_activeToolIndicator; }
    ToolbarIconButton* undoButton() const { return m_undoBtn; }
    ToolbarIconButton* redoButton() const { return m_redoBtn; }
    ToolbarIconButton* captureButton() const { return m_captureBtn; }
    ToolbarIconButton* clearButton() const { return m_clearBtn; }
    DragHandleView* dragHandle() const { return m_dragHandle; }
    ColorPaletteView* colorPalette() const { return m_colorPalette; }
    StrokeSizePaletteView* strokeSizePalette() const { return m_strokeSizePalette; }
    const std::vector<QWidget*>& collapsibleViews() const { return m_collapsibleViews; }

private:
    void build();
    void placeAtDefaultPosition();

    ToolController& m_tools;
    NotificationCenter& m_center;
    // Created first: the toolbar refers to it from construction on.
    std::unique_ptr<ArrowVariantPanel> m_variantPanel;
    std::unique_ptr<NonKeyToolbarPanel> m_panel;
    std::map<Tool, ToolbarIconButton*> m_toolButtons;
    HudBackgroundView* m_background = nullptr;
    DragHandleView* m_dragHandle = nullptr;
    ColorPaletteView* m_colorPalette = nullptr;
    StrokeSizePaletteView* m_strokeSizePalette = nullptr;
    ToolbarIconButton* m_whiteboardBtn = nullptr;
    ToolbarIconButton* m_collapseBtn = nullptr;
    ToolbarIconButton* m_activeToolIndicator = nullptr;
    ToolbarIconButton* m_undoBtn = nullptr;
    ToolbarIconButton* m_redoBtn = nullptr;
    ToolbarIconButton* m_captureBtn = nullptr;
    ToolbarIconButton* m_clearBtn = nullptr;
    std::vector<QWidget*> m_collapsibleViews;
    bool m_isCollapsed = false;
    bool m_wasSuspended = false;
    int m_expandedWidth = 0;
    QPointer<QPropertyAnimation> m_resizeAnimation;
    std::vector<ScopedObserver> m_observers;
};

} // namespace markora
