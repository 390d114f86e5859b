/*
 * Builds and animates a small borderless panel with two pill buttons, one for each arrow variant.
 * The constructor lays the pills out in a row, sizes the panel to fit them and leaves it
 * transparent. A click writes the chosen variant to the tool controller, whose change notification
 * calls refresh to move the highlight. present and dismiss share one animation slot, m_animation,
 * and each stops whatever runs there before starting its own. m_isPresented flips when a
 * transition starts, not when it ends, so it reads as the state the running animation is heading
 * to.
 */
#include "toolbar/ArrowVariantPanel.h"

#include "model/ToolController.h"
#include "panels/HudBackgroundView.h"
#include "panels/NonKeyToolbarPanel.h"
#include "shared/NotificationNames.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace markora {

namespace {
// Pill geometry in pixels. sizeHint and paintEvent both read these, so the measured width matches
// the drawn layout.
constexpr int pillHeight = 30;
constexpr int pillLeftInset = 12;
constexpr int glyphSize = 20;
constexpr int glyphLabelSpacing = 7;
constexpr int pillRightInset = 14;
constexpr int panelHeight = 38;
} // namespace

VariantPillButton::VariantPillButton(icons::Symbol glyph, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_title(title) {
    setFixedHeight(pillHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void VariantPillButton::setActive(bool active) {
    m_isActive = active;
    update();
}

QFont VariantPillButton::labelFont() const {
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    return font;
}

// For example, a title 40 px wide gives 40 + 12 + 20 + 7 + 14 = 93 px.
QSize VariantPillButton::sizeHint() const {
    const int labelWidth = QFontMetrics(labelFont()).horizontalAdvance(m_title);
    return {labelWidth + pillLeftInset + glyphSize + glyphLabelSpacing + pillRightInset,
            pillHeight};
}

void VariantPillButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An active pill gets a translucent white rounded fill, alpha 77 of 255, drawn behind the
    // glyph and the label.
    if (m_isActive) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, QColor(255, 255, 255, 77));
    }
    const QRectF glyphBox(pillLeftInset, (height() - glyphSize) / 2.0, glyphSize, glyphSize);
    icons::paint(painter, m_glyph, glyphBox, Qt::white);
    painter.setFont(labelFont());
    painter.setPen(Qt::white);
    // The label starts to the right of the glyph, at 12 + 20 + 7 = 39 px, takes the rest of the
    // width and is centred vertically.
    const int labelX = pillLeftInset + glyphSize + glyphLabelSpacing;
    painter.drawText(QRect(labelX, 0, width() - labelX, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_title);
}

void VariantPillButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onClick)
        onClick();
}

ArrowVariantPanel::ArrowVariantPanel(ToolController& tools, NotificationCenter& center)
    : m_tools(tools)
    , m_panel(std::make_unique<NonKeyToolbarPanel>()) {
    m_panel->setWindowTitle(QStringLiteral("Markora Arrow Variants"));
    auto* background = new HudBackgroundView(13.0, m_panel.get());
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(6, 4, 6, 4);
    rowLayout->setSpacing(4);
    m_plainBtn = new VariantPillButton(icons::Symbol::plainArrowVariant, QStringLiteral("Arrow"));
    m_captionBtn =
        new VariantPillButton(icons::Symbol::captionArrowVariant, QStringLiteral("Caption"));
    rowLayout->addWidget(m_plainBtn);
    rowLayout->addWidget(m_captionBtn);
    background->setContent(row);

    // The panel width is the two pills' natural widths, plus the 4 px spacing between them, plus
    // the row layout's 6 + 6 px side margins.
    const int width = m_plainBtn->sizeHint().width() + m_captionBtn->sizeHint().width() + 4 + 12;
    m_panel->setFixedSize(width, panelHeight);
    background->setGeometry(0, 0, width, panelHeight);
    // The panel starts fully transparent, and present fades it in.
    m_panel->setWindowOpacity(0.0);

    m_plainBtn->onClick = [this] { m_tools.setArrowAutoCaption(false); };
    m_captionBtn->onClick = [this] { m_tools.setArrowAutoCaption(true); };
    // The controller's change notification re-syncs the highlight, so a variant set from anywhere
    // else also shows here.
    m_toolObserver = ScopedObserver(center, notifications::toolControllerDidChange, nullptr,
                                    [this](const Notification&) { refresh(); });
    refresh();
}

ArrowVariantPanel::~ArrowVariantPanel() {
    stopAnimation();
}

void ArrowVariantPanel::refresh() {
    m_plainBtn->setActive(!m_tools.arrowAutoCaption());
    m_captionBtn->setActive(m_tools.arrowAutoCaption());
}

// Centres the panel under the anchor and puts its top gapBelowAnchor px lower. For a 200 px wide
// panel, anchor (500, 40) gives (400, 46).
QPoint ArrowVariantPanel::originFor(QPoint anchor) const {
    return {anchor.x() - m_panel->width() / 2, anchor.y() + gapBelowAnchor};
}

// m_animation is a QPointer. It is already null once an animation that ran to its end has deleted
// itself, and deleting also nulls it, so the slot is empty for the next animation.
void ArrowVariantPanel::stopAnimation() {
    if (m_animation) {
        m_animation->stop();
        delete m_animation;
    }
}

void ArrowVariantPanel::moveTo(QPoint origin) {
    // Only a running rise is cut short, and the opacity jumps to its end value. A fade-out running
    // while dismissed keeps going and simply moves with the panel.
    if (m_animation && m_isPresented) {
        stopAnimation();
        m_panel->setWindowOpacity(1.0);
    }
    m_panel->move(origin);
}

void ArrowVariantPanel::present(QPoint anchor) {
    const QPoint target = originFor(anchor);
    if (m_isPresented) {
        moveTo(target);
        return;
    }
    // A fade-out still running belongs to an earlier dismissal: it must not hide the panel
    // that is being presented now.
    stopAnimation();
    // The start point is riseDistance px below the target, so the panel slides up 4 px while it
    // fades in.
    const QPoint start = target + QPoint(0, riseDistance);
    m_panel->move(start);
    m_panel->setWindowOpacity(0.0);
    m_panel->orderFrontRegardless();
    // Set before the animation ends, so a second present during the rise takes the moveTo branch.
    m_isPresented = true;

    auto* group = new QParallelAnimationGroup(m_panel.get());
    auto* fade = new QPropertyAnimation(m_panel.get(), "windowOpacity", group);
    fade->setDuration(presentDurationMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    auto* rise = new QPropertyAnimation(m_panel.get(), "pos", group);
    rise->setDuration(presentDurationMs);
    rise->setStartValue(start);
    rise->setEndValue(target);
    group->addAnimation(fade);
    group->addAnimation(rise);
    m_animation = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void ArrowVariantPanel::dismiss() {
    if (!m_isPresented)
        return;
    // Cleared first, so a present that arrives during the fade starts a fresh rise, and the
    // finished handler below sees the change.
    m_isPresented = false;
    stopAnimation();
    auto* fade = new QPropertyAnimation(m_panel.get(), "windowOpacity", m_panel.get());
    fade->setDuration(dismissDurationMs);
    // Fades from the current opacity, so dismissing partway through a rise does not jump to full
    // opacity first.
    fade->setStartValue(m_panel->windowOpacity());
    fade->setEndValue(0.0);
    // The check keeps this fade from hiding a panel that has been presented again since the fade
    // began.
    QObject::connect(fade, &QAbstractAnimation::finished, m_panel.get(), [this] {
        if (!m_isPresented)
            m_panel->orderOut();
    });
    m_animation = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace markora
