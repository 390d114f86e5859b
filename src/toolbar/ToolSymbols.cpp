/*
 * Maps each tool to the icon and the display name the toolbar shows for it.
 */
#include "toolbar/ToolSymbols.h"

namespace markora {

icons::Symbol symbolFor(Tool tool) {
    using icons::Symbol;
    switch (tool) {
    case Tool::cursor:
        return Symbol::cursorArrow;
    case Tool::pen:
        return Symbol::pencilTip;
    case Tool::highlighter:
        return Symbol::highlighter;
    case Tool::arrow:
        return Symbol::arrowUpRight;
    case Tool::line:
        return Symbol::lineDiagonal;
    case Tool::rectangle:
        return Symbol::rectangle;
    case Tool::ellipse:
        return Symbol::circle;
    case Tool::text:
        return Symbol::textFormat;
    case Tool::eraser:
        return Symbol::eraser;
    case Tool::laser:
        return Symbol::laserPointer;
    case Tool::counter:
        return Symbol::numberedStep;
    }
    // Reached only by a value outside the listed enumerators, which then gets the cursor icon.
    return Symbol::cursorArrow;
}

QString displayName(Tool tool) {
    // Names whose raw value alone would say too little.
    if (tool == Tool::laser)
        return QStringLiteral("Laser Pointer");
    if (tool == Tool::counter)
        return QStringLiteral("Numbered Steps");
    // Only the first character changes, so a raw value of pen would show as Pen. An empty raw
    // value stays empty.
    QString name = rawValue(tool);
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

} // namespace markora
