#pragma once

#include "shared/NotificationCenter.h"
#include "toolbar/PaletteDotButton.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <vector>

namespace markora {

class ToolController;

// One preset colour of the palette.
class SwatchButton : public PaletteDotButton {
public:
    explicit SwatchButton(const QColor& color, QWidget* parent = nullptr);

    const QColor& swatchColor() const { return m_swatchColor; }
    bool isSelectedSwatch() const { return isRinged(); }
    void setSelectedSwatch(bool selected) { setRinged(selected); }

private:
    QColor m_swatchColor;
};

// Whether two colours are the same to the eye: every sRGB component, alpha included, within
// 0.01. Invalid colours only match by plain equality.
bool colorsMatch(const QColor& a, const QColor& b);

// The row of preset colour swatches. It rings the swatch matching the shared drawing colour,
// following the tool controller on its own, and reports clicks through `onPick`.
class ColorPaletteView : public QWidget {
public:
    ColorPaletteView(ToolController& tools, NotificationCenter& center, QWidget* parent = nullptr);

    std::function<void(const QColor&)> onPick;

    const std::vector<SwatchButton*>& swatches() const { return m_swatches; }
    void refreshSelection();
    void pick(SwatchButton* sender);

private:
    ToolController& m_tools;
    std::vector<SwatchButton*> m_swatches;
    ScopedObserver m_toolObserver;
};

} // namespace markora
