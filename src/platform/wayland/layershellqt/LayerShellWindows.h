#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class QWindow;

namespace markora::platform::wayland {

// Gives every window of ours its place on a compositor with layer shell, through KDE's
// LayerShellQt. Watches all windows of the application: overlay panels and floating panels
// become layer surfaces in the overlay layer on their window's own output (LayerShellQt
// switches only the windows it is given, and only before they are first shown); every other
// window keeps Qt's xdg-shell integration, which also makes the menus of layer surfaces their
// xdg popups. Overlay panels are anchored to every edge and ignore other surfaces' exclusive
// zones; they take the keyboard on demand while their window accepts it and no ordinary
// window of ours is open. Floating panels sit at their position within the output, at their
// window's size, and take the keyboard only when they grab it.
class LayerShellWindows final : public QObject {
public:
    explicit LayerShellWindows(QObject* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void shown(QWindow& window);
    void configureLayerSurface(QWindow& window);
    void place(QWindow& window);
    void forgetToplevel(QObject* window);
    void updateOverlayKeyboards();
    void updateKeyboard(QWindow& overlay);

    QList<QPointer<QWindow>> m_overlays;
    QList<QPointer<QWindow>> m_floatingPanels;
    // Our ordinary windows that are shown: they have the keyboard first.
    QSet<const QObject*> m_openToplevels;
};

} // namespace markora::platform::wayland
