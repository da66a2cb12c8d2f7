// The results tables and their saved variants: file elements of every version, built here
// byte by byte from the layout; the getters at their edges; filling a variant from a model
// description; the display flags; refused files.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "framework/core/msgbox.h"
#include "results/archtables.h"
#include "tests/common/scratch_dir.h"
#include "tests/sample/smp_fixture.h"
#include "archive_bytes.h"

namespace {

using namespace orv;
using orv::testing::Bytes;
using orv::testing::LoadAll;
using orv::testing::Stored;
using namespace orv::archtest;

// A table of the given code with one variant named "V1" and one "V2" (both of N n).
std::unique_ptr<Arch_tables> MakeTable(int32_t code, int32_t n) {
    auto t = std::make_unique<Arch_tables>();
    t->m_strName = "Table.1";
    t->m_strTraitName = "Height";
    t->m_strCovariate = "Age";
    t->m_strSecondName = "none";
    t->m_strSecondCovName = "Sex2";
    t->m_nMenuId = 0x8123;
    t->m_nTraitKey = 2;
    t->m_nCovariateKey = 1;
    t->m_nSecondKey = 4;
    t->m_nSecondCovKey = 6;
    t->m_nType = code;
    for (const char* name : {"V1", "V2"}) {
        t->m_variants.push_back(std::make_unique<Arch_column>());
        Fill(*t->m_variants.back(), name, code, n);
    }
    return t;
}

// The table element (version 4 on), its variants as a list of tagged objects: in the
// table's own archive the class "Arch_column" takes index 1 and the first variant 2.
Bytes TableElement(int32_t code, int32_t n) {
    Bytes b;
    b.str("Table.1").str("Height").str("Age").str("none").str("Sex2");
    b.i32(0x8123).ints({2, 1, 4, code, 6});
    b.u16(2).newClass("Arch_column");
    const Bytes v1 = VariantElement("V1", code, n);
    b.b.insert(b.b.end(), v1.b.begin(), v1.b.end());
    b.u16(0x8001);
    const Bytes v2 = VariantElement("V2", code, n);
    b.b.insert(b.b.end(), v2.b.begin(), v2.b.end());
    return b;
}

TEST(ArchiveRecords, GoldenBytesOfTablesByCodeAndStandardErrorCount) {
    for (int32_t code : {0, 1, 9}) {
        for (int32_t n : {0, 30}) {
            SCOPED_TRACE(::testing::Message() << "code " << code << " N " << n);
            auto table = MakeTable(code, n);
            const std::vector<uint8_t> expected = TableElement(code, n).b;
            ASSERT_EQ(Stored(*table), expected);
            Arch_tables loaded;
            ASSERT_TRUE(LoadAll(loaded, expected));
            EXPECT_EQ(Stored(loaded), expected);
            ASSERT_EQ(loaded.m_variants.size(), 2u);
            EXPECT_EQ(loaded.m_variants[1]->GetName(), "V2");
            EXPECT_EQ(loaded.m_nSecondCovKey, 6);
            EXPECT_EQ(loaded.m_strSecondCovName, "Sex2");
            EXPECT_EQ(loaded.m_nMenuId, 0x8123u);
            const Arch_column& v = *loaded.m_variants[0];
            EXPECT_EQ(v.GetAnalysisCode(), code);
            EXPECT_EQ(v.GetStdErrorCount(), n);
            EXPECT_EQ(v.m_excluded, kExcluded);
            // Rows 50-106 of a code-0 variant are not in the file: they keep "not in the model".
            EXPECT_EQ(v.m_rows[50].position, code == 0 ? -1 : 50 % 3 - 1);
            EXPECT_EQ(v.m_rows[106].reserved[0], code == 0 ? 0 : RowWord(106, 6));
        }
    }
}

TEST(ArchiveRecords, OlderVersionsReadTheirErrorBlocksAndLeaveTheRestZero) {
    struct Case {
        int32_t version;
        int errors, correlations;
    };
    for (const Case& c : {Case{1, 27, 378}, Case{2, 30, 378}, Case{3, 30, 465}, Case{6, 30, 465}}) {
        SCOPED_TRACE(c.version);
        Arch_column v;
        ASSERT_TRUE(LoadAll(v, VariantElement("Old", 9, 0, c.version).b, c.version));
        EXPECT_EQ(v.GetStdErrorCount(), 30);
        for (int i = 0; i < 30; ++i) EXPECT_EQ(v.GetEstimate(i), i < c.errors ? StdError(i) : 0.0) << i;
        for (int k = 0; k < 465; ++k) EXPECT_EQ(v.GetErrorCorrelation(k), k < c.correlations ? Correlation(k) : 0.0) << k;
        EXPECT_EQ(v.GetErrorCorrelation(465), Arch_column::kNoCorrelation);
        EXPECT_EQ(v.GetEstimate(30), Arch_column::kNoEstimate);
        EXPECT_EQ(v.GetLogLikelihood(), kLnL);
        EXPECT_EQ(v.m_excluded, kExcluded);
        // Written again, the variant carries its N and all 30 + 465 values.
        Arch_column again;
        ASSERT_TRUE(LoadAll(again, Stored(v)));
        EXPECT_EQ(again.GetEstimate(c.errors - 1), StdError(c.errors - 1));
    }
}

TEST(ArchiveRecords, VersionThreeTableGainsTheSecondCovariateWhenWrittenAgain) {
    Bytes old;
    old.str("T3").str("Height").str("none").str("none").i32(0).ints({2, 0, 0, 0}).u16(0);
    Arch_tables t;
    ASSERT_TRUE(LoadAll(t, old.b, 3));
    EXPECT_EQ(t.m_strSecondCovName, "none");
    EXPECT_EQ(t.m_nSecondCovKey, 0);
    EXPECT_EQ(t.m_nTraitKey, 2);
    Bytes now;
    now.str("T3").str("Height").str("none").str("none").str("none").i32(0).ints({2, 0, 0, 0, 0}).u16(0);
    EXPECT_EQ(Stored(t), now.b);

    // In a whole sample file: a version-3 file is written back as version 8.
    CVesku1Doc doc;
    smptest::MakeTrio(doc);
    auto table = std::make_unique<Arch_tables>();
    ASSERT_TRUE(LoadAll(*table, old.b, 3));
    AppendTable(doc, std::move(table));
    std::vector<uint8_t> file = Stored(doc);
    std::vector<uint8_t> v3 = file;
    v3[0] = 3;
    // The table element of version 3 lacks the name "none" (5 bytes) and the key (4 bytes).
    const std::vector<uint8_t> element = Bytes().newClass("Arch_tables").b;
    auto at = std::search(v3.begin(), v3.end(), element.begin(), element.end());
    ASSERT_NE(at, v3.end());
    at += static_cast<ptrdiff_t>(element.size() + 3 + 7 + 5);  // "T3", "Height", "none"
    at = v3.erase(at + 5, at + 10);                               // the second "none"
    at += 4 + 16;                                                  // menu id and four keys
    v3.erase(at, at + 4);
    CVesku1Doc loaded;
    ASSERT_TRUE(LoadAll(loaded, v3));
    EXPECT_EQ(loaded.m_nFileVersion, 3);
    EXPECT_EQ(Stored(loaded), file);
    EXPECT_EQ(loaded.m_nFileVersion, 8);
    ASSERT_NE(TableAt(loaded, 0), nullptr);
    EXPECT_EQ(TableAt(loaded, 0)->GetDocument(), &loaded);
}

TEST(ArchiveRecords, GettersAtTheirEdges) {
    Arch_column empty;
    EXPECT_EQ(empty.GetEstimate(0), Arch_column::kNoEstimate);
    EXPECT_EQ(empty.GetErrorCorrelation(0), Arch_column::kNoCorrelation);
    for (const ParamDef& r : empty.m_rows) EXPECT_EQ(r.position, -1);
    EXPECT_EQ(empty.GetName(), "");

    Arch_column v;
    Fill(v, "V", 9, 30);
    EXPECT_EQ(v.GetEstimate(29), StdError(29));
    EXPECT_EQ(v.GetEstimate(30), Arch_column::kNoEstimate);
    EXPECT_EQ(v.GetEstimate(-1), Arch_column::kNoEstimate);
    // 464 is the last diagonal entry (row 29 ends at 29 * 30 / 2 + 29).
    EXPECT_EQ(v.GetErrorCorrelation(464), Correlation(464));
    EXPECT_EQ(v.GetErrorCorrelation(465), Arch_column::kNoCorrelation);
    orv::ModelSettings s;
    s.name = "kept";
    v.GetSettings(s);
    EXPECT_EQ(s.name, "kept");
    EXPECT_EQ(s.W(9), 9);
    EXPECT_EQ(s.W(3), 103);
    ::CovariateStats c{};
    v.GetCovariateSettings(c);
    EXPECT_EQ(c.centring[2][1], 21.5f);
    EXPECT_EQ(c.maleFraction, 0.625f);
    v.SetLink(59, -2);
    v.SetEstimateFlag(59, 0);
    EXPECT_EQ(v.GetLink(59), -2);
    EXPECT_EQ(v.GetEstimateFlag(59), 0);
    EXPECT_EQ(v.GetValue(29), Value(29));

    const std::pair<int32_t, const char*> names[] = {
        {0, "SEGREGATION"},   {1, "LINKAGE MB"},   {2, "MARKER SEGR"},        {3, "TDT"},
        {4, "MARKER LINK"},   {5, "BIVAR SEG"},    {6, "UNKNOWN"},            {7, "UNKNOWN"},
        {8, "BI-CROSS-SECT SEG"}, {9, "VARIANCE COMP"}, {10, "UNKNOWN"},     {11, "BIVAR VAR COMP"},
        {12, "INTERVAL LINK"}, {13, "UNKNOWN"},    {14, "VC PRINCIPAL PHENOTYPE"}, {15, "QUASI-VARIANCE COMP"},
        {16, "UNKNOWN"},      {17, "BIVAR QVC"},   {18, "TRIANGLE MATRIX"},   {25, "UNKNOWN"},
        {-1, "UNKNOWN"}};
    for (auto [code, name] : names) {
        Arch_tables t;
        t.m_nType = code;
        EXPECT_EQ(t.GetTypeName(), name) << code;
    }
    Arch_tables fresh;
    EXPECT_EQ(fresh.m_strSecondName, "none");
    EXPECT_EQ(fresh.m_strSecondCovName, "none");
    EXPECT_EQ(fresh.m_nType, 0);
    EXPECT_TRUE(fresh.m_variants.empty());
}

TEST(ArchiveRecords, NamesFollowTheTraitsThroughTheirKeys) {
    CVesku1Doc doc;
    smptest::MakeTraitSample(doc);  // Age 1, Height 2, Colour 3, D1S1 4, Plain 5
    auto owned = std::make_unique<Arch_tables>();
    Arch_tables& t = *AppendTable(doc, std::move(owned));
    t.SetTraitName("Height");
    EXPECT_EQ(t.m_nTraitKey, 2);
    t.SetTraitName("Nothing");  // unknown name: the key stays
    EXPECT_EQ(t.m_strTraitName, "Nothing");
    EXPECT_EQ(t.m_nTraitKey, 2);
    EXPECT_EQ(t.GetTraitName(), "Height");  // refreshed through the key
    EXPECT_EQ(t.m_strTraitName, "Height");

    t.SetCovariateText("Age,Colour");
    EXPECT_EQ(t.m_nCovariateKey, 1);
    t.SetCovariateText(",Colour");  // a leading comma: the whole text, unknown; key stays
    EXPECT_EQ(t.m_nCovariateKey, 1);
    t.SetCovariateText("Colour");
    EXPECT_EQ(t.m_nCovariateKey, 3);
    t.SetCovariateText("Age,Colour");
    EXPECT_EQ(t.m_nCovariateKey, 1);

    // The first covariate renamed: the getter names it anew, the stored list stays.
    doc.GetTrait(1)->SetName("Years");
    EXPECT_EQ(t.GetCovariateName(), "Years");
    EXPECT_EQ(t.GetCovariateList(), "Age,Colour");
    // A single covariate renamed: the stored text follows.
    t.SetCovariateText("Colour");
    doc.GetTrait(3)->SetName("Hue");
    EXPECT_EQ(t.GetCovariateName(), "Hue");
    EXPECT_EQ(t.GetCovariateList(), "Hue");

    t.m_nSecondKey = 4;
    t.m_nSecondCovKey = 5;
    EXPECT_EQ(t.GetSecondColumnName(), "D1S1");
    EXPECT_EQ(t.GetSecondCovariateName(), "Plain");
    // A deleted trait leaves the stored name.
    doc.traitList.erase(doc.traitList.begin() + 1);  // Height
    doc.GetTrait(4)->SetName("D2S2");
    EXPECT_EQ(t.GetTraitName(), "Height");
    EXPECT_EQ(t.GetSecondColumnName(), "D2S2");
    t.m_nCovariateKey = 0;  // no key: the stored text
    EXPECT_EQ(t.GetCovariateName(), "Hue");
}

// Rows in the model given as (row, in-model flag); everything else out.
Arch_column WithRows(int32_t code, int32_t word13, std::initializer_list<int> rows) {
    Arch_column v;
    v.m_settings[8] = code;
    v.m_settings[12] = word13;
    for (int r : rows) v.m_rows[r].position = 0;
    return v;
}

std::vector<int> Marked(const int32_t* flags, size_t n) {
    std::vector<int> out;
    for (size_t i = 0; i < n; ++i)
        if (flags[i] != 0) out.push_back(static_cast<int>(i));
    return out;
}

TEST(ArchiveRecords, DisplayFlagsByCode) {
    struct Case {
        const char* name;
        int32_t code, word13;
        std::initializer_list<int> rows;
        std::vector<int> first, second;
    };
    const Case cases[] = {
        // Row 3 is slot 2, row 12 slot 8, row 37 slot 27, row 39 slot 29; row 49 marks entry 0
        // of the second set.
        {"segregation", 0, 0, {0, 3, 12, 39, 49, 50 + 3, 50 + 12}, {0, 2, 8, 29}, {0, 2, 8}},
        {"marker segregation, option off", 2, 0, {0, 37, 38, 39}, {0}, {}},
        {"marker segregation, option on", 2, 1, {0, 37, 38, 39}, {0, 27, 28}, {}},
        {"marker segregation 7, option off", 7, -1, {37, 38, 39}, {}, {}},
        {"marker segregation 7, option on", 7, 2, {37, 39}, {27}, {}},
        // Variance components: the second set goes by row, up to row 98 (entry 48).
        {"variance components", 9, 0, {50, 60, 74, 98, 99, 106}, {}, {0, 10, 24, 48}},
        {"bivariate segregation", 5, 0, {50 + 48}, {}, {26}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arch_column v = WithRows(c.code, c.word13, c.rows);
        v.m_shown1.fill(1);
        v.m_shown2.fill(1);
        v.UpdateShownRows();
        EXPECT_EQ(Marked(v.m_shown1.data(), v.m_shown1.size()), c.first);
        EXPECT_EQ(Marked(v.m_shown2.data(), v.m_shown2.size()), c.second);
    }
    EXPECT_EQ(Arch_column::kShown2, 57);  // one for each of rows 50 to 106
}

// A description as a dialog lends it: arrays of the optimiser and the dialog.
struct Described {
    double values[30], steps[30], upper[30], lower[30];
    char marks[30];
    int32_t links[60], estimate[60], estimateCopy[30];
    double values60[60], steps60[60], upper60[60], lower60[60];
    int32_t flags60[60];
    double errors[30], correlations[465];
    int32_t markerTable[100], markerList[100];
    int32_t mask[4] = {1, 0, 0, 1};
    orv::ModelSettings settings;
    ::CovariateStats covariates{};
    std::array<ParamDef, kParamRows> staged{};
    std::array<ParamRow, kParamRows> rows{};
    ModelDescription d;

    Described() {
        for (int i = 0; i < 30; ++i) {
            values[i] = Value(i), steps[i] = Step(i), upper[i] = Upper(i), lower[i] = Lower(i);
            marks[i] = Mark(i), estimateCopy[i] = EstimateInit(i);
            errors[i] = StdError(i);
        }
        for (int i = 0; i < 60; ++i) {
            links[i] = Link(i), estimate[i] = Estimate(i), values60[i] = Value60(i), steps60[i] = Step60(i);
            upper60[i] = Upper60(i), lower60[i] = Lower60(i), flags60[i] = Flag60(i);
        }
        for (int k = 0; k < 465; ++k) correlations[k] = Correlation(k);
        for (int k = 0; k < 100; ++k) markerTable[k] = k, markerList[k] = 2000 + k;
        settings.Clear(9);
        settings.W(3) = 33;
        covariates.mean = 9.5f;
        for (int r = 0; r < kParamRows; ++r) {
            staged[r].position = r % 4 - 1;
            staged[r].link = r;
            staged[r].estimate = 1;
            staged[r].aux = r + 1;
            staged[r].reserved = {1, 2, 3, 4, 5, 6, 7, 8};
            staged[r].value = r * 2.0;
            staged[r].slot = r + 3;
            rows[r].position = r % 5 - 1;
            rows[r].link = -r;
            rows[r].estimate = 0;
            rows[r].aux = 7 * r;
            rows[r].value = r * 3.0;
            rows[r].step = 1.0;
            rows[r].upper = 9.0;
            rows[r].lower = -9.0;
            rows[r].slot = r + 5;
        }
        d.name = "Described";
        d.values = values, d.steps = steps, d.upper = upper, d.lower = lower, d.marks = marks;
        d.links = links, d.estimate = estimate, d.estimateCopy = estimateCopy;
        d.lnL = kLnL;
        d.settings = &settings;
        d.covariates = &covariates;
        d.nStdErrors = 30, d.stdErrors = errors, d.correlations = correlations;
        d.nParams60 = 30;
        d.values60 = values60, d.steps60 = steps60, d.upper60 = upper60, d.lower60 = lower60, d.linkFlags = flags60;
        d.mask = mask, d.nPedigrees = 4;
        d.rows = rows.data();
    }
};

TEST(ArchiveRecords, SetModelFromPanelRowsAndFromStagedRows) {
    Described in;
    Arch_column v;
    v.m_rows[7].reserved = {9, 9, 9, 9, 9, 9, 9, 9};
    v.SetModel(in.d);
    EXPECT_EQ(v.GetName(), "Described");
    EXPECT_EQ(v.m_values[29], Value(29));
    EXPECT_EQ(v.m_lower[0], Lower(0));
    EXPECT_EQ(v.m_marks[3], '*');
    EXPECT_EQ(v.GetLink(35), Link(35));
    EXPECT_EQ(v.GetEstimateFlag(41), Estimate(41));
    EXPECT_EQ(v.m_estimateInit[4], EstimateInit(4));
    EXPECT_EQ(v.m_nParams60, 30);
    EXPECT_EQ(v.m_values60[59], Value60(59));
    EXPECT_EQ(v.m_steps60[59], Step60(59));
    EXPECT_EQ(v.m_flags60[13], Flag60(13));
    EXPECT_EQ(v.GetStdErrorCount(), 30);
    EXPECT_EQ(v.GetErrorCorrelation(464), Correlation(464));
    EXPECT_EQ(v.GetLogLikelihood(), kLnL);
    EXPECT_EQ(v.GetAnalysisCode(), 9);
    EXPECT_EQ(v.m_settings[2], 33);
    EXPECT_EQ(v.m_covariates.mean, 9.5f);
    EXPECT_EQ(v.m_excluded, (std::vector<int32_t>{0, 3}));
    // No pairs in the description: they stay 0.
    EXPECT_EQ(v.m_pairs[10][1], 0);
    // Panel rows: the reserved words become 0.
    EXPECT_EQ(v.m_rows[7].position, 7 % 5 - 1);
    EXPECT_EQ(v.m_rows[7].link, -7);
    EXPECT_EQ(v.m_rows[7].aux, 49);
    EXPECT_EQ(v.m_rows[7].value, 21.0);
    EXPECT_EQ(v.m_rows[7].slot, 12);
    EXPECT_EQ(v.m_rows[7].reserved, (std::array<int32_t, 8>{}));

    // Staged rows win over panel rows and bring their reserved words; pairs come along.
    in.d.staged = in.staged.data();
    in.d.markerTable = in.markerTable;
    in.d.markerList = in.markerList;
    Arch_column s;
    s.SetModel(in.d);
    EXPECT_EQ(s.m_rows[106].position, 106 % 4 - 1);
    EXPECT_EQ(s.m_rows[106].slot, 109);
    EXPECT_EQ(s.m_rows[106].aux, 107);
    EXPECT_EQ(s.m_rows[106].value, 212.0);
    EXPECT_EQ(s.m_rows[106].reserved, (std::array<int32_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(s.m_pairs[10], (std::array<int32_t, 2>{20, 21}));
    EXPECT_EQ(s.m_words[99], 2099);

    // Without errors, the count is 0 whatever the description says; no 60-slot values when
    // its count is 0.
    in.d.stdErrors = nullptr;
    in.d.nParams60 = 0;
    Arch_column n;
    n.SetModel(in.d);
    EXPECT_EQ(n.GetStdErrorCount(), 0);
    EXPECT_EQ(n.GetEstimate(0), Arch_column::kNoEstimate);
    EXPECT_EQ(n.m_values60[0], 0.0);
    ASSERT_TRUE(LoadAll(n, Stored(n)));  // what SetModel made is a valid element

    Arch_tables t;
    Arch_column* added = t.AddColumn(in.d);
    ASSERT_EQ(t.m_variants.size(), 1u);
    EXPECT_EQ(added, t.m_variants[0].get());
    EXPECT_EQ(added->GetName(), "Described");
}

class ArchiveRecordsFiles : public orv_test::ScratchDirTest {};

// Files whose sizes cannot be trusted are refused with the load message; a document that
// tries one keeps what it holds.
TEST_F(ArchiveRecordsFiles, BadFilesAreRefused) {
    CVesku1Doc good;
    smptest::MakeTrio(good);
    AppendTable(good, MakeTable(9, 30));
    const std::vector<uint8_t> file = Stored(good);
    // Where the first variant's N and its 60-slot count stand.
    const std::vector<uint8_t> head = Bytes().newClass("Arch_column").str("V1").b;
    const size_t variant = static_cast<size_t>(std::search(file.begin(), file.end(), head.begin(), head.end()) - file.begin());
    ASSERT_LT(variant, file.size());
    const size_t nAt = variant + head.size() + 30 * 45;
    // N, the errors and correlations, the log-likelihood, the settings, the covariate block
    // (111 floats), the pairs and the words.
    const size_t count60At = nAt + 4 + (30 + 465) * 8 + 4 + 16 * 4 + 111 * 4 + 200 * 4;
    auto patched = [&](size_t at, int32_t v) {
        std::vector<uint8_t> b = file;
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    ASSERT_EQ(patched(nAt, 30), file);
    ASSERT_EQ(patched(count60At, 20), file);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"N -1", patched(nAt, -1)},
        {"N 61", patched(nAt, 61)},
        {"N huge", patched(nAt, 0x7FFFFFFF)},
        {"60-slot count -1", patched(count60At, -1)},
        {"60-slot count 61", patched(count60At, 61)},
    };
    {  // the variant's name runs past the end
        std::vector<uint8_t> b(file.begin(), file.begin() + static_cast<ptrdiff_t>(variant + head.size() - 3));
        b.push_back(200);
        b.insert(b.end(), {'V', '1'});
        cases.push_back({"name past the end", b});
    }
    {  // the excluded pedigrees' count runs past the end: the last variant ends with them
        CVesku1Doc d;
        smptest::MakeTrio(d);
        auto t = MakeTable(0, 0);
        t->m_variants.pop_back();
        t->m_variants[0]->m_excluded.assign(3, 0);
        AppendTable(d, std::move(t));
        std::vector<uint8_t> b = Stored(d);
        const std::vector<uint8_t> tail = Bytes().u16(3).ints({0, 0, 0}).u16(1).newClass("CObSample").b;
        auto at = std::search(b.begin(), b.end(), tail.begin(), tail.end());
        ASSERT_NE(at, b.end());
        at[0] = 0xFE;
        at[1] = 0xFF;
        cases.push_back({"excluded count past the end", b});
    }
    {  // an individual where a table belongs
        Bytes w;
        w.u16(1).newClass("CObInd").str("F1").str("9").str("").str("").ints({1, 1, 1, 1, 0, 0});
        CVesku1Doc d;
        smptest::MakeTrio(d);
        std::vector<uint8_t> trio = Stored(d);
        const std::vector<uint8_t> tables = Bytes().u16(0).u16(1).newClass("CObSample").b;
        auto at = std::search(trio.begin(), trio.end(), tables.begin(), tables.end());
        ASSERT_NE(at, trio.end());
        at = trio.erase(at, at + 2);
        trio.insert(at, w.b.begin(), w.b.end());
        cases.push_back({"an individual in the tables' list", trio});
    }
    {  // a table where a variant belongs
        std::vector<uint8_t> b = file;
        const std::vector<uint8_t> list = Bytes().u16(2).newClass("Arch_column").b;
        auto at = std::search(b.begin(), b.end(), list.begin(), list.end());
        ASSERT_NE(at, b.end());
        // "Arch_tables" has the same length as "Arch_column".
        const std::string other = "Arch_tables";
        std::copy(other.begin(), other.end(), at + 8);
        cases.push_back({"a table in the variants' list", b});
    }

    CVesku1Doc open;
    smptest::MakeTraitSample(open);
    AppendTable(open, MakeTable(1, 0));
    const std::vector<uint8_t> openBytes = Stored(open);
    {
        CVesku1Doc loaded;
        ASSERT_TRUE(LoadAll(loaded, file));  // the unspoilt file loads
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxRecorder boxes;
        const std::filesystem::path p = dir / "bad.smp";
        WriteFile(p, c.bytes);
        CVesku1Doc doc;
        EXPECT_FALSE(doc.OnOpenDocument(p.string()));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Unexpected file format."});
        EXPECT_TRUE(doc.m_tables.empty());
        EXPECT_THROW(LoadAll(open, c.bytes), CArchiveException);
    }
    EXPECT_EQ(Stored(open), openBytes);
}

}  // namespace
