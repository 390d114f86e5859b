/*
 * Converts a display's committed marks to and from compact JSON text. Encoding writes each mark's
 * fields, using the enum names from Tool.cpp, and picks the lowest format version that can hold
 * the marks. Decoding checks the document with small helpers that throw Refusal at the first bad
 * field. decodeDocument refuses the whole text for faults outside the marks list, but catches
 * refusals per mark, so a bad mark is dropped and counted while the rest are kept.
 * decodeDisplayMarks turns what is left into a DecodedDisplayMarks, keeping a newer version apart
 * from other faults.
 */
#include "model/SessionFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

namespace markora {
namespace {

// Written as "format" by the encoder; the decoder refuses any text whose "format" differs.
constexpr QLatin1StringView formatName("markora-display-marks");
// Far beyond any screen, but small enough that painting never meets an overflow.
constexpr double maxCoordinate = 1e6;
// Upper bound of a decoded line width; the lower bound is zero, and both ends are accepted.
constexpr double maxLineWidth = 1000;
// Upper bound of a decoded caption wrap width, whose lower bound is 1.
constexpr double maxWrapWidth = 1e5;

QJsonObject encodeFormatting(const CaptionFormatting& f) {
    // Enums are written by the names in Tool.cpp's tables, so a file does not depend on the enums'
    // numeric order.
    return {{QStringLiteral("bold"), f.bold},
            {QStringLiteral("italic"), f.italic},
            {QStringLiteral("size"), rawValue(f.size)},
            {QStringLiteral("list"), rawValue(f.list)}};
}

QJsonObject encodeAnnotation(const Annotation& a) {
    // Points are flattened to one list: (1,2),(3,4) become [1,2,3,4], which the decoder reads back
    // in pairs.
    QJsonArray points;
    for (const QPointF& p : a.points) {
        points.append(p.x());
        points.append(p.y());
    }
    // The colour is written with alpha first, as #AARRGGBB, nine characters, which the decoder's
    // length check admits.
    QJsonObject object{{QStringLiteral("id"), a.id().toString(QUuid::WithoutBraces)},
                       {QStringLiteral("tool"), rawValue(a.tool)},
                       {QStringLiteral("color"), a.color.name(QColor::HexArgb)},
                       {QStringLiteral("lineWidth"), a.lineWidth},
                       {QStringLiteral("points"), points},
                       {QStringLiteral("anchorEdge"), rawValue(a.captionAnchorEdge)},
                       {QStringLiteral("wrapWidth"), a.captionWrapWidth}};
    // Optional fields are left out rather than written as null; the decoder tells them apart with
    // contains.
    if (a.text)
        object.insert(QStringLiteral("text"), *a.text);
    if (a.captionFormatting)
        object.insert(QStringLiteral("formatting"), encodeFormatting(*a.captionFormatting));
    // Marks drawn with a mouse keep the form older versions wrote.
    if (!a.pressures.empty()) {
        QJsonArray pressures;
        // Written after fittedPressures with the point count, the same call the decoder makes
        // after reading them.
        for (const qreal pressure : fittedPressures(a.pressures, a.points.size()))
            pressures.append(pressure);
        object.insert(QStringLiteral("pressures"), pressures);
    }
    // Written only when true; an absent key decodes as false.
    if (a.smooth)
        object.insert(QStringLiteral("smooth"), true);
    // Only numbered steps carry a number, and writing one raises the file to version 2 through
    // versionFor.
    if (a.tool == Tool::counter)
        object.insert(QStringLiteral("number"), a.stepNumber);
    return object;
}

// Thrown inside the decoder only, to leave it at the first fault with its reason.
struct Refusal {
    QString reason;
};

// Thrown inside the decoder only, for a file of saved marks in a format newer than this one.
struct LaterVersion {
    QString reason;
};

// Every check below reports through this, so a fault unwinds straight to the per-mark catch in
// decodeDocument or to decodeDisplayMarks.
[[noreturn]] void refuse(const QString& reason) {
    throw Refusal{reason};
}

// An absent key is refused here; a key present as null passes and is then refused by the caller's
// type check.
QJsonValue field(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        refuse(QStringLiteral("\"%1\" is missing").arg(key));
    return value;
}

QString stringField(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = field(object, key);
    if (!value.isString())
        refuse(QStringLiteral("\"%1\" is not text").arg(key));
    return value.toString();
}

// Non-finite values are refused before the range test, and both bounds are inclusive, so a
// lineWidth of 0 or 1000 is accepted.
double numberIn(const QJsonValue& value, QLatin1StringView key, double low, double high) {
    if (!value.isDouble())
        refuse(QStringLiteral("\"%1\" is not a number").arg(key));
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < low || number > high)
        refuse(QStringLiteral("\"%1\" is out of range").arg(key));
    return number;
}

double numberField(const QJsonObject& object, QLatin1StringView key, double low, double high) {
    return numberIn(field(object, key), key, low, high);
}

bool boolField(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = field(object, key);
    if (!value.isBool())
        refuse(QStringLiteral("\"%1\" is not true or false").arg(key));
    return value.toBool();
}

QJsonObject objectField(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = field(object, key);
    if (!value.isObject())
        refuse(QStringLiteral("\"%1\" is not an object").arg(key));
    return value.toObject();
}

QJsonArray arrayField(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = field(object, key);
    if (!value.isArray())
        refuse(QStringLiteral("\"%1\" is not a list").arg(key));
    return value.toArray();
}

template <typename Enum>
Enum enumField(const QJsonObject& object, QLatin1StringView key,
               std::optional<Enum> (*fromRaw)(QStringView)) {
    // The text must equal a table name exactly, with case counted, so "Pen" is refused where "pen"
    // is read.
    const auto value = fromRaw(stringField(object, key));
    if (!value)
        refuse(QStringLiteral("\"%1\" has an unknown value").arg(key));
    return *value;
}

int intField(const QJsonObject& object, QLatin1StringView key, double low, double high) {
    const double number = numberField(object, key, low, high);
    // The range is checked first, so 2.5 within bounds is refused as not whole, and the cast only
    // sees whole numbers inside the given bounds.
    if (number != std::floor(number))
        refuse(QStringLiteral("\"%1\" is not a whole number").arg(key));
    return static_cast<int>(number);
}

CaptionFormatting decodeFormatting(const QJsonObject& object) {
    CaptionFormatting f;
    f.bold = boolField(object, QLatin1StringView("bold"));
    f.italic = boolField(object, QLatin1StringView("italic"));
    f.size = enumField(object, QLatin1StringView("size"), &captionSizeFromRaw);
    f.list = enumField(object, QLatin1StringView("list"), &captionListModeFromRaw);
    return f;
}

// The version a file needs: numbered steps came with the second.
int versionFor(const std::vector<Annotation>& marks) {
    // An empty list also gives version 1.
    const bool steps = std::any_of(marks.begin(), marks.end(),
                                   [](const Annotation& a) { return a.tool == Tool::counter; });
    return steps ? 2 : 1;
}

Annotation decodeAnnotation(const QJsonValue& value, int version) {
    if (!value.isObject())
        refuse(QStringLiteral("a mark is not an object"));
    const QJsonObject object = value.toObject();

    // Text QUuid cannot read gives a null id, which is refused below.
    const QUuid id = QUuid::fromString(stringField(object, QLatin1StringView("id")));
    if (id.isNull())
        refuse(QStringLiteral("\"id\" is not an identifier"));
    const Tool tool = enumField(object, QLatin1StringView("tool"), &toolFromRaw);
    // Only tools whose marks are kept may appear, so a saved eraser, laser or cursor mark is
    // refused.
    if (!makesKeptMarks(tool))
        refuse(QStringLiteral("\"tool\" makes no marks"));
    // The encoder writes version 2 whenever a numbered step is present, so a version 1 file
    // holding one is refused.
    if (tool == Tool::counter && version < 2)
        refuse(QStringLiteral("a numbered step in a file of version %1").arg(version));
    const QString colorName = stringField(object, QLatin1StringView("color"));
    const QColor color = QColor::fromString(colorName);
    // Only the forms written here: other precisions would not read back the same.
    const bool writtenForm = colorName.size() == 7 || colorName.size() == 9;
    // #RRGGBB is seven characters and #AARRGGBB nine; a three-digit form like #f00 is refused even
    // though QColor could read it.
    if (!colorName.startsWith(QLatin1Char('#')) || !writtenForm || !color.isValid())
        refuse(QStringLiteral("\"color\" is not a colour"));
    const double lineWidth = numberField(object, QLatin1StringView("lineWidth"), 0, maxLineWidth);

    const QJsonArray coordinates = arrayField(object, QLatin1StringView("points"));
    // An empty list or an odd count is refused: [1,2,3] leaves the last x without a y.
    if (coordinates.isEmpty() || coordinates.size() % 2 != 0)
        refuse(QStringLiteral("\"points\" is not a list of x, y pairs"));
    std::vector<QPointF> points;
    points.reserve(static_cast<std::size_t>(coordinates.size() / 2));
    // Each step reads one x at i and its y at i + 1; the even count checked above keeps i + 1 in
    // range.
    for (qsizetype i = 0; i < coordinates.size(); i += 2) {
        const QLatin1StringView key("points");
        points.emplace_back(numberIn(coordinates[i], key, -maxCoordinate, maxCoordinate),
                            numberIn(coordinates[i + 1], key, -maxCoordinate, maxCoordinate));
    }

    std::optional<QString> text;
    // Text and formatting may be absent, but when present they must have the right type or the
    // mark is refused.
    if (object.contains(QLatin1StringView("text")))
        text = stringField(object, QLatin1StringView("text"));
    std::optional<CaptionFormatting> formatting;
    if (object.contains(QLatin1StringView("formatting")))
        formatting = decodeFormatting(objectField(object, QLatin1StringView("formatting")));
    // Required on every mark, caption or not, because the encoder always writes both.
    const auto edge = enumField(object, QLatin1StringView("anchorEdge"), &captionAnchorEdgeFromRaw);
    const double wrapWidth = numberField(object, QLatin1StringView("wrapWidth"), 1, maxWrapWidth);

    std::vector<qreal> pressures;
    if (object.contains(QLatin1StringView("pressures"))) {
        const QLatin1StringView key("pressures");
        const QJsonArray values = arrayField(object, key);
        // Fewer values than points are accepted: [0.5] for three points passes, while four values
        // for three points are refused.
        if (std::size_t(values.size()) > points.size())
            refuse(QStringLiteral("\"pressures\" holds more values than there are points"));
        pressures.reserve(points.size());
        // Earlier versions could save a stroke whose stylus lost its pressure part way, with
        // values missing at the end, or a pressure that was not a number, as null: both read
        // as a full press, as they were drawn.
        for (const QJsonValue& pressure : values)
            pressures.push_back(pressure.isNull() ? 1.0 : numberIn(pressure, key, 0, 1));
        // The values read are fitted to the point count, as the encoder does before writing.
        pressures = fittedPressures(std::move(pressures), points.size());
    }
    // boolField is called only when the key is present, so an absent key means false but a present
    // non-boolean is refused.
    const bool smooth = object.contains(QLatin1StringView("smooth")) &&
                        boolField(object, QLatin1StringView("smooth"));

    Annotation mark(id, tool, color, lineWidth, std::move(points), std::move(text), formatting,
                    edge, wrapWidth);
    mark.pressures = std::move(pressures);
    mark.smooth = smooth;
    if (tool == Tool::counter)
        mark.stepNumber = intField(object, QLatin1StringView("number"), 1, maxStepNumber);
    return mark;
}

DecodedDisplayMarks decodeDocument(QByteArrayView text) {
    // The size is checked before parsing, so oversized text is never handed to the JSON parser.
    if (text.size() > maxDisplayMarksFileSize)
        refuse(QStringLiteral("too large"));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        refuse(
            QStringLiteral("not JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        refuse(QStringLiteral("not a JSON object"));
    const QJsonObject root = document.object();
    // A missing or non-text format is refused the same way as a wrong one.
    if (root.value(QLatin1StringView("format")).toString() != formatName)
        refuse(QStringLiteral("not a file of saved marks"));
    const QJsonValue versionValue = root.value(QLatin1StringView("version"));
    // A missing or non-numeric version reads as 0, which falls below the oldest version and is
    // refused as not known.
    const double version = versionValue.isDouble() ? versionValue.toDouble() : 0;
    // A newer version is thrown apart from other refusals so the caller can report it differently:
    // version 3 lands here, while 1.5 or 0 fail the check below.
    if (version > displayMarksFormatVersion)
        throw LaterVersion{QStringLiteral("version %1 comes from a later Markora (this one reads "
                                          "versions %2 to %3)")
                               .arg(versionValue.toVariant().toString())
                               .arg(oldestDisplayMarksFormatVersion)
                               .arg(displayMarksFormatVersion)};
    // Whole numbers only: 1.5 lies within range but is refused.
    if (version != std::floor(version) || version < oldestDisplayMarksFormatVersion)
        refuse(QStringLiteral("version %1 is not known (this Markora reads versions %2 to %3)")
                   .arg(versionValue.toVariant().toString())
                   .arg(oldestDisplayMarksFormatVersion)
                   .arg(displayMarksFormatVersion));

    // Faults in "screen" refuse the whole text, since without it the marks belong to no display.
    const QJsonObject screen = objectField(root, QLatin1StringView("screen"));
    DisplayMarks marks;
    marks.display.name = stringField(screen, QLatin1StringView("name"));
    const double limit = maxCoordinate;
    // Origins may be negative within the coordinate bound; width and height must be at least 1.
    marks.display.geometry = QRect(intField(screen, QLatin1StringView("x"), -limit, limit),
                                   intField(screen, QLatin1StringView("y"), -limit, limit),
                                   intField(screen, QLatin1StringView("width"), 1, limit),
                                   intField(screen, QLatin1StringView("height"), 1, limit));
    // Optional: files without "savedAt" decode with no time, but a present value must parse with
    // milliseconds.
    if (root.contains(QLatin1StringView("savedAt"))) {
        marks.savedAt = QDateTime::fromString(stringField(root, QLatin1StringView("savedAt")),
                                              Qt::ISODateWithMs);
        if (!marks.savedAt->isValid())
            refuse(QStringLiteral("\"savedAt\" is not a time"));
        // Only years the written form can hold, so that what is read writes back the same.
        const int year = marks.savedAt->toUTC().date().year();
        // The written form holds four-digit years from 1970, so a time outside 1970 to 9999 is
        // refused.
        if (year < 1970 || year > 9999)
            refuse(QStringLiteral("\"savedAt\" is out of range"));
    }
    const QJsonArray list = arrayField(root, QLatin1StringView("marks"));
    DecodedDisplayMarks decoded;
    marks.annotations.reserve(static_cast<std::size_t>(list.size()));
    // Each mark is decoded in its own try, so a refusal drops only that mark and the loop goes on.
    for (const QJsonValue& value : list) {
        try {
            marks.annotations.push_back(decodeAnnotation(value, int(version)));
        } catch (const Refusal& refusal) {
            // One mark that cannot be read costs that mark alone.
            if (decoded.droppedMarks++ == 0)
                decoded.error = refusal.reason;
        }
    }
    // Returned even when every mark was dropped: the display is still known, with an empty list of
    // annotations.
    decoded.marks = std::move(marks);
    return decoded;
}

} // namespace

QByteArray encodeDisplayMarks(const DisplayMarks& marks) {
    QJsonArray list;
    for (const Annotation& annotation : marks.annotations)
        list.append(encodeAnnotation(annotation));
    const QRect& g = marks.display.geometry;
    const QJsonObject screen{{QStringLiteral("name"), marks.display.name},
                             {QStringLiteral("x"), g.x()},
                             {QStringLiteral("y"), g.y()},
                             {QStringLiteral("width"), g.width()},
                             {QStringLiteral("height"), g.height()}};
    // The version comes from the marks, so a file without numbered steps is written as version 1.
    QJsonObject root{{QStringLiteral("format"), QString(formatName)},
                     {QStringLiteral("version"), versionFor(marks.annotations)},
                     {QStringLiteral("screen"), screen},
                     {QStringLiteral("marks"), list}};
    if (marks.savedAt)
        root.insert(QStringLiteral("savedAt"), marks.savedAt->toUTC().toString(Qt::ISODateWithMs));
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

DecodedDisplayMarks decodeDisplayMarks(QByteArrayView text) {
    try {
        return decodeDocument(text);
    } catch (const Refusal& refusal) {
        // Any refusal outside the per-mark loop leaves no marks at all, only the reason.
        return {std::nullopt, refusal.reason};
    } catch (const LaterVersion& later) {
        // A later version also leaves no marks, with laterVersion set and droppedMarks 0.
        return {std::nullopt, later.reason, 0, true};
    }
}

} // namespace markora
