#pragma once

#include "toolbar/PulseAnimation.h"

#include <QAbstractButton>
#include <QColor>

namespace markora {

// A palette button: a filled dot centred in a fixed-size cell, and a white ring around it
// when it stands for the current value. A click plays the pulse on the dot.
class PaletteDotButton : public QAbstractButton {
public:
    struct Look {
        QSize cellSize;
        qreal dotDiameter;
        QColor dotColor;
        qreal ringDiameter;
        bool dotShadow;
    };

    explicit PaletteDotButton(const Look& look, QWidget* parent = nullptr);

    bool isRinged() const { return m_ringed; }
    // Repaints only when the value changes.
    void setRinged(bool ringed);

    void playPulse() { m_pulse.play(); }
    const PulseAnimation& pulse() const { return m_pulse; }
    const Look& look() const { return m_look; }

    QSize sizeHint() const override { return m_look.cellSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    bool m_ringed = false;
    PulseAnimation m_pulse;
};

} // namespace markora
