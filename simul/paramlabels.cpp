// The parameter titles of the serial-analysis table: the label of every parameter an
// analysis model can estimate with the statistic that is its simulation analogue, the
// column titles of one model's iterations table, and the spreadsheet column names of the
// export.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "serial/analysismodels.h"
#include "simul/resultterms.h"
#include "simul/serialrun.h"
#include "simul/traitmodel.h"

namespace orv {

namespace {

// Symbol kinds (non-zero: drawn in the symbol face).
enum : int32_t { kMu = 956, kSigma = 963, kPhi = 966, kRho = 946, kBeta = 961, kEps = 949, kTau = 964 };

// Writes one label's kind, symbol, subscript (index) and superscript (tag) at slot p; slots
// outside 0..299 are ignored.
void Set(std::array<ParamLabel, 300>& labels, int p, int32_t kind, const char* symbol, const std::string& index = {},
         const char* tag = "") {
    if (p < 0 || p >= 300) return;
    ParamLabel& l = labels[static_cast<size_t>(p)];
    l.kind = kind;
    l.text = symbol;
    l.subscript = index;
    l.superscript = tag;
}

const char* const kSexIndex[6] = {"m1", "m2", "m3", "f1", "f2", "f3"};
const char* const kPlainIndex[3] = {"1", "2", "3"};
const char* const kRelations[7] = {"AD", "SP", "HS", "SB", "RS", "TW", "DO"};

// Fills the segregation labels at slots 0..29, and 30..57 for a bivariate model, with channels
// giving each label's analogue, then adds offset1 to the first trait's channels and offset2 to the
// second's.
void SegregationLabels(const ModelSettings& s, int32_t kind, int32_t offset1, int32_t offset2,
                       std::array<ParamLabel, 300>& labels, std::array<int32_t, 300>& channels) {
    const int32_t geneOption = s.Segr().genotypes;
    const bool sex = s.Segr().sexEffect == 1;
    auto ch = [&channels](int p, int32_t c) { channels[static_cast<size_t>(p)] = c; };
    // Gene option 0 uses one frequency label p at slot 0, option 1 gives p1 and p2, and any higher
    // option gives p and q, at slots 0 and 1.
    if (geneOption == 0) {
        Set(labels, 0, 0, "p");
        ch(0, 57);
    } else if (geneOption == 1) {
        Set(labels, 0, 0, "p", "1");
        Set(labels, 1, 0, "p", "2");
        ch(0, 58);
        ch(1, 59);
    } else {
        Set(labels, 0, 0, "p");
        Set(labels, 1, 0, "q");
        ch(0, 58);
        ch(1, 59);
    }
    auto block = [&](int first, bool sexSpecific, const char* suffix, int32_t meanKind, const char* symbol,
                     bool channelsToo, const char* tag = "") {
        // A block fills 6 slots with the indexes m1..f3, or 3 slots with 1..3, each followed by
        // the suffix. Channels go to k or to 3 + k, so a sex-specific block at slot 2 gives
        // channels 3..8 before the offsets.
        const int count = sexSpecific ? 6 : 3;
        for (int k = 0; k < count; ++k) {
            Set(labels, first + k, meanKind, symbol,
                std::string(sexSpecific ? kSexIndex[k] : kPlainIndex[k]) + suffix, tag);
            if (channelsToo) ch(first + k, sexSpecific ? 3 + k : k);
        }
    };
    // The means take slots 2..4 or 2..7, and the variances always start at 8, so without a sex
    // effect slots 5..7 stay empty.
    block(2, sex, "", kMu, "m", true);
    for (int k = 0; k < 3; ++k) {
        Set(labels, 8 + k, kSigma, "s", kPlainIndex[k], "2");
        // The variance channels are 60..62 with a sex effect and 9..11 without.
        ch(8 + k, sex ? 60 + k : 9 + k);
    }
    Set(labels, 11, kPhi, "f");
    Set(labels, 12, kRho, "r");
    ch(12, 54);
    Set(labels, 13, kBeta, "b");
    ch(13, 55);
    Set(labels, 14, kEps, "e");
    ch(14, 56);
    // The A and T blocks set no channels, so their columns have no analogue.
    block(15, sex, "", 0, "A", false);
    block(21, sex, "", 0, "T", false);
    if (kind == kSerialMarkerSegregation) {
        // Mode -1 puts the marker terms at 27..29. Any other mode writes them over the first A
        // slots 15..17 and puts the twin terms at 27 and 28, and those slots keep no channel.
        if (s.Segr().mode == -1) {
            Set(labels, 27, kTau, "a");
            Set(labels, 28, kTau, "Da");
            Set(labels, 29, 0, "H", {}, "2");
        } else {
            Set(labels, 27, kTau, "e", "MZ");
            Set(labels, 28, kTau, "e", "DZ");
            Set(labels, 15, kTau, "a");
            Set(labels, 16, kTau, "Da");
            Set(labels, 17, 0, "H", {}, "2");
            for (int p = 15; p <= 17; ++p) ch(p, -1);
        }
    } else {
        // Other models label 27..29 with t1..t3, and only slot 28 has an analogue channel.
        for (int k = 0; k < 3; ++k) Set(labels, 27 + k, kTau, "t", kPlainIndex[k]);
        ch(28, 53);
    }
    // Only channels already set move by the offset: channel 57 with offset1 1000 becomes 1057, and
    // -1 stays -1.
    for (int p = 0; p <= 26; ++p)
        if (channels[static_cast<size_t>(p)] != -1) channels[static_cast<size_t>(p)] += offset1;
    if (kind != kSerialBivariate) return;

    // The second trait repeats the first one's layout 30 slots on, with its own sex flag, "_T2" or
    // "T2" in its indexes, and offset2.
    const bool sex2 = s.Bivar().sexEffect2 == 1;
    Set(labels, 30, 1, "w");
    Set(labels, 31, 1, "Q");
    block(32, sex2, "_T2", kMu, "m", true);
    for (int k = 0; k < 3; ++k) {
        Set(labels, 38 + k, kSigma, "s", std::string(kPlainIndex[k]) + "_T2", "2");
        ch(38 + k, sex2 ? 60 + k : 9 + k);
    }
    Set(labels, 41, kPhi, "f", "T2");
    Set(labels, 42, kRho, "r", "T2");
    ch(42, 54);
    Set(labels, 43, kBeta, "b", "T2");
    ch(43, 55);
    Set(labels, 44, kEps, "e", "T2");
    ch(44, 56);
    block(45, sex2, "_T2", 0, "A", false);
    block(51, sex2, "_T2", 0, "T", false);
    // Slot 57 is labelled only for gene option 2 and, lying past 56, gets no offset.
    if (geneOption == 2) Set(labels, 57, kEps, "d");
    for (int p = 30; p <= 56; ++p)
        if (channels[static_cast<size_t>(p)] != -1) channels[static_cast<size_t>(p)] += offset2;
}

}  // namespace

void BuildParameterLabels(const CComputeModel& model, std::array<ParamLabel, 300>& labels,
                          std::array<int32_t, 300>& channels) {
    // Every slot starts empty with channel -1, so any slot a model does not label stays blank and
    // has no analogue.
    labels.fill(ParamLabel{});
    channels.fill(-1);
    ModelSettings s;
    model.variant.GetSettings(s);
    const int32_t kind = model.kind;
    const int32_t geneOption = s.Segr().genotypes;
    // Which simulated sample each trait's analogues come from; none for other traits.
    int32_t offset1 = 0, offset2 = 0;
    // A model whose trait is kSimTraitName offsets the second trait's channels (30..56) by 1000,
    // and kSimTrait2Name offsets the first trait's (0..26); any other name leaves both offsets at
    // 0.
    if (model.traitName == kSimTraitName) offset2 = 1000;
    else if (model.traitName == kSimTrait2Name) offset1 = 1000;

    if (kind == kSerialSegregation || kind == kSerialMarkerSegregation || kind == kSerialBivariate ||
        (kind == kSerialLinkage && geneOption > 1))
        SegregationLabels(s, kind, offset1, offset2, labels, channels);

    switch (kind) {
        case kSerialLinkage: {
            if (geneOption > 1) {
                // Moves segregation slots 0..29, with their channels, to 60..89 and empties 0..29
                // for the linkage labels.
                for (int p = 0; p < 30; ++p) {
                    labels[static_cast<size_t>(60 + p)] = labels[static_cast<size_t>(p)];
                    channels[static_cast<size_t>(60 + p)] = channels[static_cast<size_t>(p)];
                    labels[static_cast<size_t>(p)] = ParamLabel{};
                    channels[static_cast<size_t>(p)] = -1;
                }
            }
            Set(labels, 0, 1, "Q");
            Set(labels, 1, 1, "Q", "m");
            Set(labels, 2, 1, "Q", "f");
            for (int k = 0; k < 4; ++k) Set(labels, 3 + k, 0, "q", std::to_string(k + 1));
            for (int k = 0; k < 4; ++k) Set(labels, 7 + k, 1, "d", std::to_string(11 + k));
            // Above option 2 there are six Dm labels at 11..16 and q at 17; otherwise there is a w
            // for each pair of the ten codes.
            if (geneOption > 2) {
                const char* const idx[6] = {"11", "13", "21", "23", "31", "33"};
                for (int k = 0; k < 6; ++k) Set(labels, 11 + k, 1, "Dm", idx[k]);
                Set(labels, 17, 0, "q");
            } else {
                const char* const codes[10] = {"11", "12", "13", "14", "15", "21", "22", "23", "24", "25"};
                int p = 11;
                // Each pair a < b gets a w with codes[b] below and codes[a] above, so the first
                // pair is a w with 12 under 11 at slot 11. The 44 pairs with a below 8 fill slots
                // 11..54, the plain w takes 55 and the pair 8, 9 takes 56.
                for (int a = 0; a < 10; ++a)
                    for (int b = a + 1; b < 10; ++b) {
                        // The last pair stands after an unlabelled parameter.
                        if (a == 8) {
                            Set(labels, p++, 1, "w");
                        }
                        Set(labels, p++, 1, "w", codes[b], codes[a]);
                    }
            }
            break;
        }
        case kSerialTdt:
            if (model.initSource == -1) {
                // Fifteen groups of four labels, indexed by a percentage that falls by 3 from 50%:
                // group 1 reads 47% at slots 4..7, and the last group reads 8% at 56..59.
                for (int g = 0; g < 15; ++g) {
                    char fraction[16];
                    std::snprintf(fraction, sizeof fraction, "%i%c", 50 - 3 * g, '%');
                    Set(labels, 4 * g, 0, "t", fraction);
                    Set(labels, 4 * g + 1, 1, "c", fraction);
                    Set(labels, 4 * g + 2, 0, "F", fraction);
                    Set(labels, 4 * g + 3, 0, "Z", fraction);
                }
            } else {
                Set(labels, 0, 0, "Z", "U");
                Set(labels, 1, 0, "Z", "L");
                Set(labels, 2, 1, "m", "T0");
                Set(labels, 3, 1, "m", "T1");
                Set(labels, 4, 1, "s", "0", "2");
                Set(labels, 5, 1, "s", "1", "2");
                const char* const n[4] = {"U0", "U1", "L0", "L1"};
                for (int k = 0; k < 4; ++k) Set(labels, 6 + k, 0, "N", n[k]);
                Set(labels, 10, 0, "OT", "Parent");
                Set(labels, 11, 0, "OT");
                Set(labels, 12, 0, "t-Test", "Q3");
                Set(labels, 13, 1, "c", "Q2", "2");
                Set(labels, 14, 0, "Z-Test", "Q4");
                Set(labels, 15, 0, "Fbat");
                Set(labels, 16, 0, "N");
                Set(labels, 17, 0, "R", "1", "2");
                Set(labels, 18, 0, "R", "2", "2");
                Set(labels, 19, 0, "F-Test", "Q5");
                Set(labels, 20, 0, "t-Test", "Q1");
            }
            break;
        case kSerialIntervalLinkage: {
            // nMap, clamped to 0..300, holds four tags of m parameters each, then four LH labels:
            // nMap 20 gives m 4, P labels at 0..15 and LH0..LH3 at 16..19. Below 4, no LH label is
            // set.
            const int32_t c = std::clamp(model.nMap, 0, 300);
            const int32_t m = (c - 4) / 4;
            const char* const tags[4] = {"o", "1", "2", "3"};
            for (int32_t e = 0; e < m; ++e)
                for (int k = 0; k < 4; ++k) Set(labels, k * m + e, 0, "P", std::to_string(e + 1), tags[k]);
            for (int k = 0; k < 4 && c >= 4; ++k) Set(labels, c - 4 + k, 0, "LH", std::to_string(k));
            break;
        }
        case kSerialVarianceComponents: {
            const char* const sexes[3] = {"", "m", "f"};
            for (int k = 0; k < 3; ++k) Set(labels, k, 1, "m", sexes[k]);
            for (int k = 0; k < 7; ++k) Set(labels, 3 + k, 1, "s", kRelations[k], "2");
            // The principal code puts k1..k10 at 10..19 and ID1..ID10 at 20..29. Any other code
            // puts a at 10..12, b1..b5 by sex at 13..27 and a by sex at 28..30.
            if (s.Code() == kCodePrincipal) {
                for (int k = 0; k < 10; ++k) Set(labels, 10 + k, 1, "k", std::to_string(k + 1));
                for (int k = 0; k < 10; ++k) Set(labels, 20 + k, 0, "ID", std::to_string(k + 1));
            } else {
                const char* const a[3] = {"0", "0m", "0f"};
                for (int k = 0; k < 3; ++k) Set(labels, 10 + k, 1, "a", a[k]);
                for (int j = 1; j <= 5; ++j)
                    for (int k = 0; k < 3; ++k) Set(labels, 10 + 3 * j + k, 1, "b", std::to_string(j) + sexes[k]);
                for (int k = 0; k < 3; ++k) Set(labels, 28 + k, 0, "a", sexes[k]);
            }
            for (int k = 0; k < 3; ++k) Set(labels, 31 + k, 0, "b", sexes[k]);
            for (int k = 0; k < 3; ++k) Set(labels, 34 + k, 0, "T", sexes[k]);
            for (int k = 0; k < 7; ++k) Set(labels, 37 + k, 0, "R", kRelations[k]);
            break;
        }
        default: break;
    }
}

// Builds one model's column titles: slot 1 is LH, slots 2..nMap + 1 hold its parameters' labels,
// and the rest are cleared. marked takes the model's analogue or estimate export flags. The
// function always returns 0, and a null model changes nothing.
int32_t SetModelColumns(const CComputeModel* model, bool analogues, SerialColumns& columns) {
    if (model == nullptr) return 0;
    const int32_t n = std::clamp(model->nMap, 0, CComputeModel::kMaxValues);
    const int32_t* flags = analogues ? model->exportAnalog : model->exportEstimate;
    // marked[1], the LH column, reads flags[0], so parameter i's flag is flags[i + 1].
    for (int32_t c = 1; c <= n + 1 && c < 300; ++c) columns.marked[static_cast<size_t>(c)] = flags[c - 1] == 1 ? 1 : 0;
    std::array<ParamLabel, 300> labels;
    std::array<int32_t, 300> channels;
    BuildParameterLabels(*model, labels, channels);
    ParamLabel& lh = columns.labels[1];
    lh = ParamLabel{};
    lh.text = "LH";
    lh.subscript = analogues ? "SA" : "";
    for (int32_t i = 0; i < n && i + 2 < 300; ++i) {
        // A parameter without a label index gets an empty title and channel -1.
        const int32_t t = SerialLabelIndex(model->paramMap[i], *model);
        ParamLabel& to = columns.labels[static_cast<size_t>(i + 2)];
        to = ParamLabel{};
        columns.channels[static_cast<size_t>(i + 2)] = -1;
        if (t < 0) continue;
        const ParamLabel& from = labels[static_cast<size_t>(t)];
        to.kind = from.kind;
        to.text = from.text;
        to.superscript = from.superscript;
        // Analogue titles add " SA" to the subscript, so index 1 reads "1 SA".
        to.subscript = from.subscript + (analogues ? " SA" : "");
        columns.channels[static_cast<size_t>(i + 2)] = channels[static_cast<size_t>(t)];
    }
    for (int32_t c = n + 2; c < 300; ++c) {
        columns.labels[static_cast<size_t>(c)] = ParamLabel{};
        columns.marked[static_cast<size_t>(c)] = 0;
        columns.channels[static_cast<size_t>(c)] = -1;
    }
    return 0;
}

// Advances a spreadsheet column name of length letters in place and returns its new length. When
// every letter is Z, the buffer needs room for length + 2 chars.
int32_t IncrementExcelColumn(int32_t length, char* name) {
    if (length <= 0) {
        name[0] = 'A';
        name[1] = '\0';
        return 1;
    }
    int32_t i = length - 1;
    while (i >= 0 && name[i] == 'Z') name[i--] = 'A';
    if (i >= 0) {
        ++name[i];
        return length;
    }
    // Every letter carried: one letter more (Z → AA, ZZ → AAA), within the buffer.
    if (length >= 7) return length;
    std::memmove(name + 1, name, static_cast<size_t>(length));
    name[0] = 'A';
    name[length + 1] = '\0';
    return length + 1;
}

}  // namespace orv
