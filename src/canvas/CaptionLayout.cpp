#include "canvas/CaptionLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

namespace markora {

namespace {

const QString& roundedFamily() {
    // Resolved once: font matching is slow and the installed faces do not change under us.
    static const QString family = [] {
        const QString quicksand = QStringLiteral("Quicksand");
        if (QFontInfo(QFont(quicksand)).family().compare(quicksand, Qt::CaseInsensitive) == 0)
            return quicksand;
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

} // namespace

QFont captionFont(bool bold, bool italic, CaptionSize size) {
    QFont font(roundedFamily());
    font.setPixelSize(qRound(pointSize(size)));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    return font;
}

QFont captionFont(const CaptionFormatting& formatting) {
    return captionFont(formatting.bold, formatting.italic, formatting.size);
}

QString listMarker(QStringView line) {
    static const QString bullet = QStringLiteral("\u2022 ");
    if (line.startsWith(bullet))
        return bullet;
    static const QRegularExpression numbered(QStringLiteral("^\\d+\\.\\s"));
    const QRegularExpressionMatch match = numbered.match(line.toString());
    return match.hasMatch() ? match.captured(0) : QString();
}

ListParagraphStyle listParagraphStyle(QStringView line, const QFont& font) {
    ListParagraphStyle style;
    const QString marker = listMarker(line);
    if (!marker.isEmpty())
        style.headIndent = std::ceil(QFontMetricsF(font).horizontalAdvance(marker));
    return style;
}

void applyCaptionFormats(QTextDocument& document, const QFont& font, const QColor& color,
                         qreal wrapWidth, CaptionIndents indents) {
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    document.setTextWidth(wrapWidth);
    // A word longer than the wrap width breaks inside itself rather than running past it.
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(captionWrapMode);
    document.setDefaultTextOption(option);

    QTextCharFormat chars;
    chars.setFont(font);
    chars.setForeground(color);

    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const ListParagraphStyle style = indents == CaptionIndents::hanging
                                             ? listParagraphStyle(block.text(), font)
                                             : ListParagraphStyle{};
        QTextBlockFormat paragraph;
        paragraph.setAlignment(Qt::AlignLeft);
        paragraph.setLineHeight(style.lineHeightPercent, QTextBlockFormat::ProportionalHeight);
        // Qt indents continuation lines by the left margin and the first line additionally by
        // the text indent, so a negative text indent gives the hanging indent.
        paragraph.setLeftMargin(style.headIndent);
        paragraph.setTextIndent(style.firstLineHeadIndent - style.headIndent);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(paragraph);
        cursor.setBlockCharFormat(chars);
    }
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(chars);
    cursor.endEditBlock();
}

std::unique_ptr<QTextDocument> buildCaptionDocument(const QString& text, const QFont& font,
                                                    const QColor& color, qreal wrapWidth,
                                                    CaptionIndents indents) {
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setPlainText(text);
    applyCaptionFormats(*document, font, color, wrapWidth, indents);
    return document;
}

QSizeF captionTextSize(const QTextDocument& document) {
    // Asking for the size first lays the document out.
    const qreal height = document.documentLayout()->documentSize().height();
    // The widest line, measured line by line rather than by QTextDocument::idealWidth: since
    // Qt 6.8 a line that wraps after a space counts the slant of italic type past its last
    // letter, as if no space followed, and a right-anchored caption then ends short of its
    // anchor. The space ends such a line; the slant counts only where a letter does.
    qreal width = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QString text = block.text();
            const int last = line.textStart() + line.textLength() - 1;
            const bool endsInSpace =
                line.textLength() > 0 && last < text.size() && text.at(last).isSpace();
            const qreal extent = endsInSpace ? line.horizontalAdvance() : line.naturalTextWidth();
            width = std::max(width, layout->position().x() + line.x() + extent);
        }
    }
    return {std::ceil(width), std::ceil(height)};
}

} // namespace markora
