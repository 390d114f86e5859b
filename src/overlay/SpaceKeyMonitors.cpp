/*
 * Reports the space bar held and released from two sources: a global key monitor for keys on their
 * way to other applications, and an application-wide event filter for keys reaching our own
 * windows. Both feed startsPassThrough with the preference and the current held state from the
 * callbacks, and a press that qualifies posts overlaySpaceHeldChanged with held true and synth
 * telling which source saw it; a Space release while held posts held false. install starts both
 * sources and remove stops them; the local held-key record is cleared on removal and whenever no
 * window of ours has focus.
 */
#include "overlay/SpaceKeyMonitors.h"

#include "canvas/CanvasView.h"
#include "overlay/SpacebarPassThrough.h"
#include "platform/GlobalKeyMonitor.h"
#include "shared/NotificationCenter.h"
#include "shared/NotificationNames.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWindow>

namespace markora {
namespace {

// While a text field or spin box has the focus, Space is being typed, so a local press must not
// start the pass-through.
bool hasTextFocus() {
    const QWidget* focus = QApplication::focusWidget();
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
           qobject_cast<const QPlainTextEdit*>(focus) ||
           qobject_cast<const QAbstractSpinBox*>(focus);
}

} // namespace

SpaceKeyMonitors::SpaceKeyMonitors(platform::GlobalKeyMonitor& keyMonitor,
                                   NotificationCenter& center,
                                   std::function<bool()> spacebarPanEnabled,
                                   std::function<bool()> spaceHeld)
    : m_keyMonitor(keyMonitor)
    , m_center(center)
    , m_spacebarPanEnabled(std::move(spacebarPanEnabled))
    , m_spaceHeld(std::move(spaceHeld)) {
    // Releases made while none of our windows has the keyboard never reach us.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        // A null focus window means none of ours has the keyboard, so the record is cleared to
        // stop the next press of a key still marked down being taken as a repeat.
        if (!now)
            m_heldLocally.clear();
    });
}

SpaceKeyMonitors::~SpaceKeyMonitors() {
    remove();
}

// Safe to call repeatedly: the monitor starts only if not running and the filter is installed
// once. The QPointer makes a key arriving after destruction a no-op.
void SpaceKeyMonitors::install() {
    if (!m_keyMonitor.isRunning()) {
        QPointer<SpaceKeyMonitors> self(this);
        m_keyMonitor.start([self](const platform::GlobalKeyEvent& key) {
            if (self)
                self->onGlobalKey(key);
        });
    }
    if (!m_localInstalled) {
        qApp->installEventFilter(this);
        m_localInstalled = true;
    }
}

void SpaceKeyMonitors::remove() {
    m_keyMonitor.stop();
    if (m_localInstalled) {
        qApp->removeEventFilter(this);
        m_localInstalled = false;
        m_heldLocally.clear();
    }
}

// Presses carry synth (true from the local monitor, false from the global one); releases carry
// none.
void SpaceKeyMonitors::postSpaceHeld(bool held, std::optional<bool> synth) {
    QVariantMap info{{QString(notifications::heldKey), held}};
    if (synth)
        info.insert(QString(notifications::synthKey), *synth);
    m_center.post(notifications::overlaySpaceHeldChanged, nullptr, info);
}

// Keys typed into our own windows are the local monitor's; the global one answers for keys
// that go to other applications.
void SpaceKeyMonitors::onGlobalKey(const platform::GlobalKeyEvent& key) {
    // A global press is ignored while one of our windows has the focus, because the local filter
    // reports that press; without this the same press could be reported twice.
    const bool isSpace = key.keysym == spaceKeysym;
    if (key.isPress) {
        if (QGuiApplication::focusWindow())
            return;
        if (startsPassThrough({isSpace, key.isRepeat, key.hasModifiers}, m_spacebarPanEnabled(),
                              m_spaceHeld()))
            postSpaceHeld(true, false);
    } else if (isSpace && m_spaceHeld()) {
        postSpaceHeld(false, std::nullopt);
    }
}

void SpaceKeyMonitors::onLocalKey(const QKeyEvent& key, bool isPress) {
    const bool isSpace = key.key() == Qt::Key_Space;
    const std::uint32_t code = key.nativeScanCode();
    if (isPress) {
        // A press counts as a repeat when either the held-key record or Qt's auto-repeat flag says
        // so, covering platforms without detectable auto-repeat.
        const bool repeat = m_heldLocally.press(code) || key.isAutoRepeat();
        const KeyDescription description = CanvasView::describeKey(key);
        if (!hasTextFocus() && startsPassThrough({isSpace, repeat, !description.isPlain()},
                                                 m_spacebarPanEnabled(), m_spaceHeld()))
            postSpaceHeld(true, true);
        return;
    }
    // Without detectable auto-repeat a held key also repeats its release; Qt marks those.
    if (key.isAutoRepeat())
        return;
    // Every real release is recorded, Space or not, so the record matches the keys actually down.
    m_heldLocally.release(code);
    if (isSpace && m_spaceHeld())
        postSpaceHeld(false, std::nullopt);
}

bool SpaceKeyMonitors::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    // A key event travels up the parents that do not accept it; answer its first stop.
    const QWidget* focus = QApplication::focusWidget();
    // With a focus widget the first stop is that widget; without one the event goes to the window
    // widget itself.
    const bool firstStop = watched->isWidgetType() &&
                           (focus ? watched == focus : static_cast<QWidget*>(watched)->isWindow());
    if (firstStop)
        onLocalKey(static_cast<const QKeyEvent&>(*event), type == QEvent::KeyPress);
    return false;
}

} // namespace markora
