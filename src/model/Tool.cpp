/*
 * Maps the tool and caption enums to the names saved in files and back. Each enum has one table of
 * value and name pairs, searched from start to end by two shared templates. Reading a name gives
 * nullopt when no entry matches, and writing a value missing from its table gives an empty string.
 * pointSize gives each caption size its font size.
 */
#include "model/Tool.h"

#include <utility>

namespace markora {
namespace {

template <typename Enum, std::size_t N>
std::optional<Enum> fromRaw(QStringView raw, const std::pair<Enum, const char*> (&table)[N]) {
    for (const auto& [value, name] : table) {
        if (raw == QLatin1StringView(name))
            return value;
    }
    return std::nullopt;
}

template <typename Enum, std::size_t N>
QString toRaw(Enum value, const std::pair<Enum, const char*> (&table)[N]) {
    for (const auto& [candidate, name] : table) {
        if (candidate == value)
            return QString::fromLatin1(name);
    }
    // Reached only for a value with no entry in the table; the result is an empty string.
    return {};
}

// These names are what saved files hold: the decoder refuses any name not listed, so renaming an
// entry makes older files with that value unreadable.
constexpr std::pair<Tool, const char*> toolNames[] = {
    {Tool::cursor, "cursor"},   {Tool::pen, "pen"},         {Tool::highlighter, "highlighter"},
    {Tool::arrow, "arrow"},     {Tool::line, "line"},       {Tool::rectangle, "rectangle"},
    {Tool::ellipse, "ellipse"}, {Tool::text, "text"},       {Tool::eraser, "eraser"},
    {Tool::laser, "laser"},     {Tool::counter, "counter"},
};

constexpr std::pair<CaptionSize, const char*> sizeNames[] = {
    {CaptionSize::small, "small"}, {CaptionSize::medium, "medium"}, {CaptionSize::large, "large"}};

constexpr std::pair<CaptionListMode, const char*> listNames[] = {
    {CaptionListMode::none, "none"},
    {CaptionListMode::bullet, "bullet"},
    {CaptionListMode::numbered, "numbered"}};

constexpr std::pair<CaptionAnchorEdge, const char*> edgeNames[] = {
    {CaptionAnchorEdge::left, "left"}, {CaptionAnchorEdge::right, "right"}};

} // namespace

QString rawValue(Tool tool) {
    return toRaw(tool, toolNames);
}
std::optional<Tool> toolFromRaw(QStringView raw) {
    return fromRaw(raw, toolNames);
}

QString rawValue(CaptionSize size) {
    return toRaw(size, sizeNames);
}
std::optional<CaptionSize> captionSizeFromRaw(QStringView raw) {
    return fromRaw(raw, sizeNames);
}

// Sizes rise from small to large: 18, 24 and 32 points.
qreal pointSize(CaptionSize size) {
    switch (size) {
    case CaptionSize::small:
        return 18;
    case CaptionSize::medium:
        return 24;
    case CaptionSize::large:
        return 32;
    }
    // Reached only for a value outside the three enumerators, such as one cast from an integer,
    // which falls back to the medium size.
    return 24;
}

QString rawValue(CaptionListMode mode) {
    return toRaw(mode, listNames);
}
std::optional<CaptionListMode> captionListModeFromRaw(QStringView raw) {
    return fromRaw(raw, listNames);
}

QString rawValue(CaptionAnchorEdge edge) {
    return toRaw(edge, edgeNames);
}
std::optional<CaptionAnchorEdge> captionAnchorEdgeFromRaw(QStringView raw) {
    return fromRaw(raw, edgeNames);
}

} // namespace markora
