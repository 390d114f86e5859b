/*
 * Wraps one QVariantAnimation, parented to the target widget, and repaints the widget whenever the
 * value changes. Paint code reads scale to size what it draws.
 */
#include "toolbar/PulseAnimation.h"

#include <QVariantAnimation>
#include <QWidget>

namespace markora {

PulseAnimation::PulseAnimation(QWidget* target)
    : m_animation(new QVariantAnimation(target)) {
    m_animation->setDuration(durationMs);
    m_animation->setKeyValueAt(0.0, 1.0);
    m_animation->setKeyValueAt(0.25, 0.78);
    m_animation->setKeyValueAt(0.65, 1.08);
    m_animation->setKeyValueAt(1.0, 1.0);
    m_animation->setEasingCurve(QEasingCurve::OutQuad);
    // Using the target as the connection context drops these connections when the widget is
    // destroyed. The update on finish repaints at scale 1.0.
    QObject::connect(m_animation, &QVariantAnimation::valueChanged, target,
                     [target] { target->update(); });
    QObject::connect(m_animation, &QVariantAnimation::finished, target,
                     [target] { target->update(); });
}

void PulseAnimation::play() {
    if (!m_animation)
        return;
    // Stopping first makes a replay start over from the beginning, instead of being ignored while
    // the animation runs.
    m_animation->stop();
    m_animation->start();
}

bool PulseAnimation::isRunning() const {
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

qreal PulseAnimation::scale() const {
    // A stopped or destroyed animation reads as 1.0, while a paused one keeps its current value.
    if (!m_animation || m_animation->state() == QAbstractAnimation::Stopped)
        return 1.0;
    return m_animation->currentValue().toReal();
}

} // namespace markora
