/*
 * Builds the row of three stroke-width buttons and keeps exactly one of them ringed: the one
 * nearest the tool controller's line width. Clicks go to pick, which reports the width through
 * onPick and pulses the button. The ring moves only on the controller's change notification.
 */
#include "toolbar/StrokeSizePaletteView.h"

#include "model/ToolController.h"
#include "shared/NotificationNames.h"

#include <QHBoxLayout>

#include <cmath>

namespace markora {

StrokeSizeButton::StrokeSizeButton(qreal lineWidth, qreal dotDiameter, QWidget* parent)
    : PaletteDotButton({QSize(24, 28), dotDiameter, QColor(255, 255, 255, 191), 22.0, false},
                       parent)
    , m_lineWidth(lineWidth) {
    // The tooltip shows the width rounded, for example "Stroke size 4".
    setToolTip(QStringLiteral("Stroke size %1").arg(qRound(lineWidth)));
}

// Returns 0 for an empty list. The strict less-than keeps the earlier index on ties: with widths
// 2, 4 and 8 and a width of 6, both 4 and 8 are 2 away, and index 1 wins.
std::size_t nearestWidthIndex(const std::vector<qreal>& widths, qreal width) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < widths.size(); ++i)
        if (std::abs(widths[i] - width) < std::abs(widths[best] - width))
            best = i;
    return best;
}

StrokeSizePaletteView::StrokeSizePaletteView(ToolController& tools, NotificationCenter& center,
                                             QWidget* parent)
    : QWidget(parent)
    , m_tools(tools) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Each pair is a line width and the diameter of the dot that pictures it.
    constexpr std::pair<qreal, qreal> sizes[] = {{2.0, 6.0}, {4.0, 10.0}, {8.0, 14.0}};
    for (const auto& [lineWidth, dotDiameter] : sizes) {
        auto* button = new StrokeSizeButton(lineWidth, dotDiameter, this);
        QObject::connect(button, &QAbstractButton::clicked, this, [this, button] { pick(button); });
        m_buttons.push_back(button);
        row->addWidget(button);
    }
    m_toolObserver = ScopedObserver(center, notifications::toolControllerDidChange, nullptr,
                                    [this](const Notification&) { refreshSelection(); });
    refreshSelection();
}

void StrokeSizePaletteView::refreshSelection() {
    // With no buttons there is nothing to ring. Otherwise exactly one button is ringed, even when
    // the width is far from all three.
    if (m_buttons.empty())
        return;
    std::vector<qreal> widths;
    for (const StrokeSizeButton* button : m_buttons)
        widths.push_back(button->lineWidth());
    const std::size_t nearest = nearestWidthIndex(widths, m_tools.lineWidth());
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setSelectedSize(i == nearest);
}

void StrokeSizePaletteView::pick(StrokeSizeButton* sender) {
    if (onPick)
        onPick(sender->lineWidth());
    sender->playPulse();
}

} // namespace markora
