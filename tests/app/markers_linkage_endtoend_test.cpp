// The linkage of two markers run with the computing library, end to end: a table of
// families typed for two markers simulated at a recombination fraction of 0.1 with a fixed
// seed is written and imported as a user imports it; Analysis/Linkage/Markers, both markers
// chosen, Run. The run's log-likelihood and estimates equal those of the library's
// two-marker export called here from the same start, on the kernel arrays the library's test
// kit builds by brute force from the simulated types. A second window's Run while the first
// runs is refused. The model-based kind, opened as a results table opens it on a staged
// segregation model of Height, links it with D1M1 of the example and equals the library's
// one-marker export called here on the sample's arrays.
#include <QFile>
#include <cmath>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "kit/linkage_kit.h"
#include "kit/sample.h"
#include "direct_sample.h"
#include "app/launchers.h"
#include "sample/import_fields.h"
#include "library/interface/vesku_dll.h"
#include "linkage_fixture.h"
#include "models/ui/markerslinkagedlg.h"
#include "optim/optim.h"
#include "optim/runprotocol.h"
#include "res/resource.h"
#include "sample/import_assignment.h"
#include "sample/import_reader.h"
#include "sample/import_session.h"
#include "sample/traitchar.h"

namespace {

using namespace orv_apptest;
using namespace orv::link_ids;

constexpr uint64_t kSeed = 41;

kit::LinkedSample SimulatePair() {
    kit::LinkageSimulation sim;
    sim.q = {0.5, 0.3, 0.2};     // "MA", three alleles
    sim.q2 = {0.6, 0.4};         // "MB", two alleles
    sim.theta = 0.5;             // the trait gene plays no part
    sim.theta2 = 0.1;            // MA - MB
    sim.untyped = 0.1;
    sim.nuclearFamilies = 24;
    sim.threeGenerations = 6;
    return kit::SimulateLinked(sim, kSeed);
}

std::string GenotypeText(const kit::MarkerLocus& locus, int g) {
    if (g < 0) return "";
    return std::to_string(locus.table[2 * static_cast<size_t>(g)] + 1) + "/" +
           std::to_string(locus.table[2 * static_cast<size_t>(g) + 1] + 1);
}

// One line per member: pedigree, individual, father, mother, sex, proband, MA, MB.
std::string PairTable(const kit::LinkedSample& s, const kit::MarkerLocus& a, const kit::MarkerLocus& b) {
    std::string text = "Pedigree\tIndividual\tFather\tMother\tSex\tProband\tMA\tMB\n";
    for (size_t k = 0; k < s.peds.size(); ++k)
        for (size_t m = 0; m < s.peds[k].members.size(); ++m) {
            const kit::Member& p = s.peds[k].members[m];
            auto parent = [](int n) { return n == 0 ? std::string() : std::to_string(n); };
            text += "F" + std::to_string(k + 1) + "\t" + std::to_string(m + 1) + "\t" + parent(p.father) + "\t" +
                    parent(p.mother) + "\t" + std::to_string(p.sex) + "\t1\t" + GenotypeText(a, s.types[k][m]) + "\t" +
                    GenotypeText(b, s.types2[k][m]) + "\n";
        }
    return text;
}

// The types in the program's numbering of the alleles: allele index i of the program is its
// i-th allele code (the order of the frequencies); the kit's allele k is named k + 1.
kit::MarkerTypes InProgramOrder(const orv::TraitChar& marker, const kit::MarkerTypes& types,
                                const kit::MarkerLocus& locus) {
    const orv::CCharCodeList& alleles = marker.Loci->GetLocus(0)->m_alleles;
    std::vector<int> programIndex(static_cast<size_t>(locus.alleles), -1);
    int next = 0;
    for (int32_t code = 1; code <= alleles.ComputeMaxCode(); ++code) {
        const std::string name = alleles.GetName(code);
        if (name.empty()) continue;
        programIndex[static_cast<size_t>(std::stoi(name) - 1)] = next++;
    }
    kit::MarkerTypes out = types;
    for (auto& ped : out)
        for (int& g : ped)
            if (g >= 0)
                g = locus.Index(programIndex[static_cast<size_t>(locus.table[2 * static_cast<size_t>(g)])],
                                programIndex[static_cast<size_t>(locus.table[2 * static_cast<size_t>(g) + 1])]);
    return out;
}

class MarkersLinkageEndToEnd : public LinkageTest {
protected:
    // The table imported into a new sample window as the column panel's OK imports it.
    orv::CVesku1Doc* ImportPair(const std::string& table) {
        const std::string path = m_dir.filePath("pair.txt").toStdString();
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::WriteOnly)) return nullptr;
        file.write(table.data(), static_cast<qint64>(table.size()));
        file.close();
        orv::CVesku1View* view = OpenSample([&](orv::CVesku1Doc& doc) {
            ASSERT_TRUE(orv::BeginImport(doc, m_session, path));
            orv::CImportAssignment::Init(doc, m_session);
            orv::CImportAssignment::SetNamesLine(m_session, 1);
            orv::CImportAssignment::SetFirstRow(m_session, 2);
            m_session.types[6] = orv::TraitChar::kMarker;
            m_session.types[7] = orv::TraitChar::kMarker;
            ASSERT_EQ(orv::CImportAssignment::Run(doc, m_session), 0);
        });
        return view != nullptr ? view->GetDocument() : nullptr;
    }
    orv::CMarkersLinkageDlg* OpenMarkers(orv::CVesku1Doc* doc) {
        const size_t before = doc->childWindows.size();
        ViewOf(doc)->OnCmdMsg(orv::res::ID_LINKAGE_MARKERS, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        if (doc->childWindows.size() == before) return nullptr;
        auto* w = dynamic_cast<orv::CLinkChild*>(doc->childWindows.back());
        return w != nullptr ? dynamic_cast<orv::CMarkersLinkageDlg*>(w->Dialog()) : nullptr;
    }
    orv::CImportSession m_session;
};

TEST_F(MarkersLinkageEndToEnd, TheRunEqualsTheLibrarysTwoMarkerExportFromTheSameStart) {
    const kit::LinkedSample s = SimulatePair();
    const kit::MarkerLocus locusA(3), locusB(2);
    orv::CVesku1Doc* doc = ImportPair(PairTable(s, locusA, locusB));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(m_boxes->Texts().empty());
    const orv::TraitChar* ma = doc->GetTrait(doc->FindTraitKey("MA"));
    const orv::TraitChar* mb = doc->GetTrait(doc->FindTraitKey("MB"));
    ASSERT_TRUE(ma != nullptr && mb != nullptr);
    ASSERT_EQ(ma->m_nType, orv::TraitChar::kMarker);
    ASSERT_EQ(mb->m_nType, orv::TraitChar::kMarker);

    orv::CMarkersLinkageDlg* dlg = OpenMarkers(doc);
    ASSERT_NE(dlg, nullptr);
    dlg->Choose(kTrait, dlg->FindExact(kTrait, "MA"));
    dlg->Choose(kMarker, dlg->FindExact(kMarker, "MB"));
    EXPECT_EQ(dlg->m_settings.W(11), 3);
    EXPECT_EQ(dlg->m_settings.W(13), 2);
    // Every pedigree has typed members for both.
    EXPECT_EQ(dlg->GetControlText(kIncludedPedigrees), "  30");

    // The library called here on the kit's layout and kernel arrays of the simulated sample,
    // registered as the optimiser registers a run (the kit's run harness would bring a
    // second, static copy of the library into this program), from a start of 60 slots.
    kit::Sample sample = kit::BuildSample(s.peds);
    kit::KernelArrays arraysA = kit::BuildKernelArrays(s.peds, InProgramOrder(*ma, s.types, locusA), locusA);
    kit::KernelArrays arraysB = kit::BuildKernelArrays(s.peds, InProgramOrder(*mb, s.types2, locusB), locusB);
    kit::MarkerLocus tableA(3), tableB(2);
    struct Start {
        double v[60] = {}, s[60] = {}, lo[60] = {}, hi[60] = {};
        int32_t f[60] = {};
    };
    auto direct = [&](Start& x, int32_t disequilibrium, const orv::COptim& o, double& lnL) {
        ModelSettings model{};
        model.modelCode = orv::kCodeTwoMarkers;
        model.modelOption1 = 3;  // first marker's alleles
        model.modelOption3 = 2;  // second marker's
        model.modelOption4 = disequilibrium;
        CovariateStats covariates{};
        double values[60] = {}, steps[60] = {}, upper[60] = {}, lower[60] = {};
        int32_t flags[60] = {}, links[60] = {};
        char marks[60] = {};
        getBuf16(sample.ins.data(), sample.dat.data(), sample.ips.data(), sample.icvl.data(), sample.ncv.data(),
                 sample.mmm.data(), sample.tdat.data(), sample.iProbStat.data(), sample.luk.data(), kit::kMissing,
                 nullptr, nullptr);
        getOptpar(values, steps, upper, lower, flags, marks, links, o.m_tolerance, o.m_contraction, o.m_third);
        getModel(&model);
        getCovpar(0.0f, 0.0f, 0.0f, 0.0f, &covariates.centring[0][0], covariates.freq);
        getFilename_output("/tmp/");
        int32_t status = 0;
        lnL = 0.0;
        return MarkerLinkage(arraysA.firstFamily.data(), nullptr, arraysA.pairs.data(), arraysA.offspring.data(),
                             tableA.table.data(), arraysB.pairs.data(), arraysB.offspring.data(), tableB.table.data(),
                             x.v, x.s, x.lo, x.hi, x.f, disequilibrium == 1 ? 27 : 11, tableA.Genotypes(),
                             tableB.Genotypes(), o.m_nIterations, o.m_nMode, nullptr, nullptr, &status, &lnL);
    };
    // The start the run takes: the panel's linkage rows.
    orv::CParamTableDlg& panel = *dlg->Panel();
    auto startOf = [&](Start& x) {
        std::vector<int> estimated;
        for (int f = 0; f <= 56; ++f) {
            const orv::ParamRow& r = panel.m_rows[50 + f];
            x.v[f] = r.value;
            x.s[f] = r.step >= orv::kMissingDouble ? 0.0 : r.step;
            x.lo[f] = r.lower;
            x.hi[f] = r.upper;
            x.f[f] = r.constraintCode;
            if (x.f[f] != 0) estimated.push_back(f);
        }
        return estimated;
    };
    Start start;
    const std::vector<int> estimated = startOf(start);
    EXPECT_EQ(estimated, (std::vector<int>{0, 3, 4, 7}));

    // A second window cannot run while this one does.
    orv::CMarkersLinkageDlg* second = OpenMarkers(doc);
    ASSERT_NE(second, nullptr);
    m_boxes->Clear();
    dlg->SendCommand(kRun);
    second->SendCommand(kRun);
    EXPECT_FALSE(second->Panel()->IsRunning());
    ASSERT_TRUE(WaitForRunEnd(*dlg));
    EXPECT_EQ(m_boxes->Texts(),
              (std::vector<std::string>{orv::kMsgMaximizationRunning, "Process of Optimisation is finished"}));
    const orv::COptim* o = panel.m_pOptim.get();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(dlg->GetControlText(kLnL), orv::FormatNumber(o->m_lnL));
    double lnL = 0.0;
    ASSERT_EQ(direct(start, 0, *o, lnL), 0);
    EXPECT_NEAR(o->m_lnL, lnL, 1e-9 * std::fabs(lnL));
    for (int f : estimated) EXPECT_NEAR(o->m_values60[static_cast<size_t>(f)], start.v[f], 1e-9) << f;
    // The markers were simulated 0.1 apart.
    EXPECT_GT(o->m_values60[0], 0.02);
    EXPECT_LT(o->m_values60[0], 0.25);
    const double withoutDisequilibrium = o->m_lnL;

    // With disequilibrium: d11 and d21 join; the run keeps 27 slots, and so does Save.
    m_boxes->Clear();
    dlg->Choose(kDisequilibrium, 1);
    Start withD;
    const std::vector<int> estimatedD = startOf(withD);
    EXPECT_EQ(estimatedD, (std::vector<int>{0, 3, 4, 7, 11, 15}));
    dlg->SendCommand(kRun);
    ASSERT_TRUE(WaitForRunEnd(*dlg));
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Process of Optimisation is finished"});
    o = panel.m_pOptim.get();
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(direct(withD, 1, *o, lnL), 0);
    EXPECT_NEAR(o->m_lnL, lnL, 1e-9 * std::fabs(lnL));
    for (int f : estimatedD) EXPECT_NEAR(o->m_values60[static_cast<size_t>(f)], withD.v[f], 1e-9) << f;
    // Two more parameters cannot fit worse (the start of the disequilibria is 0).
    EXPECT_GE(o->m_lnL, withoutDisequilibrium - 1e-6);
    // The description lends the optimiser's arrays, which Save lets go afterwards: read it
    // while it is made.
    int32_t kept = 0, fromRun = -1, diseqWord = -1;
    std::vector<double> savedValues;
    panel.m_saveHook = [&] {
        std::unique_ptr<orv::ModelDescription> d = dlg->BuildModelDescription("Pair", nullptr);
        if (d == nullptr) return false;
        kept = d->nParams60;
        fromRun = d->fromRun;
        diseqWord = d->settings->W(14);
        savedValues.assign(d->values60, d->values60 + 57);
        return true;
    };
    dlg->SendCommand(kSave);
    EXPECT_EQ(fromRun, 1);
    EXPECT_EQ(kept, 27);
    EXPECT_EQ(diseqWord, 1);
    ASSERT_EQ(savedValues.size(), 57u);
    for (int f : estimatedD) EXPECT_EQ(savedValues[static_cast<size_t>(f)], withD.v[f]) << f;
}

// The example's pedigrees as the kit lays them out, from the sample's own records (each
// pedigree's members and its nuclear families in peeling order).
std::vector<kit::Pedigree> PedigreesOf(const orv::CWorkArrays& w) {
    std::vector<kit::Pedigree> peds(static_cast<size_t>(w.m_nPedigrees));
    for (int32_t k = 0; k < w.m_nPedigrees; ++k) {
        kit::Pedigree& p = peds[static_cast<size_t>(k)];
        p.members.resize(static_cast<size_t>(w.ins[k + 2] - w.ins[k + 1]));
        for (int32_t pos = w.icvl[k + 1]; pos < w.icvl[k + 2];) {
            const int32_t count = w.ncv[static_cast<size_t>(pos)];
            p.records.emplace_back(w.ncv.begin() + pos + 1, w.ncv.begin() + pos + 2 + count);
            pos += count + 2;
        }
    }
    return peds;
}

// The marker's types per pedigree and member, genotypes of the kit's table over the
// alleles numbered in code order.
kit::MarkerTypes TypesOf(const orv::CVesku1Doc& doc, const orv::TraitChar& marker, const kit::MarkerLocus& locus) {
    const orv::CCharCodeList& alleles = marker.Loci->GetLocus(0)->m_alleles;
    std::map<std::string, int> index;
    for (int32_t code = 1; code <= alleles.ComputeMaxCode(); ++code)
        if (!alleles.GetName(code).empty()) index.emplace(alleles.GetName(code), static_cast<int>(index.size()));
    const orv::CWorkArrays& w = *doc.Work_Array;
    const int32_t* column = doc.ptextmas[static_cast<size_t>(marker.m_nSlot)].get();
    kit::MarkerTypes types(static_cast<size_t>(w.m_nPedigrees));
    for (int32_t k = 0; k < w.m_nPedigrees; ++k)
        for (int32_t row = w.ins[k + 1]; row < w.ins[k + 2]; ++row) {
            int g = -1;
            if (column[row] > 0) {
                const std::string name = marker.Phenotypes->GetName(column[row]);
                const size_t slash = name.find('/');
                const std::string a = orv::TrimImportField(std::string_view(name).substr(0, slash));
                const std::string b = orv::TrimImportField(std::string_view(name).substr(slash + 1));
                g = locus.Index(index.at(a), index.at(b));
            }
            types[static_cast<size_t>(k)].push_back(g);
        }
    return types;
}

TEST_F(MarkersLinkageEndToEnd, TheModelBasedKindEqualsTheLibrarysOneMarkerExport) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    StageSegregation(*doc, "Height");
    auto* w = dynamic_cast<orv::CLinkChild*>(orv::LaunchLinkageModel(*ViewOf(doc)));
    Pump();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_nKind, orv::CLinkChild::kModelBased);
    orv::CLinkageModelDlg& dlg = *w->Dialog();
    dlg.Choose(kMarker, dlg.FindExact(kMarker, "D1M1"));
    orv::CParamTableDlg& panel = *dlg.Panel();
    double lv[60] = {}, ls[60] = {}, lo[60] = {}, hi[60] = {};
    int32_t lf[60] = {};
    for (int f = 0; f <= 56; ++f) {
        const orv::ParamRow& r = panel.m_rows[50 + f];
        lv[f] = r.value;
        ls[f] = r.step >= orv::kMissingDouble ? 0.0 : r.step;
        lo[f] = r.lower;
        hi[f] = r.upper;
        lf[f] = r.constraintCode;
    }
    dlg.SendCommand(kRun);
    ASSERT_TRUE(WaitForRunEnd(dlg));
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Process of Optimisation is finished"});
    const orv::COptim* o = panel.m_pOptim.get();
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->m_nLinkParams, 7);

    // The sample's arrays for Height, built here; pedigrees without a member typed for
    // D1M1 left out as well.
    const orv::TraitChar* height = doc->GetTrait(doc->FindTraitKey("Height"));
    const orv::TraitChar* marker = doc->GetTrait(doc->FindTraitKey("D1M1"));
    ASSERT_TRUE(height != nullptr && marker != nullptr);
    DirectSample sample = BuildSample(*doc, *height);
    for (int32_t k = 0; k < sample.P; ++k)
        if (doc->CountMeasured(k, marker->m_nNumber) == 0) sample.luk[static_cast<size_t>(k)] = 1;
    EXPECT_EQ(sample.luk, doc->Work_Array->luk);
    // The segregation part is the staged model, held: after the run its slots still hold the
    // staged values, which the call here starts from.
    const orv::CModelStaging& staged = ViewOf(doc)->m_staging;
    int held = 0;
    for (int r = 0; r < orv::kSegregationRows - 1; ++r)
        if (staged.params[static_cast<size_t>(r)].position >= 0) {
            const int32_t slot = orv::SlotOfRow(r);
            EXPECT_EQ(o->m_values[static_cast<size_t>(slot)], staged.params[static_cast<size_t>(r)].value) << r;
            ++held;
        }
    EXPECT_GT(held, 5);
    std::array<double, 30> values{}, steps{}, upper{}, lower{};
    std::copy(o->m_values.begin(), o->m_values.end(), values.begin());
    std::copy(o->m_steps.begin(), o->m_steps.end(), steps.begin());
    std::copy(o->m_upper.begin(), o->m_upper.end(), upper.begin());
    std::copy(o->m_lower.begin(), o->m_lower.end(), lower.begin());
    std::array<int32_t, 60> estimate{}, links{};
    std::array<char, 60> marks{};
    std::copy(o->m_estimate.begin(), o->m_estimate.end(), estimate.begin());
    std::copy(o->m_links.begin(), o->m_links.end(), links.begin());
    std::copy(o->m_marks.begin(), o->m_marks.end(), marks.begin());
    ModelSettings model{};
    const orv::ModelSettings& settings = dlg.m_settings;
    int32_t* words = &model.covariateMatrix;
    for (int k = 1; k <= 16; ++k) words[k - 1] = settings.W(k);
    const ::CovariateStats& c = doc->Work_Array->m_covariateStats;
    getBuf16(sample.ins.data(), sample.dat.data(), sample.ips.data(), sample.icvl.data(), sample.ncv.data(),
             sample.mmm.data(), sample.tdat.data(), sample.probStat.data(), sample.luk.data(), kit::kMissing, nullptr,
             nullptr);
    getOptpar(values.data(), steps.data(), upper.data(), lower.data(), estimate.data(), marks.data(), links.data(),
              o->m_tolerance, o->m_contraction, o->m_third);
    getModel(&model);
    getCovpar(c.minimum, c.maximum, c.mean, c.variance, &c.centring[0][0], c.freq);
    getFilename_output("/tmp/");
    const int A = static_cast<int>(marker->Loci->GetLocus(0)->m_alleles.m_codes.size());
    const kit::MarkerLocus locus(A);
    kit::KernelArrays arrays = kit::BuildKernelArrays(PedigreesOf(*doc->Work_Array), TypesOf(*doc, *marker, locus), locus);
    kit::MarkerLocus table(A);
    int32_t status = 0;
    double lnL = 0.0;
    const int32_t r = InitLinkage(arrays.firstFamily.data(), nullptr, arrays.pairs.data(), nullptr,
                                  arrays.offspring.data(), table.table.data(), lv, ls, lo, hi, lf, 7, table.Genotypes(),
                                  sample.P, sample.N, o->m_nParams, o->m_nIterations, o->m_nMode, nullptr, nullptr,
                                  &status, &lnL);
    ASSERT_EQ(r, 0);
    EXPECT_NEAR(o->m_lnL, lnL, 1e-9 * std::fabs(lnL));
    for (int f = 0; f <= 56; ++f)
        if (lf[f] != 0) EXPECT_NEAR(o->m_values60[static_cast<size_t>(f)], lv[f], 1e-9) << f;
}

}  // namespace
