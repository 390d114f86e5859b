#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace markora {

// The drawing tools, in the order the toolbar shows them.
enum class Tool {
    cursor,
    pen,
    highlighter,
    arrow,
    line,
    rectangle,
    ellipse,
    text,
    eraser,
    laser,
    counter
};

inline constexpr std::array<Tool, 11> allTools{
    Tool::cursor,  Tool::pen,  Tool::highlighter, Tool::arrow, Tool::line,   Tool::rectangle,
    Tool::ellipse, Tool::text, Tool::eraser,      Tool::laser, Tool::counter};

QString rawValue(Tool tool);
std::optional<Tool> toolFromRaw(QStringView raw);

// Every tool but the cursor draws on the canvas: makes, removes or points at marks.
constexpr bool isDrawingTool(Tool tool) {
    return tool != Tool::cursor;
}

// Whether the tool leaves a mark that is kept, undone and saved. The eraser removes marks and
// the laser's trail fades away by itself.
constexpr bool makesKeptMarks(Tool tool) {
    return tool != Tool::cursor && tool != Tool::eraser && tool != Tool::laser;
}

enum class CaptionSize { small, medium, large };
inline constexpr std::array<CaptionSize, 3> allCaptionSizes{CaptionSize::small, CaptionSize::medium,
                                                            CaptionSize::large};
QString rawValue(CaptionSize size);
std::optional<CaptionSize> captionSizeFromRaw(QStringView raw);
// The caption's font size in points.
qreal pointSize(CaptionSize size);

enum class CaptionListMode { none, bullet, numbered };
QString rawValue(CaptionListMode mode);
std::optional<CaptionListMode> captionListModeFromRaw(QStringView raw);

// Which edge of a caption box sits at its anchor point; the box always hangs below it.
enum class CaptionAnchorEdge { left, right };
QString rawValue(CaptionAnchorEdge edge);
std::optional<CaptionAnchorEdge> captionAnchorEdgeFromRaw(QStringView raw);

struct CaptionFormatting {
    bool bold = false;
    bool italic = false;
    CaptionSize size = CaptionSize::medium;
    CaptionListMode list = CaptionListMode::none;

    bool operator==(const CaptionFormatting&) const = default;
};

} // namespace markora
