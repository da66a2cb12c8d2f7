/*
 * Splits the result of a multi-model run into several variants of one table. SplitPrincipal asks
 * the owner for a description and overwrites its copied values once per component trait, adding
 * one variant per trait before the joint "Principal" variant. It may then store the owner's
 * designed phenotype as a new real trait. SplitTriangle walks the series of nested models stage by
 * stage and saves one variant per model. It shows and fixes parameter rows from the flag row and
 * from likelihood-ratio tests of earlier models, and ends with a "Components" variant. Both need
 * Values60 to be built before any value is written into the description.
 */
#include "results/splits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "framework/core/msgbox.h"
#include "results/archtables.h"
#include "results/savetable.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

// The description's 60-slot values, copied so that filling one variant after another does
// not write into the owner's optimiser.
struct Values60 {
    std::array<double, kSlots60> values{};
    explicit Values60(ModelDescription& d) {
        // The copy is taken while values60 still points at the owner's data; redirecting the
        // pointer first would lose those values. A null source leaves every slot at zero.
        if (d.values60 != nullptr) std::copy_n(d.values60, kSlots60, values.begin());
        // From here on every value the splitters write lands in this array, so the object has to
        // outlive every SetModel call made from the description.
        d.values60 = values.data();
    }
};

// Marks slot as fixed in the saved variant: its estimate flag is cleared and its link is set to
// -2.
void Fix(Arch_column& v, int slot) {
    v.SetEstimateFlag(slot, 0);
    v.SetLink(slot, -2);
}

// Hides rows 50 to 74 (position -1). The splitters then give positions back only to the slot rows
// from 60 on that a model uses.
void TakeOutVarianceRows(Arch_column& v) {
    for (int r = 50; r <= 74; ++r) v.m_rows[static_cast<size_t>(r)].position = -1;
}

}  // namespace

const char* VarComponentName(int index) {
    static const char* const names[] = {"", "", "", "additive", "spouses", "household", "sibling", "residual"};
    // Any index outside 0 to 7 also yields the empty name.
    return index >= 0 && index <= 7 ? names[index] : "";
}

// ---- Principal phenotype

void SplitPrincipal(CVesku1Doc& doc, Arch_tables& table, ISaveTableOwner& owner, const std::string& variantName) {
    std::unique_ptr<ModelDescription> d = owner.Describe(variantName);
    // With no current model nothing is saved and no question is asked.
    if (!d) return;
    Values60 own(*d);
    const ParamRow* rows = owner.Rows();
    // The clamp below caps the trait count by the rows left from 70 on and by the whole 11-float
    // groups in the block: a block of 35 floats allows at most 3 traits.
    const std::vector<float> block = owner.ResultBlock();
    // The trait keys stand in rows 70 on, the results in 11 floats a trait.
    const int traits = std::clamp<int>(owner.Settings().Vc().traitRows, 0,
                                       std::min<int>(kParamRows - 70, static_cast<int>(block.size() / 11)));

    auto principal = std::make_unique<Arch_column>();
    // The joint variant is set up from the description before the loop overwrites its values and
    // zeroes its standard-error count.
    principal->SetModel(*d);
    principal->SetName("Principal");

    const int32_t errors = d->nStdErrors;
    // The per-trait variants are saved without standard errors; the count is put back after the
    // loop.
    d->nStdErrors = 0;
    std::string list;
    for (int t = 0; t < traits; ++t) {
        const int32_t key = rows != nullptr ? static_cast<int32_t>(rows[70 + t].value) : 0;
        const std::string name = doc.GetTraitName(key);
        // Trait t's ten estimates are floats 11t to 11t+9 of the block. Slots 10 to 19 are then
        // cleared and slot 10+t is set to 1, so trait 2 carries a 1 in slot 12.
        for (int j = 0; j < 10; ++j) own.values[static_cast<size_t>(j)] = block[static_cast<size_t>(11 * t + j)];
        for (int j = 10; j < 20; ++j) own.values[static_cast<size_t>(j)] = 0.0;
        own.values[static_cast<size_t>(10 + t)] = 1.0;
        // The eleventh float of each group is that trait's log-likelihood.
        d->lnL = block[static_cast<size_t>(11 * t + 10)];
        table.AddColumn(*d)->SetName(name);
        // Each name is prefixed by a comma; the leading comma is dropped when the description is
        // built.
        list += "," + name;
    }
    d->nStdErrors = errors;
    // The joint variant goes in after all the per-trait ones.
    table.m_variants.push_back(std::move(principal));
    const Arch_column& joint = *table.m_variants.back();

    // From here on the variants stay in the table whatever the user answers.
    if (static_cast<int>(doc.traitList.size()) >= kMaxTraitsForPhenotype) return;
    if (MessageBox(kMsgSavePhenotype, kCaptionPrincipal, MB_YESNO) != IDYES) return;
    char name[48];
    // The trait is named "Principal" followed by the document's next trait key, e.g. Principal12.
    std::snprintf(name, sizeof name, "Principal%i", doc.m_nNextTraitKey);
    const ModelSettings settings = joint.Settings();
    int component = settings.Vc().covariates;  // the maximised component, 3 plus its index
    // The setting stores the maximised component as 3 plus its index. Any value outside 3 to 7 is
    // read as the additive component.
    if (component < 3 || component > 7) component = 3;  // not set: the additive component
    const std::string description = std::string("Phenotype with maximal ") + VarComponentName(component) +
                                    " VC\r\nTraits " + (list.empty() ? list : list.substr(1));
    const std::string origin = description + "\r\n" + owner.ParameterText() + "\r\n";
    // A full real store refuses the trait with its own message; the variants stay saved.
    const int32_t slot = doc.AddRealTrait(name, 7, description, origin);
    if (slot < 0) return;
    float* column = doc.pxmas[static_cast<size_t>(slot)].get();
    const std::vector<float> phenotype = owner.DesignedPhenotype();
    // Copies no more values than the document has individuals, nor more than the owner supplied. A
    // negative individual count copies nothing.
    const size_t n = std::min(phenotype.size(), static_cast<size_t>(std::max(0, doc.m_nIndividuals)));
    std::copy_n(phenotype.begin(), n, column);
    doc.UpdateAllViews(nullptr);
}

// ---- Triangle matrix

bool TriangleSeriesComplete(const std::vector<float>& block) {
    if (block.size() < 16) return false;
    // block[3] holds M plus one, so a value of 4 means three models.
    const float m = block[3] - 1.0f;  // M
    // The negated test also turns away a NaN header. Bounding M by the number of 16-float rows
    // keeps the cast and the multiplication below in range.
    if (!(m >= 1.0f) || m > static_cast<float>(block.size() / 16)) return false;
    // The block needs M model rows plus the flag row, 16 floats each: M = 3 needs 64 floats.
    return block.size() >= static_cast<size_t>(16) * (static_cast<size_t>(m) + 1);
}

void SplitTriangle(CVesku1Doc& doc, Arch_tables& table, ISaveTableOwner& owner, const std::string& variantName) {
    std::unique_ptr<ModelDescription> d = owner.Describe(variantName);
    if (!d) return;
    Values60 own(*d);
    d->nStdErrors = 0;
    const std::vector<float> block = owner.ResultBlock();
    // An incomplete series saves nothing, even though the owner was already asked for its
    // description.
    if (!TriangleSeriesComplete(block)) return;
    const int a = static_cast<int>(block[2]);
    const int models = static_cast<int>(block[3]) - 1;  // M
    const int c = static_cast<int>(block[5]);
    auto row = [&](int m, int k) { return block[static_cast<size_t>(16 * m + k)]; };
    std::array<int, 15> keep{};
    // Row M, after the model rows, flags which of the 15 parameters the series kept. A zero makes
    // the joint stages fix that slot.
    for (int k = 0; k < 15; ++k) keep[static_cast<size_t>(k)] = static_cast<int>(row(models, k));
    auto kept = [&](int k) { return keep[static_cast<size_t>(k)] != 0; };

    const ConstVcWords v = owner.Settings().Vc();
    // Up to three single-trait stages come first, one per trait row, each using that trait's two
    // slots from kTraitSlots.
    const int T = std::clamp<int>(v.traitRows, 0, 3);
    const int32_t stageKeys[3] = {v.traitKey, v.covariateKey, v.covariateKey2};
    static constexpr int kTraitSlots[3][2] = {{0, 1}, {2, 3}, {7, 8}};

    // p counts the models within a stage, with 0 for the base model, and L0 holds the base model's
    // log-likelihood. A and B record, per trait, whether fixing its first or second parameter was
    // significant. G and H are set at the end of a pair stage and read by the final stage.
    int p = 0;
    bool base = true;
    float L0 = 0.0f;
    int A[3] = {0, 0, 0}, B[3] = {0, 0, 0};
    int G = 0, H = 0;
    std::string stageName, list;
    // The joint stage a model belongs to: the pair of traits 1 and 2 before a, traits 1 and
    // 3 before c, all traits after.
    auto jointStage = [&](int i) { return i < a ? T : (i < c ? T + 1 : T + 2); };
    // With no single-trait stage the walk starts in the joint stage of model 0.
    int s = T > 0 ? 0 : jointStage(0);

    for (int i = 0; i < models; ++i) {
        // Float 15 of each model row is its log-likelihood.
        const float lnL = row(i, 15);
        if (base) {
            if (s < T)
                stageName = doc.GetTraitName(stageKeys[s]);
            else
                stageName = i < a ? "Traits 1/2" : (i < c ? "Traits 1/3" : "Tree Traits");
        }
        for (int k = 0; k < 15; ++k) own.values[static_cast<size_t>(k)] = row(i, k);
        for (int k = 15; k < 30; ++k) own.values[static_cast<size_t>(k)] = 0.0;
        d->lnL = lnL;
        auto v = std::make_unique<Arch_column>();
        v->SetModel(*d);
        if (base) {
            v->SetName(stageName);
        } else {
            char name[300];
            // Nested models are named after their stage and place, e.g. "Height 2".
            std::snprintf(name, sizeof name, "%s %i", stageName.c_str(), p);
            v->SetName(name);
        }
        TakeOutVarianceRows(*v);
        // A position goes to row 60 plus slot, inside the range just hidden; a position of -1
        // hides the slot again.
        auto put = [&](int slot, int32_t number) { v->m_rows[static_cast<size_t>(60 + slot)].position = number; };

        // A single-trait stage has four models: the base, the first slot fixed, the second fixed,
        // and both fixed.
        if (s < T) {
            const int first = kTraitSlots[s][0], second = kTraitSlots[s][1];
            put(first, first);
            put(second, second);
            if (p == 1 || p == 3) Fix(*v, first);
            if (p == 2 || p == 3) Fix(*v, second);
        } else {
            for (int k = 0; k <= 6; ++k) put(k, k);
            // The 1/3 stage shows slots 0, 1, 7 to 10 and 13; the all-traits stage shows all 15.
            if (i >= a) {
                for (int k = 7; k <= 14; ++k) put(k, k);
                if (i < c)
                    for (int k : {2, 3, 4, 5, 6, 11, 12, 14}) put(k, -1);
            }
            for (int k : {0, 1, 2, 3, 7, 8})
                if (!kept(k)) Fix(*v, k);
            if (s == T || s == T + 1) {
                // The pair of traits 1 and 2 (before a) or of traits 1 and 3 (before c).
                const bool pair12 = s == T;
                const int other = pair12 ? 1 : 2;
                const int end = pair12 ? a : c;
                const int sA = pair12 ? 4 : 9, sB = pair12 ? 5 : 10, sC = pair12 ? 6 : 13;
                // When the second parameter was significant for both traits, the window in which
                // sA stays fixed ends two models earlier.
                const int dd = (B[0] == 1 && B[other] == 1) ? -2 : 0;
                const bool bothA = A[0] == 1 && A[other] == 1, bothB = B[0] == 1 && B[other] == 1;
                if (!bothA || (p > 0 && i < end + dd - 2)) Fix(*v, sA);
                if (!bothB || (p > 0 && i < end - 2)) Fix(*v, sB);
                if (i == end - 2) Fix(*v, sC);
                if (i == end - 1) {
                    if (pair12) {
                        for (int k : {4, 5, 6})
                            if (!kept(k)) Fix(*v, k);
                    } else {
                        for (int k = 9; k <= 13; ++k)
                            if (!kept(k)) Fix(*v, k);
                    }
                    // At a stage's last model, a dropped sA or sB whose value lies within 0.0001
                    // of ±1 sets G or H, which the final stage then reads.
                    if (!kept(sA) && std::fabs(row(i, sA)) > 0.9999f) G = 1;
                    if (!kept(sB) && std::fabs(row(i, sB)) > 0.9999f) H = 1;
                }
            } else {
                for (int k = 4; k <= 10; ++k)
                    if (!kept(k)) Fix(*v, k);
                if (!kept(13)) Fix(*v, 13);
                if (G == 0 && A[1] == 1 && A[2] == 1) {
                    if (p == 1 || p == 2) Fix(*v, 11);
                    if (p == 3 || p == 4) Fix(*v, 12);
                } else {
                    Fix(*v, 11);
                    if (!(H == 0 && B[1] == 1 && B[2] == 1 && p != 1 && p != 2)) Fix(*v, 12);
                }
                if (i == models - 2) Fix(*v, 14);
                if (i == models - 1)
                    for (int k = 11; k <= 14; ++k)
                        if (!kept(k)) Fix(*v, k);
            }
        }

        if (base && s < T) list += ", " + v->GetName();
        if (base) L0 = lnL;
        table.m_variants.push_back(std::move(v));

        // Moving on.
        if (s < T) {
            if (base) {
                p = 1;
                base = false;
            } else {
                if (p == 1 || p == 2) {
                    // Likelihood-ratio test against the stage's base model: L0 = -100 and lnL =
                    // -102.5 give 5 > 3.84, so the parameter fixed in this model counts as
                    // significant.
                    const float statistic = 2.0f * (L0 - lnL);
                    if (statistic > kChiSquare1) (p == 1 ? A[s] : B[s]) = 1;
                }
                if (p == 3) {
                    ++s;
                    p = 0;
                    base = true;
                    // After the last single-trait stage, the next stage follows from the index of
                    // the next model.
                    if (s >= T) s = jointStage(i + 1);
                } else {
                    ++p;
                }
            }
        } else if (i == a - 1 || i == c - 1) {
            s = jointStage(i + 1);
            p = 0;
            base = true;
        } else {
            p = base ? 1 : p + 1;
            base = false;
        }
    }

    // The variance components of the last model.
    std::array<double, 15> x{};
    for (int k = 0; k < 15; ++k) x[static_cast<size_t>(k)] = row(models - 1, k);
    // Each share in x[4], x[5], x[9] and x[10] becomes a variance (its total times its square) and
    // is taken from that total: x[2] = 2 and x[4] = 0.5 give x[4] = 0.5 and x[2] = 1.5. x[11] and
    // x[12] use x[7] and x[8] before these are reduced, so the order of these lines matters.
    x[4] = x[2] * x[4] * x[4];
    x[2] = x[2] - x[4];
    x[5] = x[3] * x[5] * x[5];
    x[3] = x[3] - x[5];
    x[9] = x[7] * x[9] * x[9];
    x[10] = x[8] * x[10] * x[10];
    x[11] = (x[7] - x[9]) * x[11] * x[11];
    x[12] = (x[8] - x[10]) * x[12] * x[12];
    x[7] = x[7] - x[9] - x[11];
    x[8] = x[8] - x[10] - x[12];
    for (int k = 0; k < 15; ++k) own.values[static_cast<size_t>(k)] = x[static_cast<size_t>(k)];
    for (int k = 15; k < 30; ++k) own.values[static_cast<size_t>(k)] = 0.0;
    d->lnL = 0.0f;
    auto components = std::make_unique<Arch_column>();
    components->SetModel(*d);
    components->SetName("Components");
    TakeOutVarianceRows(*components);
    int32_t number = 0;
    // Rows get consecutive positions over the slots that are kept or positive, skipping 6, 13 and
    // 14: kept slots 0 and 1 plus a positive x[2] become positions 0, 1 and 2.
    for (int k = 0; k < 15; ++k) {
        if (k == 6 || k == 13 || k == 14) continue;
        if (kept(k) || x[static_cast<size_t>(k)] > 0.0) components->m_rows[static_cast<size_t>(60 + k)].position = number++;
    }
    table.m_variants.push_back(std::move(components));
    // The table name gets ", " and each single-trait stage's name appended, e.g. "T, Height,
    // Weight".
    table.SetName(table.GetName() + list);
}

}  // namespace orv
