// Pedigree pictures: the replay of a pedigree into the canvas and the drawing's geometry,
// worked out by hand from the cell sizes (cell 27, symbol half-size 10, node radius 5).
#include <gtest/gtest.h>

#include "serial/pedigree_picture.h"
#include "pictures_fixture.h"

namespace {

using namespace orv;
using orv_apptest::AddNuclear;
using orv_apptest::AddThreeGenerations;
using Strings = std::vector<std::string>;

const Strings kShapes = {"Rectangle", "Ellipse", "MoveTo", "LineTo", "TextOut"};

struct Built {
    CVesku1Doc doc;
    CPedigreeCanvas canvas;
    ValueLabels values;
};

std::unique_ptr<Built> Build(const std::function<void(CVesku1Doc&)>& fill) {
    auto b = std::make_unique<Built>();
    fill(b->doc);
    orv::smptest::BuildStructure(b->doc);
    return b;
}

Strings Draw(const CPedigreeCanvas& canvas, CDC& dc, const ValueLabels& values, bool useValues = false,
             const std::string& h1 = "", const std::string& h2 = "") {
    DrawPedigreePicture({0, 0, 0, 0}, canvas, dc, 27, 27, 10, 5, useValues, values, h1, h2);
    return {};
}

TEST(AppPedigreePicture, TrioIsTheResetFamily) {
    auto b = Build([](CVesku1Doc& d) { AddNuclear(d, "F", {1}); });
    ASSERT_TRUE(PreparePedigreePicture(b->canvas, b->doc, 0, nullptr, b->values));
    CRecordingDC dc;  // text of the default font: 8 x 16 per character
    Draw(b->canvas, dc, b->values);
    EXPECT_EQ(dc.OpStrings(kShapes), (Strings{
        "Rectangle(3,3,23,23)", "TextOut(5,5,\"Ff\")",                                   // father
        "Ellipse(57,3,77,23)", "TextOut(59,5,\"Fm\")",                                   // mother
        "Rectangle(30,30,50,50)", "TextOut(28,32,\"Fc1\")", "MoveTo(40,30)", "LineTo(40,27)",  // son
        "Ellipse(35,8,45,18)", "MoveTo(40,18)", "LineTo(40,27)", "MoveTo(40,27)", "LineTo(40,27)",  // node, drop, sibs
        "MoveTo(23,13)", "LineTo(35,13)", "MoveTo(45,13)", "LineTo(57,13)"}));          // marriage lines
    EXPECT_EQ(b->canvas.selIndex, -1);
}

TEST(AppPedigreePicture, SexesOfChildren) {
    struct Case {
        int sex;
        const char* shape;
    };
    // A daughter is a circle after one toggle; any code but 2 stays a square.
    for (const Case c : {Case{2, "Ellipse(30,30,50,50)"}, Case{1, "Rectangle(30,30,50,50)"},
                         Case{0, "Rectangle(30,30,50,50)"}, Case{7, "Rectangle(30,30,50,50)"}}) {
        SCOPED_TRACE(c.sex);
        auto b = Build([&](CVesku1Doc& d) { AddNuclear(d, "F", {c.sex}); });
        ASSERT_TRUE(PreparePedigreePicture(b->canvas, b->doc, 0, nullptr, b->values));
        CRecordingDC dc;
        Draw(b->canvas, dc, b->values);
        EXPECT_EQ(dc.OpStrings({"Rectangle", "Ellipse"})[2], c.shape);
    }
}

TEST(AppPedigreePicture, ThreeGenerationsAndSiblings) {
    auto b = Build([](CVesku1Doc& d) { AddThreeGenerations(d, "G"); });
    ASSERT_TRUE(PreparePedigreePicture(b->canvas, b->doc, 0, nullptr, b->values));
    const CPedigreeCanvas& c = b->canvas;
    ASSERT_EQ(c.memberCount, 5);
    ASSERT_EQ(c.familyCount, 2);
    std::map<std::string, const CanvasMember*> by;
    for (int i = 0; i < c.memberCount; ++i) by[c.members[i].name] = &c.members[i];
    ASSERT_EQ(by.size(), 5u);
    for (auto [name, gen] : std::vector<std::pair<std::string, int>>{{"1", 0}, {"2", 0}, {"3", 1}, {"4", 1}, {"5", 2}})
        EXPECT_EQ(by[name]->gen, gen) << name;
    EXPECT_EQ(by["3"]->sex, 1);  // the root's father keeps his square
    EXPECT_EQ(by["4"]->sex, 2);
    EXPECT_EQ(c.members[by["3"]->father].name, "1");
    EXPECT_EQ(c.members[by["3"]->mother].name, "2");
    EXPECT_EQ(c.members[by["5"]->father].name, "3");
    EXPECT_EQ(c.members[by["5"]->mother].name, "4");

    // A family of five children: the reset's son, then four offspring, daughters toggled.
    auto five = Build([](CVesku1Doc& d) { AddNuclear(d, "N", {1, 2, 2, 1, 2}); });
    ASSERT_TRUE(PreparePedigreePicture(five->canvas, five->doc, 0, nullptr, five->values));
    ASSERT_EQ(five->canvas.memberCount, 7);
    std::string sexes;
    for (int i = 2; i < 7; ++i) sexes += five->canvas.members[i].name + ":" + std::to_string(five->canvas.members[i].sex) + " ";
    EXPECT_EQ(sexes, "Nc1:1 Nc2:2 Nc3:2 Nc4:1 Nc5:2 ");
}

TEST(AppPedigreePicture, LaterMarriagesLieLowerOrAlternate) {
    // A father married five times (0, 2, 2, 4, 4 below the node's centre) and a mother
    // married five times (0, 2, -2, 4, -4).
    struct Case {
        int member;  // 0 the father, 1 the mother of the reset family
        std::vector<int> offsets;
    };
    for (const Case& c : {Case{0, {0, 2, 2, 4, 4}}, Case{1, {0, 2, -2, 4, -4}}}) {
        SCOPED_TRACE(c.member);
        CPedigreeCanvas canvas;
        canvas.ResetToNuclearFamily();
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(canvas.AddSpouse(c.member));
        canvas.members[c.member].name = "P";
        CRecordingDC dc;
        ValueLabels none;
        DrawPedigreePicture({0, 0, 0, 0}, canvas, dc, 27, 27, 10, 5, false, none, "", "");
        // The parent's line of each family, in family order: its y against the node's.
        const CanvasMember& parent = canvas.members[c.member];
        const int parentX = parent.col * 27 + 13;
        std::vector<int> offsets;
        const auto& ops = dc.Ops();
        for (size_t i = 0; i + 1 < ops.size(); ++i) {
            if (ops[i].name != "MoveTo" || ops[i + 1].name != "LineTo") continue;
            const int x1 = ops[i].args[0], y1 = ops[i].args[1], x2 = ops[i + 1].args[0];
            if (y1 != ops[i + 1].args[1]) continue;
            if (x1 == parentX + 10 || x2 == parentX - 10) offsets.push_back(y1 - 13);
        }
        EXPECT_EQ(offsets, c.offsets);
    }
}

TEST(AppPedigreePicture, LabelsAreCut) {
    struct Case {
        const char* text;
        bool value;
        const char* shown;
    };
    const Case cases[] = {
        {"  1.2345", true, "  1.234"},  // a real value: first seven characters
        {"12/14", true, "12/14"},       // a genotype, whole
        {"1/2|3/4", true, "1/23/4"},    // two loci: whole without "|"
        {"/1|2", true, "/1|2"},         // "/" first: no genotype, cut
        {"123456789 ", true, "1234567"},
        {"  A7  ", false, "A7"},        // a code without its blanks
    };
    for (const Case& c : cases) EXPECT_EQ(PictureLabel(c.text, c.value), c.shown) << c.text;
}

TEST(AppPedigreePicture, HighlightsFillMemberOrNode) {
    auto b = Build([](CVesku1Doc& d) { AddNuclear(d, "F", {1}); });
    ASSERT_TRUE(PreparePedigreePicture(b->canvas, b->doc, 0, nullptr, b->values));
    const std::string grey = "SelectBrush(0,12632256,0)", black = "SelectBrush(0,0,0)";
    auto brushBefore = [](const CRecordingDC& dc, const std::string& shape) {
        std::string last;
        for (const auto& op : dc.Ops()) {
            if (op.name == "SelectBrush") last = op.ToString();
            if (op.ToString() == shape) return last;
        }
        return std::string("none");
    };
    {
        CRecordingDC dc;
        Draw(b->canvas, dc, b->values, false, "Fc1", "");
        EXPECT_EQ(brushBefore(dc, "Rectangle(30,30,50,50)"), grey);
        EXPECT_NE(brushBefore(dc, "Rectangle(3,3,23,23)"), grey);
        EXPECT_NE(brushBefore(dc, "Ellipse(35,8,45,18)"), black);
    }
    {
        CRecordingDC dc;
        Draw(b->canvas, dc, b->values, false, "Ff", "Fm");
        EXPECT_EQ(brushBefore(dc, "Ellipse(35,8,45,18)"), black);
        EXPECT_NE(brushBefore(dc, "Rectangle(3,3,23,23)"), grey);  // both set: no member is grey
    }
}

TEST(AppPedigreePicture, MetafileEstimatesTextAndValuesLabel) {
    auto b = Build([](CVesku1Doc& d) {
        AddNuclear(d, "F", {1});
        orv::smptest::AddTrait<float>(d, 1, TraitChar::kReal, "W", {1.2345f, 22.5f, 3.0f}, kMissingFloat);
    });
    const TraitChar* trait = b->doc.traitList[0].get();
    ASSERT_TRUE(PreparePedigreePicture(b->canvas, b->doc, 0, trait, b->values));
    EXPECT_EQ(b->values[0], trait->FormatValue(0, b->doc.pmas, b->doc.pxmas, b->doc.ptextmas));
    CMetaFileDC dc(nullptr, CRect{0, 0, 100, 100}, "Structure");
    Draw(b->canvas, dc, b->values);
    // No attribute context: a label is 0.7 of the symbol half-size per character wide and
    // 1.8 of it high: "Ff" is (int)(10 x 2 x 0.7) = 14 by 18.
    EXPECT_EQ(dc.OpStrings({"TextOut"})[0], "TextOut(6,4,\"Ff\")");
    CMetaFileDC values(nullptr, CRect{0, 0, 100, 100}, "Structure");
    Draw(b->canvas, values, b->values, true);
    const std::string first = PictureLabel(b->values[0], true);
    EXPECT_EQ(orv_apptest::TextsOf(values.Ops()).front(), first);
}

std::vector<std::string> TextsOfOps(const std::vector<DcOp>& ops) { return orv_apptest::TextsOf(ops); }

TEST(AppPedigreePicture, ReplayStopsOrRefusesSafely) {
    // Hand-made records: a root trio (1 x 2 -> 3) and a family whose pivot (4) is drawn
    // nowhere: the picture ends after the root.
    auto make = [](std::vector<int32_t> ncv, int32_t members) {
        auto b = std::make_unique<Built>();
        for (int32_t i = 1; i <= members; ++i)
            orv::smptest::AddPerson(b->doc, "X", "x" + std::to_string(i), "", "", i == 2 ? 2 : 1, 1, 1, i, 0, 0);
        orv::smptest::AddPedigree(b->doc, "X", members);
        auto wa = std::make_unique<CWorkArrays>();
        wa->m_nIndividuals = members;
        wa->m_nPedigrees = 1;
        wa->ins = {1, 0, members};
        wa->icvl = {1, 0, static_cast<int32_t>(ncv.size())};
        wa->ncv = std::move(ncv);
        b->doc.Work_Array = std::move(wa);
        b->doc.Work_Array->LoadProbStat(b->doc);
        return b;
    };
    MessageBoxRecorder boxes;
    {
        auto b = make({3, 4, 4, 5, 6, 3, -1, 1, 2, 3}, 6);
        ASSERT_TRUE(PreparePedigreePicture(b->canvas, b->doc, 0, nullptr, b->values));
        EXPECT_EQ(b->canvas.memberCount, 3);
        EXPECT_EQ(b->canvas.members[2].name, "x3");
    }
    struct Refused {
        const char* what;
        std::vector<int32_t> ncv;
        int32_t members;
    };
    std::vector<int32_t> many;
    for (int i = 0; i < 64; ++i) many.insert(many.end(), {3, -1, 1, 2, 3});
    const Refused refused[] = {
        {"member number 60", {3, -1, 1, 2, 60}, 60},
        {"a member past the pedigree", {3, -1, 1, 2, 4}, 3},
        {"64 records", many, 3},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        auto b = make(r.ncv, r.members);
        EXPECT_FALSE(PreparePedigreePicture(b->canvas, b->doc, 0, nullptr, b->values));
        EXPECT_EQ(b->canvas.memberCount, 0);
    }
    // Children past the canvas's 40 members: refused before the canvas would show its box.
    auto sibship = [](int32_t children) {
        std::vector<int32_t> r{children + 2, -1, 1, 2};
        for (int32_t c = 0; c < children; ++c) r.push_back(3 + c);
        return r;
    };
    {
        auto b = make(sibship(39), 41);
        EXPECT_FALSE(PreparePedigreePicture(b->canvas, b->doc, 0, nullptr, b->values));
        auto ok = make(sibship(38), 40);
        EXPECT_TRUE(PreparePedigreePicture(ok->canvas, ok->doc, 0, nullptr, ok->values));
        EXPECT_EQ(ok->canvas.memberCount, 40);
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

class AppPedigreePictureSheet : public orv_apptest::PictureTest {};

TEST_F(AppPedigreePictureSheet, ThreeRowPedigreesAndTheLabelTraitsWidth) {
    orv::CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    const int rowH = view->m_nRowHeight;
    const int R = static_cast<int>(rowH * 1.5), s = static_cast<int>(R * 0.4);
    const int left = view->m_rcHeader.left + 25;  // column 1 starts after column 0 (25)
    // Trio "B" in rows 10 to 12: its picture from its first row; pedigree "A" (rows 2 to 9)
    // from its second row.
    auto expectFather = [&](int firstRow, int cellWidth) {
        CRecordingDC dc;
        view->DrawInto(&dc);
        const int d = (cellWidth - R) / 2;
        const int xc = left + cellWidth / 2, yc = view->m_nRowsTop + firstRow * rowH + R / 2;
        const std::string father = "Rectangle(" + std::to_string(xc - s - d) + "," + std::to_string(yc - s) + "," +
                                   std::to_string(xc + s + d) + "," + std::to_string(yc + s) + ")";
        return orv_apptest::Count(dc.OpStrings({"Rectangle"}), father);
    };
    // Father of B at row 10, of A one row below A's first (row 3; A's root is the family
    // of 3 x 5 whose father is 3, drawn in column 0 of the canvas).
    EXPECT_EQ(expectFather(10, R), 1);
    view->m_pLabelTrait = view->GetDocument()->traitList[0].get();  // Age
    view->UpdatePedigreeColumnTitle();
    EXPECT_EQ(expectFather(10, 3 * R), 1);
    CRecordingDC dc;
    view->DrawInto(&dc);
    const Strings texts = dc.OpStrings({"TextOut"});
    EXPECT_EQ(orv_apptest::Count(texts, "TextOut(" + std::to_string(left - 1) + "," +
                               std::to_string(view->m_nRowsTop + 12 * rowH) + ",\" B\")"),
              1);  // the trio's code on its last row
    EXPECT_EQ(orv_apptest::Count(TextsOfOps(dc.Ops()), "45"), 1);  // b1's age under its symbol
}

}  // namespace
