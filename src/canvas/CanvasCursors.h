#pragma once

#include "model/Tool.h"

#include <QCursor>
#include <QImage>
#include <QPoint>

namespace markora {

// The pointer shape of each tool: the platform's arrow, I-beam and crosshair, and drawn pen,
// highlighter and eraser cursors. Built once, at the highest device pixel ratio of the
// screens, so the drawn cursors stay crisp on dense displays.
QCursor cursorForTool(Tool tool);

// The drawn cursor of `tool` (pen, highlighter or eraser) at `dpr`, with its hot spot in
// logical pixels from the image's top-left corner; a null image for the other tools.
struct DrawnCursor {
    QImage image;
    QPoint hotSpot;
};
DrawnCursor drawnCursor(Tool tool, qreal dpr);

} // namespace markora
