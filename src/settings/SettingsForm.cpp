/*
 * Builds the settings form. formPage gives a page column. addSection adds to it an optional bold
 * header, a rounded Section card and an optional footer. labelledRow makes rows of an optional
 * symbol, a title, a description and a control, and Section::addRow stacks them with hairlines
 * between. ToggleSwitch is a checkable button drawn as a pill with a sliding knob.
 */
#include "settings/SettingsForm.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace markora::form {

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const {
    return {38, 22};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the 38 by 22 size hint, the track is 36 by 20 with radius 10, so its ends are half
    // circles. The one-pixel inset leaves room for the 1.5-wide focus pen.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? QColor(52, 199, 89) : palette().color(QPalette::Mid));
    painter.drawRoundedRect(track, radius, radius);
    // The knob sits 2 pixels inside the track on every side. For a track 20 high it is 16 across,
    // at left+2 when off and at right-2-16 when on.
    const qreal knob = track.height() - 4.0;
    const qreal x = isChecked() ? track.right() - 2.0 - knob : track.left() + 2.0;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2.0, knob, knob));
    // The focus ring traces the track's outline with no fill, so the knob stays visible under it.
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.drawRoundedRect(track, radius, radius);
    }
}

Section::Section(QWidget* parent)
    : QWidget(parent)
    , m_rows(new QVBoxLayout(this)) {
    m_rows->setContentsMargins(12, 4, 12, 4);
    m_rows->setSpacing(0);
}

void Section::addRow(QWidget* row) {
    // A hairline goes before each row but the first, so lines only ever separate rows.
    if (m_rows->count() > 0) {
        auto* line = new QWidget(this);
        line->setFixedHeight(1);
        line->setAutoFillBackground(true);
        QPalette hairline = line->palette();
        // The hairline fills its one-pixel height with the Window role, set to the section's Mid
        // colour lightened.
        hairline.setColor(QPalette::Window, palette().color(QPalette::Mid).lighter(130));
        line->setPalette(hairline);
        m_rows->addWidget(line);
    }
    row->setParent(this);
    m_rows->addWidget(row);
}

void Section::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid).lighter(120), 1.0));
    painter.setBrush(palette().color(QPalette::Base));
    // The half-pixel inset keeps the one-pixel border inside the widget's rectangle.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

SymbolView::SymbolView(icons::Symbol symbol, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol) {
    setFixedSize(rowIconWidth, rowIconWidth);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    icons::paint(painter, m_symbol, QRectF(1, 1, width() - 2, height() - 2),
                 secondaryTextColor(palette()));
}

QColor secondaryTextColor(const QPalette& palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.6f);
    return color;
}

QLabel* secondaryLabel(const QString& text, qreal sizeFactor, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QPalette colors = label->palette();
    // The dimmed colour comes from the label's own palette, so it follows the window text colour
    // in use.
    colors.setColor(QPalette::WindowText, secondaryTextColor(colors));
    label->setPalette(colors);
    QFont font = label->font();
    // sizeFactor scales the point size: 0.85 of a 10-point font gives 8.5.
    font.setPointSizeF(font.pointSizeF() * sizeFactor);
    label->setFont(font);
    return label;
}

QWidget* labelledRow(const QString& title, const QString& description, QWidget* content,
                     std::optional<icons::Symbol> symbol) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(10);
    if (symbol)
        line->addWidget(new SymbolView(*symbol), 0, description.isEmpty() ? Qt::AlignVCenter
                                                                          : Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    texts->addWidget(titleLabel);
    if (!description.isEmpty()) {
        QLabel* descriptionLabel = secondaryLabel(description, 0.85);
        descriptionLabel->setObjectName(QStringLiteral("rowDescription"));
        descriptionLabel->setWordWrap(true);
        texts->addWidget(descriptionLabel);
    }
    // Stretch 1 gives the texts the spare width and pushes the content to the right edge.
    line->addLayout(texts, 1);
    if (content)
        line->addWidget(content, 0, Qt::AlignVCenter);
    return row;
}

Section* addSection(QVBoxLayout* column, const QString& header, const QString& footer) {
    if (!header.isEmpty()) {
        auto* label = new QLabel(header);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setContentsMargins(4, 6, 0, 0);
        column->addWidget(label);
    }
    auto* section = new Section;
    column->addWidget(section);
    if (!footer.isEmpty()) {
        QLabel* label = secondaryLabel(footer, 0.85);
        label->setWordWrap(true);
        label->setContentsMargins(4, 0, 4, 0);
        column->addWidget(label);
    }
    return section;
}

QWidget* formPage(QVBoxLayout** column, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 12, 20, 12);
    layout->setSpacing(8);
    *column = layout;
    return page;
}

} // namespace markora::form
