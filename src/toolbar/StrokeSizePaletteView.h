#pragma once

#include "shared/NotificationCenter.h"
#include "toolbar/PaletteDotButton.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace markora {

class ToolController;

// One stroke width of the palette, shown as a white dot of a suggestive size.
class StrokeSizeButton : public PaletteDotButton {
public:
    StrokeSizeButton(qreal lineWidth, qreal dotDiameter, QWidget* parent = nullptr);

    qreal lineWidth() const { return m_lineWidth; }
    qreal dotDiameter() const { return look().dotDiameter; }
    bool isSelectedSize() const { return isRinged(); }
    void setSelectedSize(bool selected) { setRinged(selected); }

private:
    qreal m_lineWidth;
};

// The index of the width nearest to `width`; ties go to the earlier (thinner) one.
std::size_t nearestWidthIndex(const std::vector<qreal>& widths, qreal width);

// The three stroke widths. It rings the width nearest the shared line width, following the
// tool controller on its own, and reports clicks through `onPick`.
class StrokeSizePaletteView : public QWidget {
public:
    StrokeSizePaletteView(ToolController& tools, NotificationCenter& center,
                          QWidget* parent = nullptr);

    std::function<void(qreal)> onPick;

    const std::vector<StrokeSizeButton*>& buttons() const { return m_buttons; }
    void refreshSelection();
    void pick(StrokeSizeButton* sender);

private:
    ToolController& m_tools;
    std::vector<StrokeSizeButton*> m_buttons;
    ScopedObserver m_toolObserver;
};

} // namespace markora
