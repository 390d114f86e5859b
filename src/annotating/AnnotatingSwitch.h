#pragma once

#include "model/Tool.h"

#include <QString>

#include <functional>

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

// Switches annotating on and off, moving overlay and toolbar together. One instance serves
// every way of switching: the tray menu, the global shortcut, reopening, the whiteboard and
// the command line.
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
    // On with the drawing tool `tool` (which also becomes the last drawing tool), or that
    // tool when already on; anything but a drawing tool is ignored.
    void switchOnWith(Tool tool);

    bool isActive() const;

    // While this process hands over to a new instance, which takes the drawings as they were:
    // off, and no way of switching turns it on until `releaseHold`.
    void holdOff();
    void releaseHold();
    bool isHeldOff() const { return m_heldOff; }

    // Told after every switch made here, e.g. so that the tray's title follows.
    std::function<void()> onSwitched;

    // The title of the tray menu's first item for the current state.
    QString menuTitle() const;

private:
    void switched();

    ToolController& m_tools;
    AnnotatingOverlay& m_overlay;
    AnnotatingToolbar& m_toolbar;
    bool m_heldOff = false;
};

} // namespace markora
