/*
 * Builds the whiteboard window: a white, self-filling widget whose margin-free layout holds only a
 * CanvasView, first sized to a screen's available area. The window's close button is turned into
 * hide(), which tells onHide, so the window and the canvas's marks last as long as the controller.
 * showWhiteboard maximises on the first showing and afterwards only un-minimises and shows. Each
 * showing then raises, activates and focuses the canvas. render draws the canvas's annotations on
 * white at the window's pixel ratio.
 */
#include "whiteboard/WhiteboardWindowController.h"

#include "canvas/CanvasView.h"
#include "capture/CaptureCompositor.h"
#include "model/ToolController.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace markora {

// The window answers its close button by hiding, never by closing.
class WhiteboardWindowController::Window : public QWidget {
public:
    std::function<void()> onCloseRequest;

protected:
    void closeEvent(QCloseEvent* event) override {
        // Ignoring the event stops Qt from closing the widget; hiding then goes through
        // onCloseRequest instead.
        event->ignore();
        if (onCloseRequest)
            onCloseRequest();
    }
};

namespace {
// The primary screen's available area first, else the first listed screen's, else a fixed 1280×800
// rectangle when Qt reports no screen at all.
QRect initialRectangle() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    const auto screens = QGuiApplication::screens();
    if (!screens.isEmpty())
        return screens.first()->availableGeometry();
    return {0, 0, 1280, 800};
}
} // namespace

WhiteboardWindowController::WhiteboardWindowController(ToolController& tools,
                                                       NotificationCenter& center,
                                                       CaptionEditorFactory editorFactory)
    : m_tools(tools)
    , m_window(std::make_unique<Window>()) {
    m_window->setWindowTitle(QStringLiteral("Whiteboard"));
    // Hiding or closing this window must not end the application, even when it is the last window
    // left.
    m_window->setAttribute(Qt::WA_QuitOnClose, false);
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_window->setPalette(palette);
    // Without auto-fill the white palette colour would not be painted behind the canvas.
    m_window->setAutoFillBackground(true);
    m_window->setGeometry(initialRectangle());

    m_canvas = new CanvasView(tools, center, std::move(editorFactory), m_window.get());
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_canvas);
    // Capturing this holds because m_window is owned by the controller and destroyed with it, so
    // the callback never outlives it.
    m_window->onCloseRequest = [this] { hide(); };
}

WhiteboardWindowController::~WhiteboardWindowController() = default;

QWidget* WhiteboardWindowController::window() const {
    return m_window.get();
}

void WhiteboardWindowController::showWhiteboard() {
    // Example: cursor active with the pen as the last drawing tool, so the whiteboard opens with
    // the pen.
    if (m_tools.tool() == Tool::cursor)
        m_tools.setTool(m_tools.lastDrawingTool());
    if (m_hasBeenShown) {
        // Clears only the minimised bit, so a maximised or resized window comes back as the user
        // left it.
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
        m_window->show();
    } else {
        // The window manager fits the frame, title bar included, to the visible area; the
        // user's later size and place are kept from then on.
        m_window->showMaximized();
        m_hasBeenShown = true;
    }
    m_window->raise();
    m_window->activateWindow();
    // Focus on the canvas, not the window, so keys go straight to the marks.
    m_canvas->setFocus(Qt::OtherFocusReason);
}

void WhiteboardWindowController::hide() {
    m_window->hide();
    if (onHide)
        onHide();
}

// Minimised, the page is out of the user's sight as much as when it is hidden.
bool WhiteboardWindowController::isVisible() const {
    return m_window->isVisible() && !m_window->isMinimized();
}

bool WhiteboardWindowController::isKeyWindow() const {
    return m_window->isVisible() && m_window->isActiveWindow();
}

std::optional<QImage> WhiteboardWindowController::render() const {
    return renderOnWhite(QSizeF(m_canvas->size()), m_window->devicePixelRatioF(),
                         m_canvas->store().annotations());
}

} // namespace markora
