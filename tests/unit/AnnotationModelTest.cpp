/*
 * Tests the plain value types of the annotation model: the tool enumeration and its raw strings,
 * step numbers for counter marks, caption formatting values, annotation equality and the
 * drawing-action cases. Most tests walk a table of cases and tag each failure with the case's
 * name. Others build an annotation and change one field at a time to show that this field alone
 * breaks equality. Annotation::make gives each mark a fresh id, so tests that need two equal marks
 * build them through the caption helper, which uses a fixed id.
 */
#include "model/Annotation.h"
#include "model/DrawingAction.h"
#include "model/Tool.h"

#include <gtest/gtest.h>

using namespace markora;

TEST(ToolRawValues, ConstructionFromRawStringIsExactAndCaseSensitive) {
    struct Case {
        const char* raw;
        std::optional<Tool> expected;
    };
    // Surrounding whitespace and a different letter case both fail, so parsing does no trimming
    // and no case folding.
    const Case cases[] = {{"pen", Tool::pen},      {"Pen", std::nullopt}, {" pen", std::nullopt},
                          {"pen ", std::nullopt},  {"", std::nullopt},    {"eraser", Tool::eraser},
                          {"cursor", Tool::cursor}};
    for (const auto& c : cases)
        EXPECT_EQ(toolFromRaw(QString::fromLatin1(c.raw)), c.expected) << c.raw;
}

TEST(ToolRawValues, EveryCaseRoundTripsInToolbarOrder) {
    EXPECT_EQ(allTools.front(), Tool::cursor);
    EXPECT_EQ(allTools.back(), Tool::counter);
    const QStringList expected{"cursor",  "pen",  "highlighter", "arrow", "line",   "rectangle",
                               "ellipse", "text", "eraser",      "laser", "counter"};
    QStringList actual;
    for (const Tool tool : allTools) {
        actual << rawValue(tool);
        EXPECT_EQ(toolFromRaw(rawValue(tool)), tool);
    }
    EXPECT_EQ(actual, expected);
    EXPECT_FALSE(isDrawingTool(Tool::cursor));
    EXPECT_TRUE(isDrawingTool(Tool::text));
    EXPECT_TRUE(isDrawingTool(Tool::eraser));
    EXPECT_TRUE(isDrawingTool(Tool::laser));
    // Only cursor, eraser and laser leave no kept mark, and every other tool in allTools must,
    // checked over the whole list.
    for (const Tool tool : allTools)
        EXPECT_EQ(makesKeptMarks(tool),
                  tool != Tool::cursor && tool != Tool::eraser && tool != Tool::laser)
            << rawValue(tool).toStdString();
}

TEST(StepNumbers, TheNextIsOneAboveTheHighestStepPresent) {
    // Builds a counter mark and then overwrites its step number, so a case can hold any set of
    // numbers.
    const auto step = [](int number) {
        Annotation mark = Annotation::make(Tool::counter, Qt::red, 4, {QPointF(1, 1)});
        mark.stepNumber = number;
        return mark;
    };
    const Annotation pen = Annotation::make(Tool::pen, Qt::red, 4, {QPointF(1, 1), QPointF(2, 2)});
    // The next number ignores gaps and order: steps {2, 5, 1} give 6 because only the highest
    // counts, and the result stops at maxStepNumber rather than going past it.
    const struct {
        const char* what;
        std::vector<Annotation> marks;
        int next;
    } cases[] = {
        {"no marks", {}, 1},
        {"no steps among other marks", {pen}, 1},
        {"three steps", {step(1), step(2), step(3)}, 4},
        {"the highest undone or erased", {step(1), step(2)}, 3},
        {"a middle one erased", {step(1), step(3), pen}, 4},
        {"out of order after a redo", {step(2), pen, step(5), step(1)}, 6},
        {"just below the highest number", {step(maxStepNumber - 1)}, maxStepNumber},
        {"at the highest number", {step(3), step(maxStepNumber)}, maxStepNumber},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextStepNumber(c.marks), c.next) << c.what;
}

TEST(CaptionValues, RawValuesAndSizesFollowTheirTables) {
    QStringList sizes;
    for (const auto size : allCaptionSizes)
        sizes << rawValue(size);
    EXPECT_EQ(sizes, (QStringList{"small", "medium", "large"}));
    EXPECT_EQ(pointSize(CaptionSize::small), 18);
    EXPECT_EQ(pointSize(CaptionSize::medium), 24);
    EXPECT_EQ(pointSize(CaptionSize::large), 32);
    EXPECT_EQ(captionListModeFromRaw(u"numbered"), CaptionListMode::numbered);
    EXPECT_EQ(captionListModeFromRaw(u"Numbered"), std::nullopt);
    EXPECT_EQ(rawValue(CaptionListMode::bullet), "bullet");
    EXPECT_EQ(captionAnchorEdgeFromRaw(u"right"), CaptionAnchorEdge::right);
    EXPECT_EQ(captionSizeFromRaw(u"huge"), std::nullopt);

    // Default formatting is medium size with no list and both booleans false; changing only the
    // list mode makes it unequal.
    const CaptionFormatting defaults;
    EXPECT_EQ(defaults,
              (CaptionFormatting{false, false, CaptionSize::medium, CaptionListMode::none}));
    EXPECT_NE(defaults,
              (CaptionFormatting{false, false, CaptionSize::medium, CaptionListMode::bullet}));
}

namespace {
// Builds a text mark with every field given, including a fixed id, so two calls give equal
// annotations; make cannot do this because each call draws a new id.
Annotation caption(std::optional<CaptionFormatting> formatting) {
    return Annotation(QUuid::fromString(QStringLiteral("{6f9619ff-8b86-d011-b42d-00cf4fc964ff}")),
                      Tool::text, Qt::white, 4, {QPointF(10, 20)}, QStringLiteral("hi"), formatting,
                      CaptionAnchorEdge::left, 460);
}
} // namespace

TEST(AnnotationEquality, EveryFieldCounts) {
    const Annotation base = caption(CaptionFormatting{});
    EXPECT_EQ(base, caption(CaptionFormatting{}));

    // The id alone does not make two marks equal, and other fields alone do not either.
    auto morePoints = base;
    morePoints.points.push_back(QPointF(11, 21));
    EXPECT_EQ(morePoints.id(), base.id());
    EXPECT_NE(morePoints, base);

    EXPECT_NE(caption(std::nullopt), base) << "absent formatting differs from the default";

    auto nudged = base;
    nudged.points[0] = QPointF(10, 20.000000000001); // QPointF's own == would call these equal
    EXPECT_NE(nudged, base);

    auto otherColorSpec = base;
    // The same visible colour converted to HSV, showing that comparison includes the colour spec.
    otherColorSpec.color = QColor(Qt::white).toHsv();
    EXPECT_NE(otherColorSpec, base) << "colours in different colour spaces are unequal";

    // Each edit changes exactly one field of a copy, and every one must break equality, including
    // a half-unit change in wrap width.
    auto edits = std::vector<std::function<void(Annotation&)>>{
        [](Annotation& a) { a.tool = Tool::pen; },
        [](Annotation& a) { a.lineWidth = 2; },
        [](Annotation& a) { a.text = std::nullopt; },
        [](Annotation& a) { a.text = QStringLiteral("ho"); },
        [](Annotation& a) { a.captionAnchorEdge = CaptionAnchorEdge::right; },
        [](Annotation& a) { a.captionWrapWidth = 459.5; },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        auto changed = base;
        edits[i](changed);
        EXPECT_NE(changed, base) << "edit " << i;
    }

    // Two make calls with identical arguments still differ because each gets its own id; make also
    // sets the left anchor edge and a wrap width of 460.
    const auto fresh = Annotation::make(Tool::pen, Qt::red, 4, {QPointF(1, 1)});
    const auto other = Annotation::make(Tool::pen, Qt::red, 4, {QPointF(1, 1)});
    EXPECT_NE(fresh.id(), other.id());
    EXPECT_NE(fresh, other);
    EXPECT_EQ(fresh.points.size(), 1u);
    EXPECT_EQ(fresh.captionAnchorEdge, CaptionAnchorEdge::left);
    EXPECT_EQ(fresh.captionWrapWidth, 460);
}

TEST(DrawingActionCases, CarryTheirPayload) {
    const auto mark = Annotation::make(Tool::line, Qt::blue, 2, {QPointF(0, 0), QPointF(1, 1)});
    EXPECT_EQ(DrawingAction::add(mark).kind(), DrawingAction::Kind::add);
    EXPECT_EQ(DrawingAction::add(mark).annotation(), mark);
    EXPECT_EQ(DrawingAction::remove(mark).kind(), DrawingAction::Kind::remove);
    // A clear carries the whole list it removed, duplicates included, so two copies of one mark
    // count as two.
    const auto cleared = DrawingAction::clear({mark, mark});
    EXPECT_EQ(cleared.kind(), DrawingAction::Kind::clear);
    EXPECT_EQ(cleared.clearedAnnotations().size(), 2u);
}
