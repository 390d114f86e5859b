#pragma once

#include <QString>

namespace markora {

class ToolController;

// What switching annotating needs of the overlay and of the toolbar.
class AnnotatingOverlay {
public:
    virtual ~AnnotatingOverlay() = default;
    virtual bool isActive() const = 0;
    virtual void activate() = 0;
    virtual void deactivate() = 0;
};

class AnnotatingToolbar {
public:
    virtual ~AnnotatingToolbar() = default;
    virtual void showPanel() = 0;
    virtual void hidePanel() = 0;
};

// The three ways annotating is switched, each moving overlay and toolbar together:
// the tray menu's toggle, the global shortcut's smart toggle, and reopening.
class AnnotatingSwitch {
public:
    AnnotatingSwitch(ToolController& tools, AnnotatingOverlay& overlay, AnnotatingToolbar& toolbar);

    // Off → on with the last drawing tool; on → off.
    void toggle();
    // From cursor mode back to drawing; otherwise `toggle`.
    void smartToggle();
    // Forces annotating on (in cursor mode) or off.
    void setActive(bool wanted);
    // On in cursor mode: clicks pass through until a drawing tool is chosen.
    void startInCursorMode();

    // The title of the tray menu's first item for the current state.
    QString menuTitle() const;

private:
    ToolController& m_tools;
    AnnotatingOverlay& m_overlay;
    AnnotatingToolbar& m_toolbar;
};

} // namespace markora
