/*
 * Builds the formatting bar: seven pill buttons in a fixed-size row on a HUD background, with two
 * separators between the groups. Every click goes through toggle, which applies one change
 * function to the bar's own copy of the formatting, refreshes the active state of every pill from
 * that copy and then hands the whole value to the delegate. The pills therefore always show the
 * bar's copy, and the editor gets the full formatting rather than a single change.
 */
#include "caption/CaptionFormattingBar.h"

#include "caption/FormatPillButton.h"

#include "panels/HudBackgroundView.h"

#include <QHBoxLayout>

namespace markora {

namespace {

QWidget* makeSeparator(QWidget* parent) {
    // A thin vertical line, 1 by 16, in white at a quarter opacity; autoFill makes the Window
    // colour get painted.
    auto* separator = new QWidget(parent);
    separator->setFixedSize(1, 16);
    separator->setAutoFillBackground(true);
    QPalette colours = separator->palette();
    colours.setColor(QPalette::Window, QColor(255, 255, 255, qRound(0.25 * 255)));
    separator->setPalette(colours);
    return separator;
}

void toggleList(CaptionFormatting& f, CaptionListMode mode) {
    // Clicking the active list mode turns lists off; clicking the other one switches to it
    // directly.
    f.list = f.list == mode ? CaptionListMode::none : mode;
}

} // namespace

CaptionFormattingBar::CaptionFormattingBar(const CaptionFormatting& formatting, QWidget* parent)
    : QWidget(parent)
    , m_formatting(formatting)
    , m_blur(new HudBackgroundView(9, this))
    , m_boldBtn(new FormatPillButton(QStringLiteral("B"), false, true, this))
    , m_italicBtn(new FormatPillButton(QStringLiteral("I"), true, false, this))
    , m_smallBtn(new FormatPillButton(QStringLiteral("S"), false, false, this))
    , m_medBtn(new FormatPillButton(QStringLiteral("M"), false, false, this))
    , m_largeBtn(new FormatPillButton(QStringLiteral("L"), false, false, this))
    , m_bulletBtn(new FormatPillButton(FormatPillButton::Symbol::bulletList, this))
    , m_numberBtn(new FormatPillButton(FormatPillButton::Symbol::numberedList, this)) {
    // Clicking a pill leaves keyboard focus in the caption's text.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);

    auto* stack = new QHBoxLayout(this);
    stack->setContentsMargins(8, 4, 8, 4);
    stack->setSpacing(3);
    // The bar takes exactly its layout's size, which layoutAccessories reads through sizeHint.
    stack->setSizeConstraint(QLayout::SetFixedSize);
    for (QWidget* item :
         {static_cast<QWidget*>(m_boldBtn), static_cast<QWidget*>(m_italicBtn), makeSeparator(this),
          static_cast<QWidget*>(m_smallBtn), static_cast<QWidget*>(m_medBtn),
          static_cast<QWidget*>(m_largeBtn), makeSeparator(this),
          static_cast<QWidget*>(m_bulletBtn), static_cast<QWidget*>(m_numberBtn)})
        stack->addWidget(item, 0, Qt::AlignVCenter);

    m_boldBtn->onClick = [this] { toggle([](CaptionFormatting& f) { f.bold = !f.bold; }); };
    m_italicBtn->onClick = [this] { toggle([](CaptionFormatting& f) { f.italic = !f.italic; }); };
    // Sizes are chosen rather than toggled: clicking the active size keeps it.
    m_smallBtn->onClick = [this] {
        toggle([](CaptionFormatting& f) { f.size = CaptionSize::small; });
    };
    m_medBtn->onClick = [this] {
        toggle([](CaptionFormatting& f) { f.size = CaptionSize::medium; });
    };
    m_largeBtn->onClick = [this] {
        toggle([](CaptionFormatting& f) { f.size = CaptionSize::large; });
    };
    m_bulletBtn->onClick = [this] {
        toggle([](CaptionFormatting& f) { toggleList(f, CaptionListMode::bullet); });
    };
    m_numberBtn->onClick = [this] {
        toggle([](CaptionFormatting& f) { toggleList(f, CaptionListMode::numbered); });
    };
    // Shows the starting formatting on the pills; adjustSize applies the fixed size at once.
    refresh();
    adjustSize();
}

// The pills are children of the bar, so their callbacks cannot outlive it.
void CaptionFormattingBar::toggle(void (*change)(CaptionFormatting&)) {
    change(m_formatting);
    refresh();
    if (m_delegate)
        m_delegate->formattingBarDidChange(m_formatting);
}

void CaptionFormattingBar::refresh() {
    m_boldBtn->setActive(m_formatting.bold);
    m_italicBtn->setActive(m_formatting.italic);
    m_smallBtn->setActive(m_formatting.size == CaptionSize::small);
    m_medBtn->setActive(m_formatting.size == CaptionSize::medium);
    // The size is one value, so exactly one size pill is active, and at most one of the two list
    // pills is.
    m_largeBtn->setActive(m_formatting.size == CaptionSize::large);
    m_bulletBtn->setActive(m_formatting.list == CaptionListMode::bullet);
    m_numberBtn->setActive(m_formatting.list == CaptionListMode::numbered);
}

void CaptionFormattingBar::resizeEvent(QResizeEvent*) {
    // The background follows the bar's size.
    m_blur->setGeometry(rect());
}

} // namespace markora
