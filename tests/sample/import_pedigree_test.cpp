// Individuals and pedigrees built from imported rows, the trait columns filled from them,
// and the bundled example imported, saved and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "import_example_data.h"
#include "import_test_util.h"
#include "sample/import_assignment.h"
#include "sample/import_reader.h"
#include "sample/vesku1doc.h"
#include "tests/common/test_files.h"
#include "tests/sample/unfit_fields_texts.h"

namespace orv {
namespace {

using importtest::SplitLines;
using importtest::SplitTabs;

// Keeps the document, the session and the assignment in one object, so the session outlives every
// use of the document's m_pImport pointer to it. After a refused run that pointer is still
// expected to equal the session's address.
struct Import {
    CVesku1Doc doc;
    CImportSession session;
    CImportAssignment assignment;
};

// Reads the file, takes the names from line 1 and the data from line 2, every trait
// column with an empty missing-value text, and runs OK.
std::unique_ptr<Import> ImportWithHeader(const std::string& path, int32_t expected = 0) {
    // The calls run in a fixed order: BeginImport reads the file, Init proposes roles and types,
    // the names line and first data row are set, and Run builds the sample. A failed BeginImport
    // is only recorded, so the later calls still run on whatever session it left.
    auto im = std::make_unique<Import>();
    EXPECT_TRUE(BeginImport(im->doc, im->session, path));
    im->assignment.Init(im->doc, im->session);
    im->assignment.SetNamesLine(im->session, 1);
    im->assignment.SetFirstRow(im->session, 2);
    // Run is expected to return 0 when the sample is built and 1 when it refuses the data. The
    // other tests show that a refusal leaves the document empty.
    EXPECT_EQ(im->assignment.Run(im->doc, im->session), expected);
    return im;
}

struct Expected {
    int32_t pedigree, member, father, mother, sex, proband;
};

// Compares the individuals in the order the rows were imported. The size is asserted first, so a
// short list stops the check before indexing past its end.
void ExpectIndividuals(const CVesku1Doc& doc, const std::vector<Expected>& expected) {
    ASSERT_EQ(doc.indList.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const CObInd& ind = *doc.indList[i];
        const Expected& e = expected[i];
        EXPECT_EQ(ind.GetPedigreeNumber(), e.pedigree) << "row " << i;
        EXPECT_EQ(ind.GetMemberNumber(), e.member) << "row " << i;
        EXPECT_EQ(ind.GetFatherNumber(), e.father) << "row " << i;
        EXPECT_EQ(ind.GetMotherNumber(), e.mother) << "row " << i;
        EXPECT_EQ(ind.GetSex(), e.sex) << "row " << i;
        EXPECT_EQ(ind.GetProband(), e.proband) << "row " << i;
    }
}

// The lookup goes through the key of the name. When no trait has that name, the expectation fails
// and a static default trait is returned, so the caller's reference stays valid and the test can
// go on.
const TraitChar& Trait(const CVesku1Doc& doc, const std::string& name) {
    const TraitChar* t = doc.GetTrait(doc.FindTraitKey(name));
    EXPECT_NE(t, nullptr) << name;
    static const TraitChar none;
    return t ? *t : none;
}

TEST(PedigreeBuild, SingleIndividualsThenPedigreesWithTraitColumns) {
    // Two rows have no pedigree code, A has eight members and B has three, and then the code A
    // comes again. b3's sex field "2x" is expected to read as 2.
    const std::string text =
        "Ped\tId\tFa\tMo\tSex\tPro\tCount\tLevel\tColour\n"
        "\tS1\t\t\t2\t1\t5\t1.5e1\tred\n"
        "\tS2\t\t\t1\t\t1.0\tx\tblue\n"
        "A\t1\t\t\t1\t1\tabc\t2.25\tred\n"
        "A\t2\t\t\t2\t1\t-\t\t\n"
        "A\t3\t1\t2\t1\t1\t7\t-0.5\tgreen\n"
        "A\t4\t1\t2\t2\t2\t\t3\tblue\n"
        "A\t5\t\t\t2\t1\t8\t4\tred\n"
        "A\t6\t\t\t1\t1\t9\t5\tred\n"
        "A\t7\t3\t5\t1\t3\t10\t6\tred\n"
        "A\t8\t6\t4\t2\t1\t11\t7\tred\n"
        "B\tb1\t\t\t1\t1\t12\t8\tred\n"
        "B\tb2\t\t\t2\t1\t13\t9\tred\n"
        "B\tb3\tb1\tb2\t2x\t2\t14\t10\tred\n"
        "A\t1\t\t\t1\t1\t15\t11\tred\n"
        "A\t2\t\t\t2\t1\t16\t12\tred\n"
        "A\t3\t1\t2\t1\t1\t17\t13\tred\n";
    auto start = [](const std::string& table) {
        auto im = std::make_unique<Import>();
        EXPECT_TRUE(BeginImport(im->doc, im->session, importtest::WriteFixture("family.txt", table)));
        CImportAssignment& a = im->assignment;
        a.Init(im->doc, im->session);
        a.SetNamesLine(im->session, 1);
        a.SetFirstRow(im->session, 2);
        // The types and missing texts are indexed from 0 in the file's column order, so index 6 is
        // Count and index 7 is Level.
        im->session.types[6] = TraitChar::kInteger;  // the user's choices over the proposed text types
        im->session.types[7] = TraitChar::kReal;
        im->session.missing[6] = " - ";  // trimmed when the trait is made
        return im;
    };
    // Records the message box texts, so the tests can compare them instead of waiting on a window.
    MessageBoxRecorder boxes;
    auto asked = start(text);
    // "abc" under Count and "x" under Level are no numbers, so the run is refused with 1 and a
    // single message lists both fields.
    ASSERT_EQ(asked->assignment.Run(asked->doc, asked->session), 1);
    // The texts that are no number are named before the sample is made; OK goes back.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{unfittext::Heading(2) +
                                                      "Column <Count>, string 4, individual A|1: \"abc\" is not a number\r\n"
                                                      "Column <Level>, string 3, individual |S2: \"x\" is not a number\r\n" +
                                                      unfittext::kNoNumberWhy + unfittext::kWayBack});
    // Nothing is built on a refusal. The document stays attached to the session, so the user can
    // go back to the panel and change the choices.
    EXPECT_TRUE(asked->doc.indList.empty());
    EXPECT_TRUE(asked->doc.traitList.empty());
    EXPECT_EQ(asked->doc.m_pImport, &asked->session);

    // The file mended ("abc" made the missing text "-"), "x" given as Level's missing value.
    std::string mended = text;
    // Count's missing text is "-" once trimmed, so the mended field, like row A2's "-", reads as
    // missing.
    mended.replace(mended.find("abc"), 3, "-");
    auto im = start(mended);
    // With "x" as Level's missing text, S2's Level reads as missing instead of being refused.
    im->session.missing[7] = "x";
    boxes.Clear();
    ASSERT_EQ(im->assignment.Run(im->doc, im->session), 0);
    EXPECT_TRUE(boxes.Texts().empty());
    const CVesku1Doc& doc = im->doc;

    // Rows without a pedigree code get pedigree number 0. Member numbers count from 1 within each
    // pedigree, and the father and mother numbers are member numbers of that pedigree; for
    // example, A7 has father 3 and mother 5.
    ExpectIndividuals(doc, {{0, 1, 0, 0, 2, 1}, {0, 2, 0, 0, 1, 0},  // single individuals
                            {1, 1, 0, 0, 1, 1}, {1, 2, 0, 0, 2, 1}, {1, 3, 1, 2, 1, 1}, {1, 4, 1, 2, 2, 2},
                            {1, 5, 0, 0, 2, 1}, {1, 6, 0, 0, 1, 1}, {1, 7, 3, 5, 1, 3}, {1, 8, 6, 4, 2, 1},
                            {2, 1, 0, 0, 1, 1}, {2, 2, 0, 0, 2, 1}, {2, 3, 1, 2, 2, 2},
                            // the code A again: a pedigree of its own
                            {3, 1, 0, 0, 1, 1}, {3, 2, 0, 0, 2, 1}, {3, 3, 1, 2, 1, 1}});
    // A successful run builds the work arrays, marks the document modified, detaches the session
    // and empties its lines.
    EXPECT_EQ(doc.m_nIndividuals, 16);
    ASSERT_EQ(doc.sampleList.size(), 3u);
    const struct {
        const char* code;
        int32_t number, members;
    } peds[] = {{"A", 1, 8}, {"B", 2, 3}, {"A", 3, 3}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(doc.sampleList[k]->GetCode(), peds[k].code);
        EXPECT_EQ(doc.sampleList[k]->GetNumber(), peds[k].number);
        EXPECT_EQ(doc.sampleList[k]->GetMemberCount(), peds[k].members);
        EXPECT_EQ(doc.sampleList[k]->IsExcluded(), 0);
    }
    ASSERT_NE(doc.Work_Array, nullptr);
    EXPECT_EQ(doc.Work_Array->m_nError, 0);
    EXPECT_EQ(doc.Work_Array->m_nIndividuals, 16);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.m_pImport, nullptr);
    EXPECT_TRUE(im->session.lines.empty());

    // Trait columns: integer "1.0" reads 1; an empty field and the missing-value text give
    // the missing value.
    const TraitChar& count = Trait(doc, "Count");
    const TraitChar& level = Trait(doc, "Level");
    const TraitChar& colour = Trait(doc, "Colour");
    ASSERT_EQ(count.m_nType, TraitChar::kInteger);
    ASSERT_EQ(level.m_nType, TraitChar::kReal);
    ASSERT_EQ(colour.m_nType, TraitChar::kText);
    EXPECT_EQ(count.m_strMissing, "-");
    EXPECT_EQ(count.m_nGridColumn, 6);
    // Rows in order are "5", "1.0", "-", "-", "7", "" and "8". These read 5, 1, missing, missing,
    // 7, missing and 8: an empty field and the missing text both give kMissingInt.
    const int32_t* c = doc.pmas[count.m_nSlot].get();
    const std::vector<int32_t> counts = {5, 1, kMissingInt, kMissingInt, 7, kMissingInt, 8};
    for (size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(c[i], counts[i]) << i;
    // Rows in order are "1.5e1", "x", "2.25", "", "-0.5" and "3". "x" is now the missing text, so
    // these read 15, missing, 2.25, missing, -0.5 and 3.
    const float* l = doc.pxmas[level.m_nSlot].get();
    const std::vector<float> levels = {15.0f, kMissingFloat, 2.25f, kMissingFloat, -0.5f, 3.0f};
    for (size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(l[i], levels[i]) << i;
    // Each text gets the next code when it first appears, so red is 1, blue is 2 and green is 3.
    // The empty field of row A2 is expected to hold 0.
    const int32_t* t = doc.ptextmas[colour.m_nSlot].get();
    const std::vector<int32_t> codes = {1, 2, 1, 0, 3, 2};  // red, blue, green in order of appearance
    for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(t[i], codes[i]) << i;
    EXPECT_EQ(colour.Phenotypes->GetName(3), "green");
    // One trait column of each type was made, so each type counts one column.
    EXPECT_EQ(doc.m_nIntColumns, 1);
    EXPECT_EQ(doc.m_nRealColumns, 1);
    EXPECT_EQ(doc.m_nTextColumns, 1);
}

// No row carries a pedigree code, so the two rows stay single individuals. The import also adds
// pedigree "1" with two parents and a child of theirs, all with proband code 2 and no trait
// values.
TEST(PedigreeBuild, TableWithoutPedigreeCodesGetsTheFamilyOfThree) {
    MessageBoxRecorder boxes;
    auto im = ImportWithHeader(
        importtest::WriteFixture("singles.txt", "P\tI\tF\tM\tS\tB\tValue\n\tS1\t\t\t2\t1\t4\n\t\t\t\t1\t1\t6\n"));
    const CVesku1Doc& doc = im->doc;
    ExpectIndividuals(doc, {{0, 1, 0, 0, 2, 1}, {0, 2, 0, 0, 1, 1}, {1, 1, 0, 0, 1, 2}, {1, 2, 0, 0, 2, 2},
                            {1, 3, 1, 2, 2, 2}});
    EXPECT_EQ(doc.m_nIndividuals, 5);
    ASSERT_EQ(doc.indList.size(), 5u);
    EXPECT_EQ(doc.indList[4]->GetFatherCode(), "1");
    EXPECT_EQ(doc.indList[4]->GetMotherCode(), "2");
    ASSERT_EQ(doc.sampleList.size(), 1u);
    EXPECT_EQ(doc.sampleList[0]->GetCode(), "1");
    EXPECT_EQ(doc.sampleList[0]->GetMemberCount(), 3);
    // The family reads empty rows: missing values in the trait column.
    const int32_t* v = doc.pmas[Trait(doc, "Value").m_nSlot].get();
    const std::vector<int32_t> values = {4, 6, kMissingInt, kMissingInt, kMissingInt};
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(v[i], values[i]) << i;
    EXPECT_TRUE(boxes.Texts().empty());

    // No import rows at all (the first import row past the names line): the family alone.
    MyStrAction parser;
    parser.ClassifyLine("P\tI\tF\tM\tS\tB");
    std::vector<std::string> rows;  // the data rows after the names line
    CVesku1Doc empty;
    ASSERT_EQ(CImportSession::ReadIndividuals(parser, rows, 1, 0, 1, 2, 3, 4, 5, empty), "");
    ASSERT_EQ(CImportSession::LinkParents(empty), "");
    ASSERT_EQ(CImportSession::BuildPedigrees(empty), "");
    ExpectIndividuals(empty, {{1, 1, 0, 0, 1, 2}, {1, 2, 0, 0, 2, 2}, {1, 3, 1, 2, 2, 2}});
    // The three have empty rows after the names line.
    EXPECT_EQ(rows, (std::vector<std::string>{"", "", ""}));
}

// Founders 1 and 2 with 14 children; seven of them married, each couple with one child:
// 30 members in 8 nuclear families. One more child of the founders makes 31.
std::string BigPedigree(bool extraChild) {
    // Builds one row of pedigree G. A father or mother of 0 leaves that field empty, and the
    // proband field is always 1.
    auto row = [](int id, int father, int mother, int sex) {
        return "G\t" + std::to_string(id) + "\t" + (father ? std::to_string(father) : "") + "\t" +
               (mother ? std::to_string(mother) : "") + "\t" + std::to_string(sex) + "\t1\n";
    };
    std::string text = row(1, 0, 0, 1) + row(2, 0, 0, 2);
    // Ids 3 to 16 are children of 1 and 2; odd ids get sex 1 and even ids get sex 2.
    for (int id = 3; id <= 16; ++id) text += row(id, 1, 2, id % 2 ? 1 : 2);
    // Children 3 to 9 each get a spouse of the other sex and one child. For k = 0, child 3 (sex 1)
    // gets spouse 17 (sex 2) and child 18 with father 3 and mother 17. With the 2 founders and 14
    // children, that makes 2 + 14 + 14 = 30 rows.
    for (int k = 0; k < 7; ++k) {
        const int child = 3 + k;
        const bool male = child % 2 == 1;
        text += row(17 + 2 * k, 0, 0, male ? 2 : 1);
        text += row(18 + 2 * k, male ? child : 17 + 2 * k, male ? 17 + 2 * k : child, 1);
    }
    // A fifteenth child of the founders becomes the 31st member of G.
    if (extraChild) text += row(31, 1, 2, 1);
    return text;
}

TEST(PedigreeBuild, ThirtyMembersPassAndThirtyOneAreRefused) {
    {
        MessageBoxRecorder boxes;
        Import im;
        // The fixture has no names line, and the run keeps the settings Init proposed.
        ASSERT_TRUE(BeginImport(im.doc, im.session, importtest::WriteFixture("p30.txt", BigPedigree(false))));
        im.assignment.Init(im.doc, im.session);
        EXPECT_EQ(im.assignment.Run(im.doc, im.session), 0);
        EXPECT_TRUE(boxes.Texts().empty());
        ASSERT_EQ(im.doc.sampleList.size(), 1u);
        EXPECT_EQ(im.doc.sampleList[0]->GetMemberCount(), 30);
        ASSERT_NE(im.doc.Work_Array, nullptr);
        EXPECT_EQ(im.doc.Work_Array->m_nPedigrees, 1);
    }
    MessageBoxRecorder boxes;
    Import im;
    ASSERT_TRUE(BeginImport(im.doc, im.session, importtest::WriteFixture("p31.txt", BigPedigree(true))));
    im.assignment.Init(im.doc, im.session);
    EXPECT_EQ(im.assignment.Run(im.doc, im.session), 1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Pedigree has more then 30 member, string number 31"});
    EXPECT_TRUE(im.doc.indList.empty());
}

// Both trios share the code F, so they pass the per-row checks as one pedigree of six. The refusal
// comes later, when the work arrays are built.
TEST(PedigreeBuild, StructureTheWorkArraysRefuseLeavesNoWorkArrays) {
    // Two unrelated trios under one code pass the row checks but are not one pedigree.
    const std::string text = "F\t1\t\t\t1\t1\nF\t2\t\t\t2\t1\nF\t3\t1\t2\t1\t1\n"
                             "F\t4\t\t\t1\t1\nF\t5\t\t\t2\t1\nF\t6\t4\t5\t1\t1\n";
    MessageBoxRecorder boxes;
    Import im;
    ASSERT_TRUE(BeginImport(im.doc, im.session, importtest::WriteFixture("two.txt", text)));
    im.assignment.Init(im.doc, im.session);
    // This refusal leaves no work arrays, individuals or pedigrees, and it does not mark the
    // document modified. The document also stays attached to the session.
    EXPECT_EQ(im.assignment.Run(im.doc, im.session), 1);
    EXPECT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(im.doc.Work_Array, nullptr);
    EXPECT_TRUE(im.doc.indList.empty());
    EXPECT_TRUE(im.doc.sampleList.empty());
    EXPECT_FALSE(im.doc.IsModified());
    EXPECT_NE(im.doc.m_pImport, nullptr);
}

// ---- The bundled example

using orv_test::SourcePath;

// Parses the whole text as a float and fails the test if any characters are left over. The result
// is compared exactly with the value the import stored.
float ReadFloat(const std::string& text) {
    float v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_EQ(r.ptr, text.data() + text.size()) << text;
    return v;
}

// Every individual, parent link, sex, proband code and trait value of the table, read
// from the text itself.
void ExpectSampleHoldsTable(const CVesku1Doc& doc, const std::string& table) {
    // The header is taken off, so each remaining line maps to indList at the same index. The ten
    // columns are the six pedigree columns followed by four traits.
    std::vector<std::string> lines = SplitLines(table);
    ASSERT_GE(lines.size(), 2u);
    const std::vector<std::string> names = SplitTabs(lines[0]);
    lines.erase(lines.begin());
    ASSERT_EQ(doc.indList.size(), lines.size());
    EXPECT_EQ(doc.m_nIndividuals, static_cast<int32_t>(lines.size()));
    ASSERT_EQ(names.size(), 10u);
    const TraitChar& height = Trait(doc, names[6]);
    const TraitChar& chol = Trait(doc, names[7]);
    const TraitChar& smoking = Trait(doc, names[8]);
    const TraitChar& marker = Trait(doc, names[9]);
    ASSERT_EQ(height.m_nType, TraitChar::kReal);
    ASSERT_EQ(chol.m_nType, TraitChar::kReal);
    ASSERT_EQ(smoking.m_nType, TraitChar::kText);
    ASSERT_EQ(marker.m_nType, TraitChar::kMarker);
    // The marker trait must carry exactly one locus.
    ASSERT_TRUE(marker.Loci && marker.Loci->GetLocusCount() == 1);

    std::string previousPed;
    int32_t pedigrees = 0;
    size_t pedigreeStart = 0;
    std::vector<int32_t> sizes;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> f = SplitTabs(lines[i]);
        ASSERT_EQ(f.size(), 10u) << lines[i];
        const CObInd& ind = *doc.indList[i];
        // A new pedigree starts wherever the code changes from the row before. Pedigrees are
        // numbered from 1 in file order, and members are numbered from 1 within each pedigree.
        if (f[0] != previousPed) {
            ++pedigrees;
            pedigreeStart = i;
            previousPed = f[0];
            sizes.push_back(0);
        }
        ++sizes.back();
        EXPECT_EQ(ind.GetPedigreeCode(), f[0]);
        EXPECT_EQ(ind.GetIndividualCode(), f[1]);
        EXPECT_EQ(ind.GetFatherCode(), f[2]);
        EXPECT_EQ(ind.GetMotherCode(), f[3]);
        EXPECT_EQ(ind.GetSex(), std::stoi(f[4]));
        EXPECT_EQ(ind.GetProband(), std::stoi(f[5]));
        EXPECT_EQ(ind.GetPedigreeNumber(), pedigrees);
        EXPECT_EQ(ind.GetMemberNumber(), static_cast<int32_t>(i - pedigreeStart) + 1);
        // Parent links point at the members that bear the parents' codes.
        for (const auto& [number, code] : {std::pair{ind.GetFatherNumber(), f[2]}, std::pair{ind.GetMotherNumber(), f[3]}}) {
            if (code.empty()) {
                EXPECT_EQ(number, 0);
                continue;
            }
            ASSERT_GT(number, 0) << lines[i];
            EXPECT_EQ(doc.indList[pedigreeStart + static_cast<size_t>(number) - 1]->GetIndividualCode(), code);
        }
        // An empty field must read as missing; any other field must equal the value or phenotype
        // name in the table.
        const float h = doc.pxmas[height.m_nSlot][i];
        if (f[6].empty()) EXPECT_TRUE(IsMissing(h)); else EXPECT_EQ(h, ReadFloat(f[6])) << lines[i];
        const float c = doc.pxmas[chol.m_nSlot][i];
        if (f[7].empty()) EXPECT_TRUE(IsMissing(c)); else EXPECT_EQ(c, ReadFloat(f[7])) << lines[i];
        const int32_t s = doc.ptextmas[smoking.m_nSlot][i];
        if (f[8].empty()) EXPECT_TRUE(IsMissingCode(s)); else EXPECT_EQ(smoking.Phenotypes->GetName(s), f[8]);
        const int32_t g = doc.ptextmas[marker.m_nSlot][i];
        if (f[9].empty()) EXPECT_TRUE(IsMissingCode(g)); else EXPECT_EQ(marker.Phenotypes->GetName(g), f[9]);
    }
    ASSERT_EQ(doc.sampleList.size(), sizes.size());
    for (size_t k = 0; k < sizes.size(); ++k) EXPECT_EQ(doc.sampleList[k]->GetMemberCount(), sizes[k]);
    ASSERT_NE(doc.Work_Array, nullptr);
    EXPECT_EQ(doc.Work_Array->m_nPedigrees, pedigrees);
}

TEST(PedigreeBuild, ExampleTableIsTheGeneratorsAndMeetsItsDescription) {
    const std::string table = example::MakeExampleTable();
    // Setting this environment variable rewrites the bundled table and the bundled sample from the
    // generator before they are compared.
    if (std::getenv("ORV_WRITE_EXAMPLE") != nullptr) {
        // Regenerates the bundled files: ORV_WRITE_EXAMPLE=1 test_sample --gtest_filter='*Example*'
        std::ofstream(SourcePath("examples/example.txt"), std::ios::binary) << table;
        auto im = ImportWithHeader(SourcePath("examples/example.txt"));
        ASSERT_TRUE(im->doc.OnSaveDocument(SourcePath("examples/example.smp")));
    }
    // The bundled copy must equal the generated table byte for byte.
    EXPECT_TRUE(importtest::ReadFile(orv_test::ExampleCopy("example.txt")) == table) << "examples/example.txt differs";

    // 40 pedigrees of 3 to 12 members, all but four with grandchildren.
    std::vector<std::string> lines = SplitLines(table);
    lines.erase(lines.begin());
    std::vector<int> sizes;
    std::vector<bool> threeGenerations;
    std::string previous;
    std::vector<std::string> withParents;
    // Starts a new pedigree at each change of code. withParents collects the codes of the rows
    // that have a father code; a row whose father or mother is among them marks its pedigree as
    // three generations.
    for (const std::string& line : lines) {
        const std::vector<std::string> f = SplitTabs(line);
        if (f[0] != previous) {
            sizes.push_back(0), threeGenerations.push_back(false), withParents.clear();
            previous = f[0];
        }
        ++sizes.back();
        // A child whose parent has parents is of the third generation.
        if (!f[2].empty() && (std::find(withParents.begin(), withParents.end(), f[2]) != withParents.end() ||
                              std::find(withParents.begin(), withParents.end(), f[3]) != withParents.end()))
            threeGenerations.back() = true;
        if (!f[2].empty()) withParents.push_back(f[1]);
    }
    ASSERT_EQ(sizes.size(), 40u);
    for (int s : sizes) {
        EXPECT_GE(s, 3);
        EXPECT_LE(s, 12);
    }
    // At least 36 of the 40 pedigrees must reach a third generation.
    EXPECT_GE(std::count(threeGenerations.begin(), threeGenerations.end(), true), 36);
}

// The same table is checked three ways: freshly imported, saved and opened again, and read from
// the bundled sample file.
TEST(PedigreeBuild, ExampleImportedSavedAndLoadedHoldsTheTable) {
    const std::string path = orv_test::ExampleCopy("example.txt");
    const std::string table = importtest::ReadFile(path);
    ASSERT_FALSE(table.empty());
    MessageBoxRecorder boxes;
    auto im = ImportWithHeader(path);
    EXPECT_TRUE(boxes.Texts().empty());
    ExpectSampleHoldsTable(im->doc, table);

    const std::string saved = importtest::TmpPath("example.smp");
    ASSERT_TRUE(im->doc.OnSaveDocument(saved));
    CVesku1Doc loaded;
    ASSERT_TRUE(loaded.OnOpenDocument(saved));
    ExpectSampleHoldsTable(loaded, table);

    // The bundled sample file holds the same table.
    CVesku1Doc bundled;
    ASSERT_TRUE(bundled.OnOpenDocument(orv_test::ExampleCopy("example.smp")));
    ExpectSampleHoldsTable(bundled, table);
}

// The bundled sample was made by importing the bundled table and saving it: an import of
// the table today writes the same bytes, and the bundled file re-saves unchanged.
TEST(PedigreeBuild, ExampleImportAndResaveWriteTheBundledBytes) {
    // The sample file is compared as raw bytes, so any change in import order or save format shows
    // up here.
    const std::string bundledBytes = importtest::ReadFile(orv_test::ExampleCopy("example.smp"));
    ASSERT_FALSE(bundledBytes.empty());
    MessageBoxRecorder boxes;
    auto im = ImportWithHeader(orv_test::ExampleCopy("example.txt"));
    const std::string imported = importtest::TmpPath("example-imported.smp");
    ASSERT_TRUE(im->doc.OnSaveDocument(imported));
    EXPECT_TRUE(importtest::ReadFile(imported) == bundledBytes) << "the import writes other bytes";

    CVesku1Doc bundled;
    ASSERT_TRUE(bundled.OnOpenDocument(orv_test::ExampleCopy("example.smp")));
    const std::string resaved = importtest::TmpPath("example-resaved.smp");
    ASSERT_TRUE(bundled.OnSaveDocument(resaved));
    EXPECT_TRUE(importtest::ReadFile(resaved) == bundledBytes) << "the re-save writes other bytes";
    EXPECT_TRUE(boxes.Texts().empty());
}

}  // namespace
}  // namespace orv
