/*
 * Tests for encodeDisplayMarks and decodeDisplayMarks. A display's marks are encoded to JSON text,
 * sometimes edited with withField, and decoded again. A fault at file level (root, format,
 * version, screen, marks list or save time) refuses the whole file: no marks and a non-empty
 * error. A single mark that does not fit is left out and counted in droppedMarks, and the other
 * marks still come back, with error also set. The encoder writes version 1 unless a numbered step
 * is present, which makes it version 2.
 */
#include "model/SessionFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

using namespace markora;

namespace {

// Covers each drawing tool except the counter. The display name holds quotes, a slash and a
// non-ASCII letter, and the rectangle starts at a negative x, so the encoder must escape text and
// keep signs.
DisplayMarks sample() {
    DisplayMarks marks;
    marks.display = {QStringLiteral("HDMI-1 \"left\" / ü"), QRect(-1920, 40, 1920, 1080)};
    // Values such as 1/3, 1e-9 and 1919.999 pass the exact equality checks later only if the text
    // keeps every digit of each coordinate.
    marks.annotations.push_back(
        Annotation::make(Tool::pen, QColor(255, 59, 48), 4,
                         {QPointF(0.1, 0.2), QPointF(1.0 / 3.0, 1e-9), QPointF(-5.5, 1919.999)}));
    // An alpha of 128 checks that the alpha channel of the colour survives the round trip.
    marks.annotations.push_back(
        Annotation::make(Tool::highlighter, QColor(255, 204, 0, 128), 18, {QPointF(3, 4)}));
    // An arrow with a caption, formatting, a right anchor edge and a fractional wrap width of
    // 333.25, so every caption field is written and read for a tool other than text.
    marks.annotations.push_back(Annotation::make(
        Tool::arrow, Qt::blue, 6, {QPointF(1, 2), QPointF(300, 400)},
        QStringLiteral("Tail caption"),
        CaptionFormatting{true, false, CaptionSize::large, CaptionListMode::numbered},
        CaptionAnchorEdge::right, 333.25));
    // Right-to-left, combining marks and emoji survive as they are.
    marks.annotations.push_back(Annotation::make(
        Tool::text, Qt::black, 2, {QPointF(10, 700)},
        QStringLiteral("שלום e\u0301\u0301 👩‍👩‍👧 \u202Eback\u202C\n• two"),
        CaptionFormatting{false, true, CaptionSize::small, CaptionListMode::bullet}));
    // Three two-point shapes with equal colour, width and points, so only their tool tells them
    // apart in the file.
    for (Tool tool : {Tool::line, Tool::rectangle, Tool::ellipse})
        marks.annotations.push_back(
            Annotation::make(tool, Qt::green, 2, {QPointF(5, 6), QPointF(70, 80)}));
    // The save time has milliseconds and is in UTC, so it must come back to the millisecond.
    marks.savedAt = QDateTime(QDate(2026, 3, 29), QTime(1, 59, 58, 999), QTimeZone::utc());
    return marks;
}

// Builds a counter mark at one point and then sets its stepNumber. Any such mark in a file makes
// the encoder write version 2.
Annotation step(int number, QPointF centre) {
    Annotation mark = Annotation::make(Tool::counter, QColor(0, 122, 255), 8, {centre});
    mark.stepNumber = number;
    return mark;
}

// A file as the first version of the format was written, before numbered steps.
constexpr char firstVersionFile[] =
    R"({"format":"markora-display-marks","marks":[)"
    R"({"anchorEdge":"left","color":"#ffff3b30","id":"6f9619ff-8b86-d011-b42d-00cf4fc964ff",)"
    R"("lineWidth":4,"points":[10,20,30.5,40],"tool":"pen","wrapWidth":460},)"
    R"({"anchorEdge":"right","color":"#ff000000","formatting":{"bold":true,"italic":false,)"
    R"("list":"none","size":"large"},"id":"0b5a2a4e-5bd0-4d5e-8a9e-1f8f51a3c2d7","lineWidth":2,)"
    R"("points":[100,200],"text":"Hi","tool":"text","wrapWidth":333}],)"
    R"("savedAt":"2026-03-29T01:59:58.999Z",)"
    R"("screen":{"height":1080,"name":"HDMI-1","width":1920,"x":0,"y":0},"version":1})";

// Returns text with one field set. A bare name sets a root field, "screen.<f>" sets a field of the
// screen object, and any other dotted path changes the first entry of marks. The result is
// serialised again by QJsonDocument, so spacing and key order may differ from the encoder's
// output.
QByteArray withField(const QByteArray& text, const QString& path, const QJsonValue& value) {
    // Text that is not a JSON object gives an empty root here, so callers pass only encoder
    // output.
    QJsonObject root = QJsonDocument::fromJson(text).object();
    const QStringList parts = path.split(QLatin1Char('.'));
    if (parts.size() == 1) {
        // A Null value is stored as JSON null, which is how the "no version" case keeps the key
        // but with no number.
        root.insert(parts[0], value);
    } else if (parts[0] == QStringLiteral("screen")) {
        QJsonObject screen = root.value(QStringLiteral("screen")).toObject();
        screen.insert(parts[1], value);
        root.insert(QStringLiteral("screen"), screen);
    } else { // "mark.<field>": the first mark
        QJsonArray list = root.value(QStringLiteral("marks")).toArray();
        // list[0] needs at least one mark, and every caller's file has one.
        QJsonObject first = list[0].toObject();
        // Undefined removes the field from the first mark, which is how the "no id" and "no
        // number" cases are built.
        if (value.isUndefined())
            first.remove(parts[1]);
        else
            first.insert(parts[1], value);
        // QJsonArray and QJsonObject are values, so each edited copy must be written back into its
        // parent, or the change is lost.
        list[0] = first;
        root.insert(QStringLiteral("marks"), list);
    }
    return QJsonDocument(root).toJson();
}

} // namespace

// Equality on display, annotations and savedAt needs every field of every tool to survive
// encoding: caption, formatting, anchor edge and wrap width included.
TEST(SessionFormat, EveryKindOfMarkComesBackExactly) {
    const DisplayMarks original = sample();
    const DecodedDisplayMarks decoded = decodeDisplayMarks(encodeDisplayMarks(original));
    ASSERT_TRUE(decoded.marks) << decoded.error.toStdString();
    EXPECT_EQ(decoded.marks->display, original.display);
    EXPECT_EQ(decoded.marks->annotations, original.annotations);
    EXPECT_EQ(decoded.marks->savedAt, original.savedAt);
}

TEST(SessionFormat, FilesWithoutTheTimeOfTheSaveAreRead) {
    DisplayMarks earlier = sample();
    // Without a save time, the encoder must leave the key out rather than write null, and the
    // decoder must accept a file with no key.
    earlier.savedAt.reset();
    const QByteArray text = encodeDisplayMarks(earlier);
    EXPECT_FALSE(text.contains("savedAt"));
    const auto decoded = decodeDisplayMarks(text);
    ASSERT_TRUE(decoded.marks) << decoded.error.toStdString();
    EXPECT_EQ(decoded.marks->annotations, earlier.annotations);
    EXPECT_FALSE(decoded.marks->savedAt);
}

TEST(SessionFormat, AnEmptyListIsReadAsEmpty) {
    // Aggregate initialisation leaves annotations empty and savedAt at its default.
    const DisplayMarks empty{{QStringLiteral("A"), QRect(0, 0, 10, 10)}, {}};
    const auto decoded = decodeDisplayMarks(encodeDisplayMarks(empty));
    ASSERT_TRUE(decoded.marks);
    EXPECT_TRUE(decoded.marks->annotations.empty());
}

// Steps of 7 through lengths 0, 7, 14 and so on give cuts that land inside keys, strings and
// numbers, including the empty text. length < size keeps the whole file out of the loop.
TEST(SessionFormat, EveryCutOfAFileIsRefusedWithAReason) {
    const QByteArray text = encodeDisplayMarks(sample());
    // A prefix of a JSON object is never itself a complete JSON object.
    for (qsizetype length = 0; length < text.size(); length += 7) {
        const auto decoded = decodeDisplayMarks(text.left(length));
        EXPECT_FALSE(decoded.marks) << "length " << length;
        EXPECT_FALSE(decoded.error.isEmpty());
    }
}

// Each case spoils one thing at file level, and every one must yield no marks and a reason.
TEST(SessionFormat, RefusesWhatItDidNotWrite) {
    const QByteArray good = encodeDisplayMarks(sample());
    // Cases include: a version of 3, 0 or 1.5, version as text, or version as null; screen fields
    // of the wrong kind or a zero width; marks as an object; and a save time that is not a time.
    // The last case puts its offset in the save time so that the moment in UTC falls outside the
    // years the format holds.
    const struct {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"binary garbage", QByteArray("\x00\xff\xfe{\x01", 5)},
        {"a JSON list", "[1,2,3]"},
        {"another program's JSON", R"({"version":1,"marks":[]})"},
        {"a later version", withField(good, QStringLiteral("version"), 3)},
        {"an earlier version", withField(good, QStringLiteral("version"), 0)},
        {"a fractional version", withField(good, QStringLiteral("version"), 1.5)},
        {"version as text", withField(good, QStringLiteral("version"), QStringLiteral("1"))},
        {"no version", withField(good, QStringLiteral("version"), QJsonValue::Null)},
        {"screen width zero", withField(good, QStringLiteral("screen.width"), 0)},
        {"screen x fractional", withField(good, QStringLiteral("screen.x"), 1.5)},
        {"screen name a number", withField(good, QStringLiteral("screen.name"), 7)},
        {"marks an object", withField(good, QStringLiteral("marks"), QJsonObject())},
        {"saved at a number", withField(good, QStringLiteral("savedAt"), 1774749598)},
        {"saved at no time",
         withField(good, QStringLiteral("savedAt"), QStringLiteral("last Tuesday"))},
        {"saved after the year 9999",
         withField(good, QStringLiteral("savedAt"), QStringLiteral("9999-12-31T23:30:00-01:00"))},
    };
    for (const auto& c : cases) {
        const auto decoded = decodeDisplayMarks(c.text);
        EXPECT_FALSE(decoded.marks) << c.what;
        EXPECT_FALSE(decoded.error.isEmpty()) << c.what;
    }
    // Decoding the unedited file succeeds, so each refusal above comes from its edit alone.
    EXPECT_TRUE(decodeDisplayMarks(good).marks) << "the unchanged file is read";
}

// One mark it did not write costs that mark alone: the display gets the others back.
TEST(SessionFormat, AMarkItDidNotWriteIsLeftOutAndTheOthersAreRead) {
    // Each case spoils the first mark only, and every case must still yield marks, with the
    // spoiled mark left out.
    const DisplayMarks original = sample();
    const QByteArray good = encodeDisplayMarks(original);
    // The marks expected back when the first mark of sample is left out.
    const std::vector<Annotation> others(original.annotations.begin() + 1,
                                         original.annotations.end());
    const QJsonValue missing = QJsonValue(QJsonValue::Undefined);
    // A two-step file is written as version 2; withField edits its first step.
    const QByteArray steps = encodeDisplayMarks(
        {{QStringLiteral("A"), QRect(0, 0, 9, 9)}, {step(1, {1, 1}), step(2, {5, 5})}});
    // The second step as decoded from the unedited file, which is the one mark expected to remain
    // when the first step is spoiled.
    const std::vector<Annotation> secondStep{decodeDisplayMarks(steps).marks->annotations.back()};
    const struct {
        const char* what;
        QByteArray text;
        std::vector<Annotation> read;
    } cases[] = {
        {"a step in version 1", withField(steps, QStringLiteral("version"), 1), {}},
        {"a step without its number", withField(steps, QStringLiteral("mark.number"), missing),
         secondStep},
        {"a step numbered zero", withField(steps, QStringLiteral("mark.number"), 0), secondStep},
        {"a step numbered 2.5", withField(steps, QStringLiteral("mark.number"), 2.5), secondStep},
        {"a step above the highest number",
         withField(steps, QStringLiteral("mark.number"), maxStepNumber + 1), secondStep},
        {"the laser is no mark",
         withField(good, QStringLiteral("mark.tool"), QStringLiteral("laser")), others},
        {"the eraser is no mark",
         withField(good, QStringLiteral("mark.tool"), QStringLiteral("eraser")), others},
        {"unknown tool", withField(good, QStringLiteral("mark.tool"), QStringLiteral("spray")),
         others},
        {"cursor is no mark",
         withField(good, QStringLiteral("mark.tool"), QStringLiteral("cursor")), others},
        {"colour by name", withField(good, QStringLiteral("mark.color"), QStringLiteral("red")),
         others},
        {"colour of 12-bit precision",
         withField(good, QStringLiteral("mark.color"), QStringLiteral("#ffff3b340")), others},
        {"colour garbage", withField(good, QStringLiteral("mark.color"), QStringLiteral("#zz")),
         others},
        {"negative width", withField(good, QStringLiteral("mark.lineWidth"), -1), others},
        {"huge width", withField(good, QStringLiteral("mark.lineWidth"), 1e300), others},
        {"width as text", withField(good, QStringLiteral("mark.lineWidth"), QStringLiteral("4")),
         others},
        {"odd coordinates", withField(good, QStringLiteral("mark.points"), QJsonArray{1, 2, 3}),
         others},
        {"no points", withField(good, QStringLiteral("mark.points"), QJsonArray{}), others},
        {"coordinate as text",
         withField(good, QStringLiteral("mark.points"), QJsonArray{1, QStringLiteral("2")}),
         others},
        {"coordinate far away", withField(good, QStringLiteral("mark.points"), QJsonArray{1, 1e12}),
         others},
        {"bad id", withField(good, QStringLiteral("mark.id"), QStringLiteral("not-a-uuid")),
         others},
        {"no id", withField(good, QStringLiteral("mark.id"), missing), others},
        {"text a number", withField(good, QStringLiteral("mark.text"), 5), others},
        {"formatting a list", withField(good, QStringLiteral("mark.formatting"), QJsonArray{}),
         others},
        {"unknown edge", withField(good, QStringLiteral("mark.anchorEdge"), QStringLiteral("up")),
         others},
        {"zero wrap width", withField(good, QStringLiteral("mark.wrapWidth"), 0), others},
    };
    for (const auto& c : cases) {
        const auto decoded = decodeDisplayMarks(c.text);
        ASSERT_TRUE(decoded.marks) << c.what << ": " << decoded.error.toStdString();
        EXPECT_EQ(decoded.marks->annotations, c.read) << c.what;
        // Forcing version 1 on the steps file leaves out both counters, so only that case drops
        // two marks.
        EXPECT_EQ(decoded.droppedMarks, c.what == std::string_view("a step in version 1") ? 2 : 1)
            << c.what;
        // A partial read still sets error, so callers can tell the user that marks were left out.
        EXPECT_FALSE(decoded.error.isEmpty()) << c.what;
    }
    // The unedited file drops nothing and leaves error empty, so an empty error means every mark
    // was read.
    const auto whole = decodeDisplayMarks(good);
    EXPECT_EQ(whole.droppedMarks, 0);
    EXPECT_TRUE(whole.error.isEmpty());
}

TEST(SessionFormat, PressureAndSmoothingAreStoredOnlyForMarksThatHaveThem) {
    DisplayMarks marks = sample();
    const QByteArray mouseOnly = encodeDisplayMarks(marks);
    // No mark in sample has pressures or smoothing, so neither key appears and the text keeps the
    // form without them.
    EXPECT_FALSE(mouseOnly.contains("pressures")) << "a mouse's marks keep the older form";
    EXPECT_FALSE(mouseOnly.contains("smooth"));

    Annotation tablet = Annotation::make(Tool::highlighter, Qt::blue, 6,
                                         {QPointF(1, 2), QPointF(30, 40), QPointF(50, 41)});
    // One pressure per point; 1/3 checks that pressures round-trip at full precision.
    tablet.pressures = {0, 1.0 / 3.0, 1};
    tablet.smooth = true;
    marks.annotations.push_back(tablet);
    const QByteArray text = encodeDisplayMarks(marks);
    // Only the tablet mark writes the keys, so each appears exactly once.
    EXPECT_EQ(text.count("pressures"), 1);
    EXPECT_EQ(text.count("smooth"), 1);
    const auto decoded = decodeDisplayMarks(text);
    ASSERT_TRUE(decoded.marks) << decoded.error.toStdString();
    EXPECT_EQ(decoded.marks->annotations, marks.annotations);
}

// Earlier versions could write a stylus's stroke with pressures missing at its end, or a
// pressure that was not a number as null: such a stroke reads as it was drawn, at a full
// press there. Anything else that does not fit leaves the mark out.
TEST(SessionFormat, PressuresReadAsDrawnOrTheMarkIsLeftOut) {
    // Each case replaces the pressures of the first mark, a pen with three points.
    const DisplayMarks original = sample(); // the first mark has three points
    const QByteArray good = encodeDisplayMarks(original);
    // An empty optional marks the cases where the first mark must be left out.
    const std::optional<std::vector<qreal>> left;
    const struct {
        const char* what;
        QJsonValue value;
        std::optional<std::vector<qreal>> read; // none: the mark is left out
    } cases[] = {
        {"one per point", QJsonArray{0, 0.25, 1}, std::vector<qreal>{0, 0.25, 1}},
        {"too few", QJsonArray{0.5, 0.25}, std::vector<qreal>{0.5, 0.25, 1}},
        {"null for not a number", QJsonArray{0.5, QJsonValue::Null, 0.25},
         std::vector<qreal>{0.5, 1, 0.25}},
        {"too many", QJsonArray{0.5, 0.5, 0.5, 0.5}, left},
        {"above one", QJsonArray{0.5, 1.5, 0.5}, left},
        {"below zero", QJsonArray{0.5, -0.1, 0.5}, left},
        {"as text", QJsonArray{0.5, QStringLiteral("0.5"), 0.5}, left},
        {"not a list", 0.5, left},
    };
    for (const auto& c : cases) {
        const auto decoded =
            decodeDisplayMarks(withField(good, QStringLiteral("mark.pressures"), c.value));
        ASSERT_TRUE(decoded.marks) << c.what << ": " << decoded.error.toStdString();
        const Annotation& first = decoded.marks->annotations.front();
        if (c.read) {
            // A matching id shows that the first mark itself was read, not a later one.
            EXPECT_EQ(first.id(), original.annotations.front().id()) << c.what;
            EXPECT_EQ(first.pressures, *c.read) << c.what;
        } else {
            EXPECT_EQ(decoded.marks->annotations.size(), original.annotations.size() - 1) << c.what;
            // With the first mark left out, the front of the list is the second mark of sample,
            // whose id differs.
            EXPECT_NE(first.id(), original.annotations.front().id()) << c.what;
        }
    }
    // smooth written as the number 1 rather than a Boolean leaves out the mark.
    const auto smooth = decodeDisplayMarks(withField(good, QStringLiteral("mark.smooth"), 1));
    EXPECT_EQ(smooth.droppedMarks, 1);
}

// A stroke whose stylus lost its pressure part way, or reported one that is not a number,
// is saved with one pressure per point, each a number, and reads back whole.
TEST(SessionFormat, AStrokeWhoseStylusLostItsPressureIsSavedSoThatItReadsBack) {
    // Here the encoder, not the decoder, must write a valid pressure for every point.
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const qreal infinity = std::numeric_limits<qreal>::infinity();
    const struct {
        const char* what;
        std::vector<qreal> pressures;
        std::vector<qreal> read;
    } cases[] = {
        {"lost after two points", {0.25, 0.5}, {0.25, 0.5, 1, 1}},
        {"not a number", {0.25, nan, 0.5, 0.75}, {0.25, 1, 0.5, 0.75}},
        {"infinite", {infinity, -infinity, 0.5, 0.75}, {1, 1, 0.5, 0.75}},
        {"too hard", {0.25, 3, 0.5}, {0.25, 1, 0.5, 1}},
    };
    for (const auto& c : cases) {
        Annotation stroke = Annotation::make(
            Tool::pen, Qt::red, 6, {QPointF(1, 1), QPointF(2, 3), QPointF(4, 4), QPointF(6, 5)});
        stroke.pressures = c.pressures;
        const QByteArray text =
            encodeDisplayMarks({{QStringLiteral("A"), QRect(0, 0, 90, 90)}, {stroke}});
        const auto decoded = decodeDisplayMarks(text);
        ASSERT_TRUE(decoded.marks) << c.what << ": " << decoded.error.toStdString();
        // No mark dropped shows that the encoder wrote only values the decoder accepts; the text
        // is printed on failure.
        EXPECT_EQ(decoded.droppedMarks, 0) << c.what << ": " << text.toStdString();
        ASSERT_EQ(decoded.marks->annotations.size(), 1u) << c.what;
        EXPECT_EQ(decoded.marks->annotations.front().pressures, c.read) << c.what;
    }
}

TEST(SessionFormat, NumberedStepsComeBackWithTheirNumbersInAFileOfVersion2) {
    DisplayMarks marks = sample();
    marks.annotations.push_back(step(1, {50, 60}));
    marks.annotations.push_back(step(7, {80.5, 90}));
    const QByteArray text = encodeDisplayMarks(marks);
    // Two counters in the file raise the written version to 2.
    EXPECT_EQ(QJsonDocument::fromJson(text).object().value(QStringLiteral("version")).toInt(), 2);
    const auto decoded = decodeDisplayMarks(text);
    ASSERT_TRUE(decoded.marks) << decoded.error.toStdString();
    EXPECT_EQ(decoded.marks->annotations, marks.annotations);
    EXPECT_EQ(decoded.marks->annotations.back().stepNumber, 7);
}

// Numbering goes on from the highest step there, and stops at the highest the format holds:
// the file with the next step reads back whole.
TEST(SessionFormat, TheNextStepAfterTheHighestNumberStillReadsBack) {
    // The first step is numbered maxStepNumber - 1. Each later number comes from nextStepNumber,
    // which sees the steps pushed before it. The decoder leaves out steps above maxStepNumber, so
    // reading back all four marks shows that no number went past that limit.
    DisplayMarks marks{{QStringLiteral("A"), QRect(0, 0, 90, 90)},
                       {step(maxStepNumber - 1, {1, 1})}};
    for (int i = 0; i < 3; ++i)
        marks.annotations.push_back(step(nextStepNumber(marks.annotations), {2.0 + i, 2}));
    const auto decoded = decodeDisplayMarks(encodeDisplayMarks(marks));
    ASSERT_TRUE(decoded.marks) << decoded.error.toStdString();
    EXPECT_EQ(decoded.droppedMarks, 0) << decoded.error.toStdString();
    EXPECT_EQ(decoded.marks->annotations, marks.annotations);
}

TEST(SessionFormat, FilesWithoutStepsAreStillWrittenAsVersion1ForEarlierCopies) {
    const QByteArray text = encodeDisplayMarks(sample());
    // With no step, the version stays 1 and no "number" key is written.
    EXPECT_EQ(QJsonDocument::fromJson(text).object().value(QStringLiteral("version")).toInt(), 1);
    EXPECT_FALSE(text.contains("\"number\""));
}

TEST(SessionFormat, AFileOfTheFirstVersionIsRead) {
    // Hand-written text in the first format, with its own ids, colours and screen at the origin.
    const auto decoded = decodeDisplayMarks(QByteArray(firstVersionFile));
    ASSERT_TRUE(decoded.marks) << decoded.error.toStdString();
    EXPECT_EQ(decoded.marks->display,
              (DisplayKey{QStringLiteral("HDMI-1"), QRect(0, 0, 1920, 1080)}));
    // The expected marks carry the ids from the file, since each id read must match the one
    // stored.
    const std::vector<Annotation> expected{
        Annotation(QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00cf4fc964ff")),
                   Tool::pen, QColor(255, 59, 48), 4, {QPointF(10, 20), QPointF(30.5, 40)}),
        Annotation(QUuid::fromString(QStringLiteral("0b5a2a4e-5bd0-4d5e-8a9e-1f8f51a3c2d7")),
                   Tool::text, Qt::black, 2, {QPointF(100, 200)}, QStringLiteral("Hi"),
                   CaptionFormatting{true, false, CaptionSize::large, CaptionListMode::none},
                   CaptionAnchorEdge::right, 333),
    };
    EXPECT_EQ(decoded.marks->annotations, expected);
    EXPECT_EQ(decoded.marks->savedAt,
              QDateTime(QDate(2026, 3, 29), QTime(1, 59, 58, 999), QTimeZone::utc()));
}

TEST(SessionFormat, SaysWhichVersionItCannotRead) {
    const QByteArray later = withField(encodeDisplayMarks(sample()), QStringLiteral("version"), 9);
    // The error names the version it found, here 9.
    EXPECT_TRUE(decodeDisplayMarks(later).error.contains(QStringLiteral("version 9")));
}

TEST(SessionFormat, ACaptionOfAHundredThousandCharactersRoundTrips) {
    QString text;
    // A right-to-left letter with a combining mark, an emoji and ASCII, repeated until the caption
    // holds at least 100000 UTF-16 units.
    const QString piece = QStringLiteral("ab\u05D0\u0301😀 ");
    while (text.size() < 100000)
        text += piece;
    DisplayMarks marks{{QStringLiteral("A"), QRect(0, 0, 800, 600)},
                       {Annotation::make(Tool::text, Qt::red, 2, {QPointF(1, 1)}, text)}};
    const auto decoded = decodeDisplayMarks(encodeDisplayMarks(marks));
    ASSERT_TRUE(decoded.marks);
    EXPECT_EQ(decoded.marks->annotations.front().text, text);
}
