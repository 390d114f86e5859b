/*
 * Implements the keyboard hint: a label on a HUD background whose visibility is an opacity effect
 * driven by a single animation. showFor and hide both go through fadeTo, which starts from the
 * current opacity, so a fade reversed halfway continues smoothly. A single-shot timer turns
 * showFor into a fade-out later on.
 */
#include "caption/CaptionHintView.h"

#include "panels/HudBackgroundView.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVariantAnimation>

namespace markora {

CaptionHintView::CaptionHintView(QWidget* parent)
    : QWidget(parent)
    , m_blur(new HudBackgroundView(7, this))
    , m_label(new QLabel(QString::fromUtf16(u"⇧↩ new line  ·  ↩ done"), this))
    , m_opacity(new QGraphicsOpacityEffect(this))
    , m_fade(new QVariantAnimation(this)) {
    // Clicks pass through both the hint and its label.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    QFont labelFont = m_label->font();
    labelFont.setPixelSize(12);
    labelFont.setWeight(QFont::Normal);
    m_label->setFont(labelFont);
    QPalette colours = m_label->palette();
    colours.setColor(QPalette::WindowText, QColor(255, 255, 255, qRound(0.9 * 255)));
    m_label->setPalette(colours);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Invisible until showFor.
    m_opacity->setOpacity(0);
    setGraphicsEffect(m_opacity);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_opacity->setOpacity(value.toReal()); });

    m_fadeOutTimer.setSingleShot(true);
    // Calls this class's hide, which fades out.
    connect(&m_fadeOutTimer, &QTimer::timeout, this, &CaptionHintView::hide);
}

void CaptionHintView::showFor(double seconds) {
    m_fadeOutTimer.stop();
    // A 180 ms fade-in.
    fadeTo(1, 180);
    m_fadeOutTimer.start(qRound(seconds * 1000));
}

void CaptionHintView::hide() {
    // Stopping the timer keeps a pending fade-out from starting again later.
    m_fadeOutTimer.stop();
    fadeTo(0, 250);
}

qreal CaptionHintView::opacity() const {
    return m_opacity->opacity();
}

void CaptionHintView::fadeTo(qreal opacity, int milliseconds) {
    // Stops the running fade first, so the new one starts from wherever the opacity has got to.
    m_fade->stop();
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(opacity);
    m_fade->setDuration(milliseconds);
    m_fade->start();
}

void CaptionHintView::resizeEvent(QResizeEvent*) {
    m_blur->setGeometry(rect());
    const QSize labelSize = m_label->sizeHint();
    // The label is centred vertically and inset by hPadding on both sides, with its width clamped
    // at 0.
    m_label->setGeometry(hPadding, (height() - labelSize.height()) / 2,
                         qMax(0, width() - 2 * hPadding), labelSize.height());
}

} // namespace markora
