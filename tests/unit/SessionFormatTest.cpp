#include "model/SessionFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

using namespace markora;

namespace {

DisplayMarks sample() {
    DisplayMarks marks;
    marks.display = {QStringLiteral("HDMI-1 \"left\" / ü"), QRect(-1920, 40, 1920, 1080)};
    marks.annotations.push_back(
        Annotation::make(Tool::pen, QColor(255, 59, 48), 4,
                         {QPointF(0.1, 0.2), QPointF(1.0 / 3.0, 1e-9), QPointF(-5.5, 1919.999)}));
    marks.annotations.push_back(
        Annotation::make(Tool::highlighter, QColor(255, 204, 0, 128), 18, {QPointF(3, 4)}));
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
    for (Tool tool : {Tool::line, Tool::rectangle, Tool::ellipse})
        marks.annotations.push_back(
            Annotation::make(tool, Qt::green, 2, {QPointF(5, 6), QPointF(70, 80)}));
    marks.savedAt = QDateTime(QDate(2026, 3, 29), QTime(1, 59, 58, 999), QTimeZone::utc());
    return marks;
}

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

QByteArray withField(const QByteArray& text, const QString& path, const QJsonValue& value) {
    QJsonObject root = QJsonDocument::fromJson(text).object();
    const QStringList parts = path.split(QLatin1Char('.'));
    if (parts.size() == 1) {
        root.insert(parts[0], value);
    } else if (parts[0] == QStringLiteral("screen")) {
        QJsonObject screen = root.value(QStringLiteral("screen")).toObject();
        screen.insert(parts[1], value);
        root.insert(QStringLiteral("screen"), screen);
    } else { // "mark.<field>": the first mark
        QJsonArray list = root.value(QStringLiteral("marks")).toArray();
        QJsonObject first = list[0].toObject();
        if (value.isUndefined())
            first.remove(parts[1]);
        else
            first.insert(parts[1], value);
        list[0] = first;
        root.insert(QStringLiteral("marks"), list);
    }
    return QJsonDocument(root).toJson();
}

} // namespace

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
    earlier.savedAt.reset();
    const QByteArray text = encodeDisplayMarks(earlier);
    EXPECT_FALSE(text.contains("savedAt"));
    const auto decoded = decodeDisplayMarks(text);
    ASSERT_TRUE(decoded.marks) << decoded.error.toStdString();
    EXPECT_EQ(decoded.marks->annotations, earlier.annotations);
    EXPECT_FALSE(decoded.marks->savedAt);
}

TEST(SessionFormat, AnEmptyListIsReadAsEmpty) {
    const DisplayMarks empty{{QStringLiteral("A"), QRect(0, 0, 10, 10)}, {}};
    const auto decoded = decodeDisplayMarks(encodeDisplayMarks(empty));
    ASSERT_TRUE(decoded.marks);
    EXPECT_TRUE(decoded.marks->annotations.empty());
}

TEST(SessionFormat, EveryCutOfAFileIsRefusedWithAReason) {
    const QByteArray text = encodeDisplayMarks(sample());
    // A prefix of a JSON object is never itself a complete JSON object.
    for (qsizetype length = 0; length < text.size(); length += 7) {
        const auto decoded = decodeDisplayMarks(text.left(length));
        EXPECT_FALSE(decoded.marks) << "length " << length;
        EXPECT_FALSE(decoded.error.isEmpty());
    }
}

TEST(SessionFormat, RefusesWhatItDidNotWrite) {
    const QByteArray good = encodeDisplayMarks(sample());
    const QJsonValue missing = QJsonValue(QJsonValue::Undefined);
    const QByteArray oneStep =
        encodeDisplayMarks({{QStringLiteral("A"), QRect(0, 0, 9, 9)}, {step(1, {1, 1})}});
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
        {"a step in version 1", withField(oneStep, QStringLiteral("version"), 1)},
        {"a step without its number", withField(oneStep, QStringLiteral("mark.number"), missing)},
        {"a step numbered zero", withField(oneStep, QStringLiteral("mark.number"), 0)},
        {"a step numbered 2.5", withField(oneStep, QStringLiteral("mark.number"), 2.5)},
        {"the laser is no mark",
         withField(good, QStringLiteral("mark.tool"), QStringLiteral("laser"))},
        {"the eraser is no mark",
         withField(good, QStringLiteral("mark.tool"), QStringLiteral("eraser"))},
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
        {"unknown tool", withField(good, QStringLiteral("mark.tool"), QStringLiteral("spray"))},
        {"cursor is no mark",
         withField(good, QStringLiteral("mark.tool"), QStringLiteral("cursor"))},
        {"colour by name", withField(good, QStringLiteral("mark.color"), QStringLiteral("red"))},
        {"colour of 12-bit precision",
         withField(good, QStringLiteral("mark.color"), QStringLiteral("#ffff3b340"))},
        {"colour garbage", withField(good, QStringLiteral("mark.color"), QStringLiteral("#zz"))},
        {"negative width", withField(good, QStringLiteral("mark.lineWidth"), -1)},
        {"huge width", withField(good, QStringLiteral("mark.lineWidth"), 1e300)},
        {"width as text", withField(good, QStringLiteral("mark.lineWidth"), QStringLiteral("4"))},
        {"odd coordinates", withField(good, QStringLiteral("mark.points"), QJsonArray{1, 2, 3})},
        {"no points", withField(good, QStringLiteral("mark.points"), QJsonArray{})},
        {"coordinate as text",
         withField(good, QStringLiteral("mark.points"), QJsonArray{1, QStringLiteral("2")})},
        {"coordinate far away",
         withField(good, QStringLiteral("mark.points"), QJsonArray{1, 1e12})},
        {"bad id", withField(good, QStringLiteral("mark.id"), QStringLiteral("not-a-uuid"))},
        {"no id", withField(good, QStringLiteral("mark.id"), missing)},
        {"text a number", withField(good, QStringLiteral("mark.text"), 5)},
        {"formatting a list", withField(good, QStringLiteral("mark.formatting"), QJsonArray{})},
        {"unknown edge", withField(good, QStringLiteral("mark.anchorEdge"), QStringLiteral("up"))},
        {"zero wrap width", withField(good, QStringLiteral("mark.wrapWidth"), 0)},
    };
    for (const auto& c : cases) {
        const auto decoded = decodeDisplayMarks(c.text);
        EXPECT_FALSE(decoded.marks) << c.what;
        EXPECT_FALSE(decoded.error.isEmpty()) << c.what;
    }
    EXPECT_TRUE(decodeDisplayMarks(good).marks) << "the unchanged file is read";
}

TEST(SessionFormat, PressureAndSmoothingAreStoredOnlyForMarksThatHaveThem) {
    DisplayMarks marks = sample();
    const QByteArray mouseOnly = encodeDisplayMarks(marks);
    EXPECT_FALSE(mouseOnly.contains("pressures")) << "a mouse's marks keep the older form";
    EXPECT_FALSE(mouseOnly.contains("smooth"));

    Annotation tablet = Annotation::make(Tool::highlighter, Qt::blue, 6,
                                         {QPointF(1, 2), QPointF(30, 40), QPointF(50, 41)});
    tablet.pressures = {0, 1.0 / 3.0, 1};
    tablet.smooth = true;
    marks.annotations.push_back(tablet);
    const QByteArray text = encodeDisplayMarks(marks);
    EXPECT_EQ(text.count("pressures"), 1);
    EXPECT_EQ(text.count("smooth"), 1);
    const auto decoded = decodeDisplayMarks(text);
    ASSERT_TRUE(decoded.marks) << decoded.error.toStdString();
    EXPECT_EQ(decoded.marks->annotations, marks.annotations);
}

TEST(SessionFormat, RefusesPressuresThatDoNotFitTheirPoints) {
    const QByteArray good = encodeDisplayMarks(sample()); // the first mark has three points
    const struct {
        const char* what;
        QJsonValue value;
    } cases[] = {
        {"too few", QJsonArray{0.5, 0.5}},
        {"too many", QJsonArray{0.5, 0.5, 0.5, 0.5}},
        {"above one", QJsonArray{0.5, 1.5, 0.5}},
        {"below zero", QJsonArray{0.5, -0.1, 0.5}},
        {"as text", QJsonArray{0.5, QStringLiteral("0.5"), 0.5}},
        {"not a list", 0.5},
    };
    for (const auto& c : cases) {
        const auto decoded =
            decodeDisplayMarks(withField(good, QStringLiteral("mark.pressures"), c.value));
        EXPECT_FALSE(decoded.marks) << c.what;
    }
    EXPECT_FALSE(decodeDisplayMarks(withField(good, QStringLiteral("mark.smooth"), 1)).marks);
    const auto fitting = decodeDisplayMarks(
        withField(good, QStringLiteral("mark.pressures"), QJsonArray{0, 0.25, 1}));
    ASSERT_TRUE(fitting.marks) << fitting.error.toStdString();
    EXPECT_EQ(fitting.marks->annotations.front().pressures, (std::vector<qreal>{0, 0.25, 1}));
}

TEST(SessionFormat, NumberedStepsComeBackWithTheirNumbersInAFileOfVersion2) {
    DisplayMarks marks = sample();
    marks.annotations.push_back(step(1, {50, 60}));
    marks.annotations.push_back(step(7, {80.5, 90}));
    const QByteArray text = encodeDisplayMarks(marks);
    EXPECT_EQ(QJsonDocument::fromJson(text).object().value(QStringLiteral("version")).toInt(), 2);
    const auto decoded = decodeDisplayMarks(text);
    ASSERT_TRUE(decoded.marks) << decoded.error.toStdString();
    EXPECT_EQ(decoded.marks->annotations, marks.annotations);
    EXPECT_EQ(decoded.marks->annotations.back().stepNumber, 7);
}

TEST(SessionFormat, FilesWithoutStepsAreStillWrittenAsVersion1ForEarlierCopies) {
    const QByteArray text = encodeDisplayMarks(sample());
    EXPECT_EQ(QJsonDocument::fromJson(text).object().value(QStringLiteral("version")).toInt(), 1);
    EXPECT_FALSE(text.contains("\"number\""));
}

TEST(SessionFormat, AFileOfTheFirstVersionIsRead) {
    const auto decoded = decodeDisplayMarks(QByteArray(firstVersionFile));
    ASSERT_TRUE(decoded.marks) << decoded.error.toStdString();
    EXPECT_EQ(decoded.marks->display,
              (DisplayKey{QStringLiteral("HDMI-1"), QRect(0, 0, 1920, 1080)}));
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
    EXPECT_TRUE(decodeDisplayMarks(later).error.contains(QStringLiteral("version 9")));
}

TEST(SessionFormat, ACaptionOfAHundredThousandCharactersRoundTrips) {
    QString text;
    const QString piece = QStringLiteral("ab\u05D0\u0301😀 ");
    while (text.size() < 100000)
        text += piece;
    DisplayMarks marks{{QStringLiteral("A"), QRect(0, 0, 800, 600)},
                       {Annotation::make(Tool::text, Qt::red, 2, {QPointF(1, 1)}, text)}};
    const auto decoded = decodeDisplayMarks(encodeDisplayMarks(marks));
    ASSERT_TRUE(decoded.marks);
    EXPECT_EQ(decoded.marks->annotations.front().text, text);
}
