// The bundled marker example: examples/markers.txt and examples/markers_map.txt are what
// the generator makes; the table imports into the example's 40 pedigrees with a
// standardised Zscore and 20 two-allele markers whose genotypes follow Mendel's rules and
// whose neighbours within a block are in linkage disequilibrium; examples/markers.smp holds
// the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "import_test_util.h"
#include "markers_example_data.h"
#include "sample/import_assignment.h"
#include "sample/import_reader.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "tests/common/test_files.h"

namespace orv {
namespace {

using orv_test::SourcePath;

struct Import {
    CVesku1Doc doc;
    CImportSession session;
    CImportAssignment assignment;
};

// Names from line 1, data from line 2, the proposed roles and types.
std::unique_ptr<Import> ImportTable(const std::string& path) {
    auto im = std::make_unique<Import>();
    EXPECT_TRUE(BeginImport(im->doc, im->session, path));
    im->assignment.Init(im->doc, im->session);
    im->assignment.SetNamesLine(im->session, 1);
    im->assignment.SetFirstRow(im->session, 2);
    EXPECT_EQ(im->assignment.Run(im->doc, im->session), 0);
    return im;
}

// Mean and sample variance of a real column's measured values, and their number.
void Moments(const CVesku1Doc& doc, const TraitChar& t, double& mean, double& variance, int& n) {
    double sum = 0, sumSq = 0;
    n = 0;
    for (int32_t i = 0; i < doc.m_nIndividuals; ++i) {
        const float v = doc.pxmas[static_cast<size_t>(t.m_nSlot)][i];
        if (IsMissing(v)) continue;
        sum += v, sumSq += static_cast<double>(v) * v, ++n;
    }
    mean = sum / n;
    variance = (sumSq - sum * mean) / (n - 1);
}

void ExpectMarkerSample(const CVesku1Doc& doc) {
    EXPECT_EQ(doc.m_nIndividuals, 324);
    EXPECT_EQ(doc.sampleList.size(), 40u);
    const TraitChar* z = doc.GetTrait(doc.FindTraitKey("Zscore"));
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(z->m_nType, TraitChar::kReal);
    double mean = 0, variance = 0;
    int n = 0;
    Moments(doc, *z, mean, variance, n);
    EXPECT_GT(n, 280);
    EXPECT_NEAR(mean, 0.0, 0.01);
    EXPECT_NEAR(variance, 1.0, 0.01);
    for (int c = 1; c <= example::kMarkerChromosomes; ++c)
        for (int k = 0; k < example::kMarkersPerChromosome; ++k) {
            const std::string name = example::MarkerName(c, k);
            const TraitChar* m = doc.GetTrait(doc.FindTraitKey(name));
            ASSERT_NE(m, nullptr) << name;
            EXPECT_EQ(m->m_nType, TraitChar::kMarker) << name;
            ASSERT_TRUE(m->Loci && !m->Loci->m_codes.empty()) << name;
            EXPECT_EQ(m->Loci->GetLocus(0)->m_alleles.m_nCount, 2) << name;
        }
}

// The genotype text of row r (0-based data row) in column c.
std::vector<std::vector<std::string>> Rows(const std::string& table) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : importtest::SplitLines(table)) rows.push_back(importtest::SplitTabs(line));
    rows.erase(rows.begin());
    return rows;
}

TEST(MarkerExample, FilesAreTheGeneratorsAndTheSampleHoldsThem) {
    const std::string table = example::MakeMarkerTable();
    const std::string map = example::MakeMarkerMap();
    if (std::getenv("ORV_WRITE_EXAMPLE") != nullptr) {
        // Regenerates the bundled files: ORV_WRITE_EXAMPLE=1 test_sample --gtest_filter='MarkerExample*'
        std::ofstream(SourcePath("examples/markers.txt"), std::ios::binary) << table;
        std::ofstream(SourcePath("examples/markers_map.txt"), std::ios::binary) << map;
        auto im = ImportTable(SourcePath("examples/markers.txt"));
        ASSERT_TRUE(im->doc.OnSaveDocument(SourcePath("examples/markers.smp")));
    }
    EXPECT_TRUE(orv_test::ReadFile(orv_test::ExampleCopy("markers.txt")) == table) << "examples/markers.txt differs";
    EXPECT_EQ(orv_test::ReadFile(orv_test::ExampleCopy("markers_map.txt")), map);

    MessageBoxRecorder boxes;
    auto im = ImportTable(orv_test::ExampleCopy("markers.txt"));
    ExpectMarkerSample(im->doc);
    CVesku1Doc bundled;
    ASSERT_TRUE(bundled.OnOpenDocument(orv_test::ExampleCopy("markers.smp")));
    ExpectMarkerSample(bundled);
    // The same pedigrees as the example table.
    const auto example = Rows(example::MakeExampleTable());
    const auto markers = Rows(table);
    ASSERT_EQ(markers.size(), example.size());
    for (size_t i = 0; i < markers.size(); ++i)
        for (size_t f = 0; f < 6; ++f) EXPECT_EQ(markers[i][f], example[i][f]) << i;
}

TEST(MarkerExample, MendelsRulesAndLinkageDisequilibriumWithinBlocks) {
    const auto rows = Rows(example::MakeMarkerTable());
    std::map<std::string, size_t> byCode;
    for (size_t i = 0; i < rows.size(); ++i) byCode[rows[i][0] + "/" + rows[i][1]] = i;
    auto alleles = [](const std::string& g) { return std::pair{g.substr(0, g.find('/')), g.substr(g.find('/') + 1)}; };
    // Every typed child carries an allele of each typed parent.
    for (const auto& r : rows) {
        if (r[2].empty()) continue;
        const auto& father = rows[byCode[r[0] + "/" + r[2]]];
        const auto& mother = rows[byCode[r[0] + "/" + r[3]]];
        for (size_t c = 7; c < r.size(); ++c) {
            if (r[c].empty()) continue;
            const auto [a, b] = alleles(r[c]);
            auto carries = [](const std::string& g, const std::string& x) {
                return g.empty() || g.substr(0, g.find('/')) == x || g.substr(g.find('/') + 1) == x;
            };
            EXPECT_TRUE(carries(father[c], a) && carries(mother[c], b)) << r[0] << "/" << r[1] << " " << c;
        }
    }
    // Homozygous founders at rs101 and rs104 (one block; its haplotypes carry allele 2 at
    // both or at neither): the alleles go together.
    auto together = [&](size_t x, size_t y) {
        int same = 0, all = 0;
        for (const auto& r : rows) {
            if (!r[2].empty() || r[x].empty() || r[y].empty()) continue;
            const auto [a1, a2] = alleles(r[x]);
            const auto [b1, b2] = alleles(r[y]);
            if (a1 != a2 || b1 != b2) continue;
            ++all;
            same += (a1 == example::MarkerAllele(static_cast<int>(x - 7), 1)) ==
                    (b1 == example::MarkerAllele(static_cast<int>(y - 7), 1));
        }
        return all > 0 ? static_cast<double>(same) / all : 0.0;
    };
    EXPECT_GT(together(7, 10), 0.99);
}

}  // namespace
}  // namespace orv
