// Saved variants whose every field tells where it came from, and their file element built
// byte by byte from the layout's table (for the archive-record and sample-file tests).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "results/archtables.h"
#include "tests/sample/bytes_builder.h"

namespace orv::archtest {

using orv::testing::Bytes;

// Values every field of a variant gets, each one telling where it came from.
inline double Value(int i) { return 1.5 + i; }
// Each generator sets its own offset or sign, so a value read into the wrong array fails the
// comparison instead of matching by chance.
inline double Step(int i) { return 0.25 + i; }
inline double Upper(int i) { return 100.0 + i; }
inline double Lower(int i) { return -100.0 - i; }
// Every third slot (0, 3, 6, …) is marked '*' and the rest ' ', so both mark values appear.
inline char Mark(int i) { return i % 3 == 0 ? '*' : ' '; }
// Every fifth slot links to the next index (slot 5 links to 6) and the others hold -1.
inline int32_t Link(int i) { return i % 5 == 0 ? i + 1 : -1; }
inline int32_t Estimate(int i) { return i % 2; }
inline int32_t EstimateInit(int i) { return 7 + i; }
inline double StdError(int i) { return 0.01 * (i + 1); }
// Runs from -0.2 at k = 0 up to 0.264 at k = 464, so no correlation is zero.
inline double Correlation(int k) { return 0.001 * k - 0.2; }
// Settings word w (1..16) holds 100 + w; word 9 the analysis code.
inline int32_t Word(int w, int32_t code) { return w == 9 ? code : 100 + w; }
inline double Value60(int i) { return 200.0 + i; }
inline double Step60(int i) { return 0.5 + i; }
inline double Upper60(int i) { return 300.0 + i; }
inline double Lower60(int i) { return -300.0 - i; }
inline int32_t Flag60(int i) { return i % 4; }
// Row r: word w of 6..13 holds 1000 r + w.
inline int32_t RowWord(int r, int w) { return 1000 * r + w; }
// -123.25 is exact in a float, so equality still holds after the value is written and read back.
inline constexpr float kLnL = -123.25f;
inline const std::vector<int32_t> kExcluded = {0, 2, 5};

// Sets every field from the same generators that VariantElement writes, so storing a filled
// variant can be compared byte for byte with that element.
inline void Fill(Arch_column& v, const std::string& name, int32_t code, int32_t n) {
    v.m_strName = name;
    for (int i = 0; i < 30; ++i) {
        v.m_values[i] = Value(i);
        v.m_steps[i] = Step(i);
        v.m_upper[i] = Upper(i);
        v.m_lower[i] = Lower(i);
        v.m_marks[i] = Mark(i);
        v.m_estimateInit[i] = EstimateInit(i);
    }
    for (int i = 0; i < 60; ++i) {
        v.m_links[i] = Link(i);
        v.m_estimate[i] = Estimate(i);
        v.m_values60[i] = Value60(i);
        v.m_steps60[i] = Step60(i);
        v.m_upper60[i] = Upper60(i);
        v.m_lower60[i] = Lower60(i);
        v.m_flags60[i] = Flag60(i);
    }
    v.m_nParams60 = 20;
    v.m_nStdErrors = n;
    v.m_stdErrors.clear();
    v.m_correlations.clear();
    for (int i = 0; i < n; ++i) v.m_stdErrors.push_back(StdError(i));
    // The correlations hold the lower triangle with its diagonal, n(n+1)/2 entries: n = 30 gives
    // 465.
    for (int k = 0; k < n * (n + 1) / 2; ++k) v.m_correlations.push_back(Correlation(k));
    v.m_fLogLikelihood = kLnL;
    // Word w goes to index w - 1, so the analysis code (word 9) sits at index 8.
    for (int w = 1; w <= 16; ++w) v.m_settings[w - 1] = Word(w, code);
    v.m_covariates.maleFraction = 0.625f;
    v.m_covariates.mean = 1.25f;
    v.m_covariates.variance = 2.5f;
    v.m_covariates.minimum = 3.75f;
    v.m_covariates.maximum = 4.5f;
    // k/128 is exact in a float, so these values survive a round trip unchanged.
    for (int k = 0; k < 100; ++k) v.m_covariates.freq[k] = k / 128.0f;
    for (int g = 0; g < 3; ++g)
        for (int s = 0; s < 2; ++s) v.m_covariates.centring[g][s] = 10.0f * g + s + 0.5f;
    for (int k = 0; k < 50; ++k) v.m_pairs[k] = {k, 100 + k};
    for (int k = 0; k < 100; ++k) v.m_words[k] = 1000 + k;
    for (int r = 0; r < kParamRows; ++r) {
        ParamDef& p = v.m_rows[r];
        // Position cycles through -1, 0, 1, so some rows are out of the model and some are in.
        p.position = r % 3 - 1;
        p.link = r % 7 - 1;
        p.estimate = r % 2;
        p.aux = 500 + r;
        for (int w = 6; w <= 13; ++w) p.reserved[w - 6] = RowWord(r, w);
        p.value = r + 0.125;
        p.step = r + 0.0625;
        p.upper = r + 50.0;
        p.lower = r - 50.0;
    }
    v.m_excluded = kExcluded;
}

// The variant element from the layout's table, field by field. version decides fields 3
// and 4: errors and correlations as that version's files hold them.
inline Bytes VariantElement(const std::string& name, int32_t code, int32_t n, int32_t version = 8) {
    Bytes b;
    b.str(name);  // 1
    // 45 bytes per slot: four doubles (32), one mark byte and three int32s (12).
    for (int i = 0; i < 30; ++i)  // 2: 45 bytes a slot
        b.f64(Value(i)).f64(Step(i)).f64(Upper(i)).f64(Lower(i)).u8(static_cast<uint8_t>(Mark(i)))
            .i32(Link(i)).i32(Estimate(i)).i32(EstimateInit(i));
    // From version 7 on, the count N precedes its errors. Earlier versions hold fixed blocks: 27
    // errors and 378 correlations (27·28/2) in version 1, 30 and 378 in version 2, and 30 and 465
    // in versions 3 to 6.
    if (version >= 7) {
        b.i32(n);  // 3
        for (int i = 0; i < n; ++i) b.f64(StdError(i));  // 4
        for (int k = 0; k < n * (n + 1) / 2; ++k) b.f64(Correlation(k));
    } else {
        const int errors = version <= 1 ? 27 : 30, correlations = version <= 2 ? 378 : 465;
        for (int i = 0; i < errors; ++i) b.f64(StdError(i));
        for (int k = 0; k < correlations; ++k) b.f64(Correlation(k));
    }
    b.f32(kLnL);  // 5
    // Settings words 1 to 5 are written in the order 3, 2, 4, 5, 1, then words 6 to 16 in order.
    b.ints({Word(3, code), Word(2, code), Word(4, code), Word(5, code), Word(1, code)});  // 6
    for (int w = 6; w <= 16; ++w) b.i32(Word(w, code));
    b.f32(1.25f).f32(2.5f).f32(3.75f).f32(4.5f).f32(0.625f);  // 7: second .. fifth, first
    for (int k = 0; k < 100; ++k) b.f32(k / 128.0f);
    // Each group g writes its two centring values, 10g + 0.5 and 10g + 1.5, the same as Fill.
    for (int g = 0; g < 3; ++g) b.f32(10.0f * g + 0.5f).f32(10.0f * g + 1.5f);
    for (int k = 0; k < 50; ++k) b.i32(k).i32(100 + k);  // 8
    for (int k = 0; k < 100; ++k) b.i32(1000 + k);      // 9
    // Only these codes carry the 60-slot block and 107 parameter rows; every other code has 50
    // rows.
    const bool has60 = code == 1 || code == 3 || code == 4 || code == 5 || code == 8 || code == 9 || code == 11 ||
                       code == 14 || code == 15 || code == 17 || code == 18;
    // Links and estimate flags for slots 30 to 59 are written only for 60-slot codes other than 1,
    // 3 and 4.
    const bool secondHalf = has60 && code != 1 && code != 3 && code != 4;
    if (has60) {  // 10
        b.i32(20);
        for (int i = 0; i < 60; ++i) b.f64(Value60(i)).f64(Step60(i)).f64(Upper60(i)).f64(Lower60(i)).i32(Flag60(i));
    }
    if (secondHalf)  // 11
        for (int i = 30; i < 60; ++i) b.i32(Link(i)).i32(Estimate(i));
    for (int r = 0; r < (has60 ? 107 : 50); ++r) {  // 12
        // After position, link, estimate and aux, the reserved words are written in the order 7,
        // 9, 6, 8, 10 to 13, not in storage order.
        b.ints({r % 3 - 1, r % 7 - 1, r % 2, 500 + r, RowWord(r, 7), RowWord(r, 9), RowWord(r, 6), RowWord(r, 8),
                RowWord(r, 10), RowWord(r, 11), RowWord(r, 12), RowWord(r, 13)});
        b.f64(r + 0.125).f64(r + 0.0625).f64(r + 50.0).f64(r - 50.0);
    }
    // The excluded count is a 16-bit word, followed by one int32 per entry.
    b.u16(static_cast<uint16_t>(kExcluded.size()));  // 13
    for (int32_t p : kExcluded) b.i32(p);
    return b;
}

}  // namespace orv::archtest
