#pragma once

#include <QTimer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;

namespace markora {

// The short keyboard reminder under an open caption. It fades in when shown, fades out by
// itself after a while, and lets every click through to what lies beneath it.
class CaptionHintView : public QWidget {
public:
    static constexpr int hPadding = 10;
    static constexpr int vPadding = 5;

    explicit CaptionHintView(QWidget* parent = nullptr);

    const QLabel* label() const { return m_label; }

    // Fades in, then out again after `seconds`; showing again restarts the wait.
    void showFor(double seconds);
    // Fades out now. The hint stays where it is, invisible, until its host removes it.
    void hide();

    qreal opacity() const;
    const QTimer& fadeOutTimer() const { return m_fadeOutTimer; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fadeTo(qreal opacity, int milliseconds);

    QWidget* m_blur;
    QLabel* m_label;
    QGraphicsOpacityEffect* m_opacity;
    QVariantAnimation* m_fade;
    QTimer m_fadeOutTimer;
};

} // namespace markora
