#pragma once

#include "model/Annotation.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

namespace markora {

// Which display a set of marks belongs to: the screen's name and its geometry in global
// coordinates. A display is the same one only when both match.
struct DisplayKey {
    QString name;
    QRect geometry;

    bool operator==(const DisplayKey&) const = default;
};

// The committed marks of one display, as kept on disk between runs.
struct DisplayMarks {
    DisplayKey display;
    std::vector<Annotation> annotations;
    // When they were written; files written before this was noted have none.
    std::optional<QDateTime> savedAt = std::nullopt;
};

// The newest version: files of a later one are not read. Fields added within a version, such
// as the time of the save, are optional, so that either side reads the other's files. Version
// 2 brought numbered steps; a file without any is still written as version 1, which copies
// from before then read.
inline constexpr int displayMarksFormatVersion = 2;
inline constexpr int oldestDisplayMarksFormatVersion = 1;
// One bound for both sides: files above this size are neither written nor read, so that
// nothing is saved that the next launch would set aside.
inline constexpr qsizetype maxDisplayMarksFileSize = 64 * 1024 * 1024;

// UTF-8 JSON text that `decodeDisplayMarks` reads back to an equal value.
QByteArray encodeDisplayMarks(const DisplayMarks& marks);

struct DecodedDisplayMarks {
    std::optional<DisplayMarks> marks;
    // Why the text was refused, or why the first mark left out could not be read; empty when
    // everything was read.
    QString error;
    // Marks that could not be read, and are not in `marks`.
    int droppedMarks = 0;
    // The text is saved marks of a later format than this one reads: only a later Markora
    // reads them.
    bool laterVersion = false;
};

// Reads text written by `encodeDisplayMarks`. Anything else (truncated, garbage, another
// version, a field of the wrong type, a value out of range) is refused with a short reason:
// the whole text when it lies outside the marks (nothing says which display they are for),
// otherwise each mark that holds it, while the others are read.
DecodedDisplayMarks decodeDisplayMarks(QByteArrayView text);

} // namespace markora
