/*
 * Fades top-level widgets in and out by animating their windowOpacity property. Each window holds
 * at most one fade animation, found by a fixed object name among its direct children. Starting any
 * fade stops and deletes the running one, so a superseded fade-out never reaches its finished
 * handler and never hides the window.
 */
#include "panels/WindowFade.h"

#include <QPropertyAnimation>
#include <QWidget>

namespace markora {

namespace {

const char* const fadeObjectName = "markora-window-fade";

QPropertyAnimation* restartFade(QWidget* window, double seconds, qreal target) {
    if (auto* running = window->findChild<QPropertyAnimation*>(QLatin1StringView(fadeObjectName),
                                                               Qt::FindDirectChildrenOnly)) {
        running->stop();
        delete running;
    }
    auto* animation = new QPropertyAnimation(window, "windowOpacity", window);
    animation->setObjectName(QLatin1StringView(fadeObjectName));
    // Seconds become whole milliseconds, the fraction truncated: 0.15 gives 150.
    animation->setDuration(int(seconds * 1000.0));
    // Starting from the current opacity lets a fade-out that interrupts a half-done fade-in
    // continue from where it is instead of jumping to full opacity.
    animation->setStartValue(window->windowOpacity());
    animation->setEndValue(target);
    return animation;
}

} // namespace

void fadeIn(QWidget* window, double seconds) {
    if (!window)
        return;
    window->setWindowOpacity(0.0);
    window->show();
    window->raise();
    auto* animation = restartFade(window, seconds, 1.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void fadeOut(QWidget* window, double seconds, std::function<void()> completion) {
    if (!window)
        return;
    auto* animation = restartFade(window, seconds, 0.0);
    // Only a fade that runs to its end hides the window; a stopped one was superseded.
    QObject::connect(animation, &QPropertyAnimation::finished, window,
                     [window, completion = std::move(completion)] {
                         window->hide();
                         if (completion)
                             completion();
                     });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace markora
