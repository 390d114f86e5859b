/*
 * Implements the plain-text rules for caption lists using decimal digit strings instead of
 * integers, so numbered items of any length compare and increment without overflow. Text is split
 * at "\n" into views, and each line's leading digits or list marker is read. The per-line results
 * are then joined back with "\n". nextNumberPrefix supplies what listNewline inserts in numbered
 * mode, applyListMode rewrites every line's marker, and cleanedForCommit trims trailing empty
 * items.
 */
#include "canvas/CaptionListText.h"

#include "canvas/CaptionLayout.h"

#include <QStringList>

namespace markora::captionlist {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Length of the run of decimal digits at the start of `line`.
qsizetype leadingDigits(QStringView line) {
    qsizetype n = 0;
    while (n < line.size() && isAsciiDigit(line[n]))
        ++n;
    return n;
}

// Compares two non-negative decimal numbers of any length.
bool decimalLess(QStringView a, QStringView b) {
    const auto stripZeros = [](QStringView s) {
        qsizetype i = 0;
        // Stops one short of the end so an all-zero string keeps one "0": "000" becomes "0", not
        // empty.
        while (i + 1 < s.size() && s[i] == u'0')
            ++i;
        return s.mid(i);
    };
    a = stripZeros(a);
    b = stripZeros(b);
    // Once zeros are stripped, a longer digit string is the larger number, so "10" beats "9" by
    // length; equal lengths compare character by character, which follows numeric order for ASCII
    // digits.
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

// `digits` + 1, in decimal, without leading zeros.
QString decimalSuccessor(QStringView digits) {
    QString result = digits.toString();
    qsizetype i = result.size() - 1;
    // Trailing nines roll over to zero with a carry: "199" becomes "200"; when every digit was 9 a
    // leading 1 is prepended, so "99" becomes "100".
    while (i >= 0 && result[i] == u'9')
        result[i--] = u'0';
    if (i >= 0)
        result[i] = QChar(result[i].unicode() + 1);
    else
        result.prepend(u'1');
    // Drops leading zeros kept from the input, "007" → "008" → "8", leaving at least one digit.
    qsizetype zeros = 0;
    while (zeros + 1 < result.size() && result[zeros] == u'0')
        ++zeros;
    return result.mid(zeros);
}

QList<QStringView> splitLines(QStringView text) {
    return text.split(u'\n');
}

} // namespace

QString nextNumberPrefix(QStringView textBeforeCursor) {
    // Starting at "0" makes text with no numbered line yield "1. ".
    QStringView largest = u"0";
    for (const QStringView line : splitLines(textBeforeCursor)) {
        const qsizetype digits = leadingDigits(line);
        // A line counts only when its digits are followed directly by a full stop: "3. a" and
        // "12.b" count, "3 a" and "3" do not. For lines "2. x" and "10. y" the result is "11. ".
        if (digits > 0 && digits < line.size() && line[digits] == u'.' &&
            decimalLess(largest, line.first(digits)))
            largest = line.first(digits);
    }
    return decimalSuccessor(largest) + QStringLiteral(". ");
}

QString listNewline(CaptionListMode mode, QStringView textBeforeCursor) {
    switch (mode) {
    case CaptionListMode::bullet:
        return u'\n' + bulletMarker.toString();
    case CaptionListMode::numbered:
        return u'\n' + nextNumberPrefix(textBeforeCursor);
    case CaptionListMode::none:
        break;
    }
    return QStringLiteral("\n");
}

QString applyListMode(QStringView text, CaptionListMode mode) {
    QStringList lines;
    int number = 0;
    for (QStringView line : splitLines(text)) {
        // Strips any existing marker before adding the new one, so switching modes never stacks
        // markers; `number` counts every line, empty ones included.
        line = line.mid(listMarker(line).size());
        ++number;
        switch (mode) {
        case CaptionListMode::bullet:
            lines << bulletMarker.toString() + line.toString();
            break;
        case CaptionListMode::numbered:
            lines << QString::number(number) + QStringLiteral(". ") + line.toString();
            break;
        case CaptionListMode::none:
            lines << line.toString();
            break;
        }
    }
    return lines.join(u'\n');
}

QString cleanedForCommit(QStringView text) {
    // Only spaces and tabs around the marker count as empty; other white space is content.
    const auto trimSpacesAndTabs = [](QStringView line) {
        qsizetype begin = 0, end = line.size();
        while (begin < end && (line[begin] == u' ' || line[begin] == u'\t'))
            ++begin;
        while (end > begin && (line[end - 1] == u' ' || line[end - 1] == u'\t'))
            --end;
        return line.sliced(begin, end - begin);
    };
    const auto isEmptyItem = [](QStringView line) {
        const qsizetype digits = leadingDigits(line);
        // True when the trimmed line is the bare bullet glyph, or digits followed only by a full
        // stop such as "3.".
        return line == u"•" || (digits > 0 && line.size() == digits + 1 && line.back() == u'.');
    };
    QList<QStringView> lines = splitLines(text);
    // Only trailing empty items go; an empty item in the middle, or a trailing plain empty line,
    // stays.
    while (!lines.isEmpty() && isEmptyItem(trimSpacesAndTabs(lines.last())))
        lines.removeLast();
    QString result;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            result += u'\n';
        result += lines[i];
    }
    return result;
}

} // namespace markora::captionlist
