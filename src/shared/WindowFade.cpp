/*
 * Fades a window by animating its windowOpacity with a QPropertyAnimation the window owns.
 * animateOpacity first stops and schedules for deletion any opacity animation already on that
 * window, so the last fade called wins. Both fades start with DeleteWhenStopped, so an animation
 * frees itself when it ends.
 */
#include "shared/WindowFade.h"

#include <QPropertyAnimation>
#include <QWidget>

namespace markora {
namespace {

QPropertyAnimation* animateOpacity(QWidget& window, double from, double to, double seconds) {
    // A new fade replaces one still running on the same window.
    for (auto* running :
         window.findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly))
        if (running->propertyName() == "windowOpacity") {
            running->stop();
            running->deleteLater();
        }
    auto* animation = new QPropertyAnimation(&window, "windowOpacity", &window);
    // Seconds become whole milliseconds: 0.25 gives 250 ms.
    animation->setDuration(static_cast<int>(seconds * 1000));
    animation->setStartValue(from);
    animation->setEndValue(to);
    return animation;
}

} // namespace

void fadeIn(QWidget& window, double seconds) {
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setWindowOpacity(0.0);
    window.show();
    window.raise();
    animateOpacity(window, 0.0, 1.0, seconds)->start(QAbstractAnimation::DeleteWhenStopped);
}

void fadeOut(QWidget& window, double seconds, bool deleteWhenHidden) {
    // Starts from the present opacity, so a fade-out that interrupts a fade-in goes on without a
    // jump.
    auto* animation = animateOpacity(window, window.windowOpacity(), 0.0, seconds);
    // A fade-out stopped by a later fade never finishes, so its hide and delete do not run; the
    // window as context ends the connection if the window goes first.
    QObject::connect(animation, &QPropertyAnimation::finished, &window,
                     [&window, deleteWhenHidden] {
                         window.hide();
                         if (deleteWhenHidden)
                             window.deleteLater();
                     });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace markora
