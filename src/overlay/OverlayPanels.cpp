#include "overlay/OverlayPanels.h"
#include "panels/WidgetStacking.h"

#include "canvas/CanvasView.h"
#include "overlay/OverlayPanel.h"
#include "platform/LayerSurfaceHints.h"
#include "platform/WindowInputRegion.h"
#include "platform/WindowStacking.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace markora {

OverlayPanels::OverlayPanels(platform::WindowStacking& stacking,
                             platform::WindowInputRegion& inputRegion, ToolController& tools,
                             NotificationCenter& center, CaptionEditorFactory editorFactory,
                             std::function<bool()> spacebarPanEnabled)
    : m_stacking(stacking)
    , m_inputRegion(inputRegion)
    , m_tools(tools)
    , m_center(center)
    , m_editorFactory(std::move(editorFactory))
    , m_spacebarPanEnabled(std::move(spacebarPanEnabled)) {}

OverlayPanels::~OverlayPanels() {
    drop();
}

OverlayPanel* OverlayPanels::makePanel(QScreen& screen, bool translucent, CanvasView* canvas) {
    auto* panel = new OverlayPanel(screen, translucent);
    if (!canvas) {
        canvas = new CanvasView(m_tools, m_center, m_editorFactory);
        canvas->setSpacebarPanSource([enabled = m_spacebarPanEnabled] { return enabled(); });
        canvas->setCapsLockReader(m_capsLock);
    }
    panel->setCanvas(canvas);
    panel->winId();
    // Panels never take a press unless the interaction rules say so.
    m_inputRegion.setInputRegion(*panel->windowHandle(), QRegion());
    prepareFloatingWidget(m_stacking, *panel);
    keepWidgetAbove(m_stacking, *panel, platform::StackingLayer::overlay);
    return panel;
}

void OverlayPanels::dropPanel(OverlayPanel* panel) {
    panel->hide();
    forgetWidget(m_stacking, *panel);
    delete panel; // and whatever canvas it still carries
}

void OverlayPanels::drop() {
    for (OverlayPanel* panel : m_panels)
        dropPanel(panel);
    m_panels.clear();
    m_canvases.clear();
}

void OverlayPanels::rebuild(bool translucent) {
    drop();
    for (QScreen* screen : QGuiApplication::screens()) {
        OverlayPanel* panel = makePanel(*screen, translucent, nullptr);
        m_panels.push_back(panel);
        m_canvases.push_back(panel->canvas());
    }
}

void OverlayPanels::remake(bool translucent) {
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        OverlayPanel* old = m_panels[i];
        QScreen* screen = old->builtScreen();
        if (!screen)
            continue;
        // The canvas moves into the new panel before the old one goes.
        m_panels[i] = makePanel(*screen, translucent, m_canvases[i]);
        dropPanel(old);
    }
}

bool OverlayPanels::matchScreens() const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (static_cast<std::size_t>(screens.size()) != m_panels.size())
        return false;
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        const QScreen* screen = screens[static_cast<qsizetype>(i)];
        if (m_panels[i]->builtScreen() != screen || m_panels[i]->geometry() != screen->geometry())
            return false;
    }
    return true;
}

void OverlayPanels::show() {
    for (OverlayPanel* panel : m_panels)
        panel->show();
    m_stacking.restack();
}

void OverlayPanels::setKeyboard(bool takes, bool holds) {
    // Only the panel that has the keyboard holds on to it: a compositor gives it to the last
    // surface that asked to hold it, and two asking would pass it back and forth.
    const QWindow* focused = QGuiApplication::focusWindow();
    for (OverlayPanel* panel : m_panels)
        if (QWindow* window = panel->windowHandle()) {
            window->setProperty(platform::takesKeyboardProperty, takes);
            window->setProperty(platform::grabsKeyboardProperty, holds && window == focused);
        }
}

void OverlayPanels::hide() {
    // The release of a press held now may never reach its canvas: a hidden panel hears none,
    // and the tap is gone once annotating is off. The press ends here, as the tap letting go
    // would end it, so that no stroke or laser run stays held into the next press.
    for (CanvasView* canvas : m_canvases)
        if (canvas->followsPointer())
            canvas->pointerUp();
    for (OverlayPanel* panel : m_panels)
        panel->hide();
}

std::optional<OverlayPanels::ScreenCanvas>
OverlayPanels::canvasForScreen(const QScreen* screen) const {
    for (std::size_t i = 0; i < m_panels.size(); ++i)
        if (screen && m_panels[i]->builtScreen() == screen)
            return ScreenCanvas{m_canvases[i], m_panels[i]};
    return std::nullopt;
}

CanvasView* OverlayPanels::canvasAt(QPointF p) const {
    for (const QScreen* screen : QGuiApplication::screens())
        if (QRectF(screen->geometry()).contains(p)) {
            const auto found = canvasForScreen(screen);
            return found ? found->canvas : nullptr;
        }
    return nullptr;
}

bool OverlayPanels::contains(const QWidget* window) const {
    return std::find(m_panels.begin(), m_panels.end(), window) != m_panels.end();
}

CanvasView* OverlayPanels::captionCanvas() const {
    const auto found = std::find_if(m_canvases.begin(), m_canvases.end(),
                                    [](const CanvasView* c) { return c->captionEditor(); });
    return found != m_canvases.end() ? *found : nullptr;
}

} // namespace markora
