#pragma once

#include "model/Tool.h"

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringView>
#include <QTextOption>

#include <memory>

class QTextDocument;

namespace markora {

// The rounded caption face at the caption's size (18, 24 or 32 points, a point being one
// logical pixel). Quicksand when it is installed, otherwise the default UI face. Quicksand
// has no italic; Qt slants it.
QFont captionFont(bool bold, bool italic, CaptionSize size);
QFont captionFont(const CaptionFormatting& formatting);

// How caption lines wrap: at word boundaries, and inside a word only when it alone is wider
// than the wrap width.
inline constexpr QTextOption::WrapMode captionWrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;

// Line height of every caption line, as a proportion of the font's natural line height.
inline constexpr qreal captionLineHeightPercent = 125;

// The list marker a caption line starts with: "• ", or digits, a full stop and one white-space
// character; empty when the line has none.
QString listMarker(QStringView line);

// Paragraph geometry of one caption line. A list item's wrapped continuation lines line up
// with the text after its marker: the first line starts at 0, the others at `headIndent`.
struct ListParagraphStyle {
    qreal lineHeightPercent = captionLineHeightPercent;
    qreal firstLineHeadIndent = 0;
    qreal headIndent = 0;

    bool operator==(const ListParagraphStyle&) const = default;
};
ListParagraphStyle listParagraphStyle(QStringView line, const QFont& font);

enum class CaptionIndents {
    hanging, // committed captions: list items get hanging indents from their markers
    none,    // while editing: every line starts at the left edge
};

// THE layout of a caption, shared by the renderer and the caption editor so that what is typed
// is laid out exactly as it will be drawn.
//
// Builds a document holding `text` split at "\n" into one block per line, each block in `font`
// and `color`, with proportional line height 125 % and (with `CaptionIndents::hanging`) the
// hanging indent of `listParagraphStyle`. The document has no margin and wraps at `wrapWidth`
// (its text width), so that its content starts at (0, 0) and the laid-out text occupies
// `captionTextSize(document)`. Draw it with `drawContents` in a y-down coordinate system whose
// origin is the top-left corner of the text block.
//
// The editor keeps its own QTextEdit document: it can apply the same block and character
// formats with `applyCaptionFormats` instead of building a fresh document.
std::unique_ptr<QTextDocument>
buildCaptionDocument(const QString& text, const QFont& font, const QColor& color, qreal wrapWidth,
                     CaptionIndents indents = CaptionIndents::hanging);

// Gives every block of `document` the caption's character and block formats (font, colour,
// line height, indents as above) and sets its default font, zero margin and text width.
void applyCaptionFormats(QTextDocument& document, const QFont& font, const QColor& color,
                         qreal wrapWidth, CaptionIndents indents = CaptionIndents::hanging);

// The size the laid-out text occupies: the width of its widest line and its total height, each
// rounded up to a whole point. This is the caption's box, which hangs below its anchor.
QSizeF captionTextSize(const QTextDocument& document);

} // namespace markora
