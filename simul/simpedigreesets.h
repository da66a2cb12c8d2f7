// The Simulation document's simulated pedigree set and trait set, without a screen: what the
// Simulation window does once its dialogs were confirmed — the first display of a new
// document, Serial/Pedigrees/Edit, Serial/Pedigrees/Ascertainment and Edit/Add Trait/Bivariate
// (simulation). The window opens the dialogs and hands their outcome here; a cancelled
// dialog changes nothing, so nothing here is called for it.
//
// Every replacement of the individuals rebuilds or frees both missing-value masks with the
// new individuals, so no mask is left at the old number of individuals for a later draw or
// application of missing values.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orv {

class CObInd;
class CSimulDoc;
class CVesku1Doc;
struct AdditionalTraitSettings;

// What the pedigree-structure dialog was confirmed with.
struct PedigreeSetChoice {
    bool constructed = false;                          // the pedigrees were drawn in the dialog
    std::vector<std::unique_ptr<CObInd>> individuals;  // then: the dialog's individuals
    CVesku1Doc* source = nullptr;                      // else: the sample chosen in the dialog
};

// Simulates a sample at once on the new set (the window's PrepareSample with 1); may be
// empty (nothing simulated).
using SimulateNow = std::function<void()>;

// First display of a new Simulation document, after OK in the pedigree-structure dialog:
// new work arrays; mode 1 with the dialog's individuals, or mode 0 with a copy of the
// source's individuals (the source becomes the document's when it has none) and masks 1 and
// 2 from the source's first two real traits; the sample finished; the statistics computed,
// views updated, document modified. "" or the fault text of the finishing (shown by the
// caller).
std::string BuildNewPedigreeSet(CSimulDoc& doc, PedigreeSetChoice choice);

// Serial/Pedigrees/Edit after OK: the old set replaced by the dialog's (mode 1) or a copy of
// the source's (mode 0, one mask 1 from the source's first or second real trait missing);
// every trait column resized; in mode 1 (or 3) a new missing pattern drawn with the fraction
// of the old one; a sample simulated; the relation triangle and correlation accumulators of
// the new structure built. "" or the fault text of the finishing.
std::string EditPedigreeSet(CSimulDoc& doc, PedigreeSetChoice choice, const SimulateNow& simulate);

// What the ascertainment dialog was confirmed with.
struct AscertainmentChoice {
    int32_t pedigrees = 0;
    double pointerLowerLevel = 0.0;
    double probandLowerLevel = 0.0;
    double probandConstantLevel = 0.0;
    double probandMaxPi = 0.0;
};
// The dialog's values from the document (its number of pedigrees and the four levels).
AscertainmentChoice CurrentAscertainment(const CSimulDoc& doc);

// Serial/Pedigrees/Ascertainment after OK: the levels stored; the set replaced by the
// template repeated choice.pedigrees times (mode 2, no positions, no masks); every trait
// column resized; a sample simulated. "" or the fault text of the finishing.
std::string BuildAscertainmentSet(CSimulDoc& doc, const AscertainmentChoice& choice, const SimulateNow& simulate);

// Edit/Add Trait/Bivariate (simulation) after OK: the trait model simulates two traits with
// second's genes and correlations; the trait set rebuilt: "SimTrait", "SimTrB" and the six
// locus markers named by the trait model (the model's locus columns follow them), every
// other trait gone; the second trait's genotype effects and residual deviation set up into
// the model; a sample simulated; document modified. False, after the store's message, when a
// trait could not be made.
bool AddSecondSimulatedTrait(CSimulDoc& doc, const AdditionalTraitSettings& second, const SimulateNow& simulate);

}  // namespace orv
