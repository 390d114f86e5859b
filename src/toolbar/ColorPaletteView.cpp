/*
 * Builds the row of preset colours and keeps its ring in step with the tool controller's drawing
 * colour. The constructor makes one swatch per preset colour and routes each click to pick, which
 * reports the colour through onPick and pulses the swatch. The ring itself moves only when the
 * controller announces a change; refreshSelection then compares every swatch against the current
 * colour with colorsMatch.
 */
#include "toolbar/ColorPaletteView.h"

#include "model/ToolController.h"
#include "shared/NotificationNames.h"

#include <QHBoxLayout>

#include <array>
#include <cmath>

namespace markora {

namespace {

// The human names of the presets, in preset order.
constexpr std::array<const char*, 6> presetNames{"Blue",   "Red",   "Yellow",
                                                 "Purple", "Green", "White"};

// Compares exactly against the presets and uses the matching index into presetNames. A colour that
// is not a preset shows as its hex name, such as #ff0000.
QString nameOf(const QColor& color) {
    const auto& presets = ToolController::presetColors();
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (presets[i] == color)
            return QString::fromLatin1(presetNames[i]);
    return color.name();
}

} // namespace

SwatchButton::SwatchButton(const QColor& color, QWidget* parent)
    : PaletteDotButton({QSize(28, 28), 18.0, color, 26.0, true}, parent)
    , m_swatchColor(color) {
    setToolTip(nameOf(color));
}

// Compares in RGB form with a tolerance. A red of 0.500 still matches 0.505, but a difference of
// 0.01 or more in any component fails.
bool colorsMatch(const QColor& a, const QColor& b) {
    if (!a.isValid() || !b.isValid())
        return a == b;
    const QColor ra = a.toRgb();
    const QColor rb = b.toRgb();
    const std::array<float, 4> first{ra.redF(), ra.greenF(), ra.blueF(), ra.alphaF()};
    const std::array<float, 4> second{rb.redF(), rb.greenF(), rb.blueF(), rb.alphaF()};
    for (std::size_t i = 0; i < first.size(); ++i)
        if (std::abs(first[i] - second[i]) >= 0.01f)
            return false;
    return true;
}

ColorPaletteView::ColorPaletteView(ToolController& tools, NotificationCenter& center,
                                   QWidget* parent)
    : QWidget(parent)
    , m_tools(tools) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (const QColor& color : ToolController::presetColors()) {
        auto* swatch = new SwatchButton(color, this);
        QObject::connect(swatch, &QAbstractButton::clicked, this, [this, swatch] { pick(swatch); });
        m_swatches.push_back(swatch);
        row->addWidget(swatch);
    }
    m_toolObserver = ScopedObserver(center, notifications::toolControllerDidChange, nullptr,
                                    [this](const Notification&) { refreshSelection(); });
    refreshSelection();
}

void ColorPaletteView::refreshSelection() {
    const QColor current = m_tools.color();
    // Every swatch within tolerance gets the ring, so a colour that matches no preset leaves the
    // whole row without a ring.
    for (SwatchButton* swatch : m_swatches)
        swatch->setSelectedSwatch(colorsMatch(swatch->swatchColor(), current));
}

// Does not set the colour itself. The ring moves only after whoever handles onPick changes the
// controller and the controller sends its notification.
void ColorPaletteView::pick(SwatchButton* sender) {
    if (onPick)
        onPick(sender->swatchColor());
    sender->playPulse();
}

} // namespace markora
