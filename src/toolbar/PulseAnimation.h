#pragma once

#include <QPointer>

class QVariantAnimation;
class QWidget;

namespace markora {

// The short squeeze a palette dot plays when clicked: its scale goes 1.0 → 0.78 → 1.08 → 1.0
// over 0.28 s, easing out. Playing again while it runs starts it over.
class PulseAnimation {
public:
    static constexpr int durationMs = 280;

    // Repaints `target` on every step; the animation is owned by the target.
    explicit PulseAnimation(QWidget* target);

    void play();
    bool isRunning() const;
    // The current scale factor, 1.0 while idle.
    qreal scale() const;

private:
    QPointer<QVariantAnimation> m_animation;
};

} // namespace markora
