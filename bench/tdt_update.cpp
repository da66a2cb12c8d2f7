// One update of the TDT window's results (the marker check and the four sampling levels'
// association tests, no outside program) on samples of 2,500 and 5,000 trios. Per trio the
// update should stay within 10 microseconds, and doubling the trios should at most
// double the time (plus a little).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/crand.h"
#include "framework/core/dialogcontrols.h"
#include "framework/core/msgbox.h"
#include "models/tdtmodel.h"
#include "optim/paramtable.h"
#include "optim/staging.h"
#include "sample/import_traits.h"
#include "sample/obind.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"

namespace {

using namespace orv;

// Copies the first m_nIndividuals values of v into a new column of n + 1 entries, with the missing
// value at index n. The column is stored in the float or the int32_t column array by T, and the
// trait gets the slot equal to that array's current count, which is then incremented. The trait is
// appended, the next key becomes key + 1, and the displayed count becomes the trait count.
// m_nIndividuals must be set first, and v must hold at least that many values.
template <class T>
TraitChar& AddColumn(CVesku1Doc& doc, int32_t key, int32_t type, const std::string& name, const std::vector<T>& v,
                     T missing) {
    auto t = std::make_unique<TraitChar>(key);
    t->SetName(name);
    t->SetType(type);
    const size_t n = static_cast<size_t>(doc.m_nIndividuals);
    auto column = std::unique_ptr<T[]>(new T[n + 1]);
    for (size_t i = 0; i < n; ++i) column[i] = v[i];
    column[n] = missing;
    // The counter and the array are picked by the same type test, so the slot number and the
    // stored column always refer to the same array.
    int32_t* count = std::is_same_v<T, float> ? &doc.m_nRealColumns : &doc.m_nTextColumns;
    if constexpr (std::is_same_v<T, float>)
        doc.pxmas[static_cast<size_t>(*count)] = std::move(column);
    else
        doc.ptextmas[static_cast<size_t>(*count)] = std::move(column);
    t->m_nSlot = (*count)++;
    doc.traitList.push_back(std::move(t));
    doc.m_nNextTraitKey = key + 1;
    doc.m_nDisplayedColumns = static_cast<int32_t>(doc.traitList.size());
    return *doc.traitList.back();
}

// Trios of a diallelic marker in Hardy-Weinberg proportions with Mendelian children and a
// trait that rises with the child's allele-2 copies.
void MakeTrios(CVesku1Doc& doc, int trios) {
    // A fixed seed gives every run the same trios.
    CrtSrand(12345);
    // Divides by 32768, so the result stays below 1 as long as CrtRand returns less than 32768.
    const auto uniform = [] { return CrtRand() / 32768.0; };
    // Allele 1 with probability 0.6, otherwise allele 2.
    const auto allele = [&] { return uniform() < 0.6 ? 1 : 2; };
    std::vector<float> q;
    std::vector<int32_t> d;
    for (int t = 0; t < trios; ++t) {
        const std::string code = std::to_string(t + 1);
        doc.indList.push_back(std::make_unique<CObInd>(code, "1", "", "", 1, 1, t + 1, 1, 0, 0));
        doc.indList.push_back(std::make_unique<CObInd>(code, "2", "", "", 2, 1, t + 1, 2, 0, 0));
        doc.indList.push_back(std::make_unique<CObInd>(code, "3", "1", "2", 1, 1, t + 1, 3, 1, 2));
        auto s = std::make_unique<CObSample>(code, t + 1, 0);
        s->SetMemberCount(3);
        doc.sampleList.push_back(std::move(s));
        const int f[2] = {allele(), allele()}, m[2] = {allele(), allele()};
        // The child takes one allele from each parent, chosen with even odds.
        const int c[2] = {f[uniform() < 0.5 ? 0 : 1], m[uniform() < 0.5 ? 0 : 1]};
        // Example: alleles {1, 2} give 1 + 2 - 1 = 2 ("1/2"), and {2, 2} give 3 ("2/2").
        const auto genotype = [](const int* a) { return a[0] + a[1] - 1; };  // 1 "1/1", 2 "1/2", 3 "2/2"
        d.insert(d.end(), {genotype(f), genotype(m), genotype(c)});
        // Only the child has a trait value. It is 170 + 3 per allele sum plus up to 10 of noise,
        // so a "2/2" child falls in [182, 192).
        q.insert(q.end(), {kMissingFloat, kMissingFloat, static_cast<float>(170 + 3 * (c[0] + c[1]) + 10 * uniform())});
    }
    // Must be set before AddColumn, which sizes every column from it.
    doc.m_nIndividuals = static_cast<int32_t>(doc.indList.size());
    doc.Work_Array = std::make_unique<CWorkArrays>();
    doc.Work_Array->BuildPedigreeStructure(doc);
    doc.Work_Array->InitPedigreeMask(doc);
    doc.Work_Array->LoadProbStat(doc);
    AddColumn<float>(doc, 1, TraitChar::kReal, "Q", q, kMissingFloat);
    // Marker codes 1 to 3 follow the phenotype order added on the next line, and 0 marks a missing
    // genotype.
    TraitChar& marker = AddColumn<int32_t>(doc, 2, TraitChar::kMarker, "D", d, 0);
    for (const char* g : {"1/1", "1/2", "2/2"}) marker.Phenotypes->AddMember(g);
    BuildMarkerLocus(&marker);
}

void BM_TdtUpdate(benchmark::State& state) {
    MessageBoxRecorder boxes;
    CVesku1Doc doc;
    MakeTrios(doc, static_cast<int>(state.range(0)));
    CModelStaging staging;
    staging.doc = &doc;
    CControlMap controls;
    CParamTable panel;
    CTdtModel model(doc, staging, controls);
    model.AttachPanel(&panel);
    // Without work arrays the benchmark stops here with an error, and nothing is timed.
    if (!model.InitModel()) {
        state.SkipWithError("no work arrays");
        return;
    }
    // The marker and the TDT are set up once, outside the timed loop, so only UpdateResults is
    // measured.
    model.InitMarker();
    model.InitTdt();
    for (auto _ : state) model.UpdateResults();
    // Trios per second; one over it is the time per trio.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    // The sum of rows 56 to 59 must be positive and below the missing value, or the run is
    // reported as an error.
    const double counted = model.m_rows[56].value + model.m_rows[57].value + model.m_rows[58].value +
                           model.m_rows[59].value;
    if (!(counted > 0 && counted < kMissingDouble)) state.SkipWithError("no trio was counted");
    model.DetachPanel();
}
BENCHMARK(BM_TdtUpdate)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
