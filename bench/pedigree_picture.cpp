// Pedigree pictures: laying a 30-member pedigree out in the canvas and drawing it on a
// recording context, and the pictures an 80-row sheet draws (27 trios, or three pedigrees
// of 30 members). Target: 0.2 ms a pedigree, an 80-row sheet under 2 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "serial/pedigree_picture.h"
#include "sample/vesku1doc.h"

namespace {

using namespace orv;

void Person(CVesku1Doc& doc, const std::string& ped, int32_t pedNumber, int32_t member, int32_t father,
            int32_t mother, int32_t sex) {
    auto code = [](int32_t m) { return m == 0 ? std::string() : std::to_string(m); };
    doc.indList.push_back(std::make_unique<CObInd>(ped, code(member), code(father), code(mother), sex, 1, pedNumber,
                                                   member, father, mother));
    doc.m_nIndividuals = static_cast<int32_t>(doc.indList.size());
}

void Pedigree(CVesku1Doc& doc, const std::string& code, int32_t members) {
    auto s = std::make_unique<CObSample>(code, static_cast<int32_t>(doc.sampleList.size()) + 1, 0);
    s->SetMemberCount(members);
    doc.sampleList.push_back(std::move(s));
}

// Founders 1 x 2 with four children; each child married to a founder spouse with five
// children: 2 + 4 + 4 + 20 = 30 members over three generations.
void ThirtyMembers(CVesku1Doc& doc, const std::string& code) {
    const auto p = static_cast<int32_t>(doc.sampleList.size()) + 1;
    int32_t m = 0;
    Person(doc, code, p, ++m, 0, 0, 1);
    Person(doc, code, p, ++m, 0, 0, 2);
    int32_t children[4];
    for (int32_t& c : children) {
        c = ++m;
        Person(doc, code, p, c, 1, 2, c % 2 == 0 ? 2 : 1);
    }
    for (int32_t c : children) {
        const bool daughter = c % 2 == 0;
        const int32_t spouse = ++m;
        Person(doc, code, p, spouse, 0, 0, daughter ? 1 : 2);
        for (int k = 0; k < 5; ++k)
            Person(doc, code, p, ++m, daughter ? spouse : c, daughter ? c : spouse, 1 + k % 2);
    }
    Pedigree(doc, code, m);
}

void Trio(CVesku1Doc& doc, const std::string& code) {
    const auto p = static_cast<int32_t>(doc.sampleList.size()) + 1;
    Person(doc, code, p, 1, 0, 0, 1);
    Person(doc, code, p, 2, 0, 0, 2);
    Person(doc, code, p, 3, 1, 2, 1);
    Pedigree(doc, code, 3);
}

std::unique_ptr<CVesku1Doc> Sample(int thirties, int trios) {
    auto doc = std::make_unique<CVesku1Doc>();
    for (int i = 0; i < thirties; ++i) ThirtyMembers(*doc, "L" + std::to_string(i + 1));
    for (int i = 0; i < trios; ++i) Trio(*doc, "T" + std::to_string(i + 1));
    doc->Work_Array = std::make_unique<CWorkArrays>();
    if (!doc->Work_Array->BuildPedigreeStructure(*doc).empty()) return nullptr;
    doc->Work_Array->LoadProbStat(*doc);
    return doc;
}

// Prepares and draws every pedigree of the sample once per iteration, as the sheet does
// (cell 27, symbol 10, node 5).
void DrawAll(benchmark::State& state, int thirties, int trios, bool draw) {
    auto doc = Sample(thirties, trios);
    if (!doc) {
        state.SkipWithError("the sample does not build");
        return;
    }
    CPedigreeCanvas canvas;
    ValueLabels labels;
    CRecordingDC dc;
    const auto P = static_cast<int32_t>(doc->sampleList.size());
    for (auto _ : state) {
        for (int32_t p = 0; p < P; ++p) {
            const bool ok = PreparePedigreePicture(canvas, *doc, p, nullptr, labels);
            if (draw && ok)
                DrawPedigreePicture({0, 0, 0, 0}, canvas, dc, 27, 27, 10, 5, false, labels, std::string(), std::string());
        }
        benchmark::DoNotOptimize(canvas.memberCount);
        dc.Clear();
    }
    state.counters["pedigrees"] = P;
    state.counters["last_members"] = canvas.memberCount;  // a whole pedigree was laid out
    state.counters["per_pedigree"] = benchmark::Counter(
        static_cast<double>(P), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Prepare30(benchmark::State& state) { DrawAll(state, 1, 0, false); }
void BM_PrepareAndDraw30(benchmark::State& state) { DrawAll(state, 1, 0, true); }
void BM_Sheet80RowsOfTrios(benchmark::State& state) { DrawAll(state, 0, 27, true); }
void BM_Sheet80RowsOf30Members(benchmark::State& state) { DrawAll(state, 3, 0, true); }

BENCHMARK(BM_Prepare30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrepareAndDraw30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sheet80RowsOfTrios)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sheet80RowsOf30Members)->Unit(benchmark::kMicrosecond);

}  // namespace
