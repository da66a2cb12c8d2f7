// Serial/Trait Model without a screen: the genetic model a user defines in the
// "Simulation properties" dialog (six loci, up to two trait genes, disequilibrium between a
// trait gene and one other locus, residual partial correlations, a share of unmeasured
// individuals), and the operation that simulates the open sample under it into "SimTrait"
// (and "SimTrB") and "Gen1" ... "Gen6" and, in a Simulation document, stores it as the
// model every later iteration simulates under.
//
// The dialogs' members are plain records here; the dialogs (simul/ui) show and edit them.
// The operation runs an engine of its own; the only shared state it touches is the random
// stream.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace orv {

class CVesku1Doc;
class CSimulDoc;
class CSimulModel;
class CSimEngine;
struct SimSampleView;

// The names the command gives its traits and loci, and the dialogs' fixed lists.
inline constexpr const char* kSimTraitName = "SimTrait";
inline constexpr const char* kSimTrait2Name = "SimTrB";
const std::array<std::string, 6>& SimLocusNames();     // "Gen1" ... "Gen6"
const std::array<std::string, 6>& SimIntervalNames();  // "", "G1-G2" ... "G5-G6"
const std::array<std::string, 5>& SimHaplotypeNames(); // "T1-M1" ... "T1-M5"

// Combo of the trait genes' allele frequency: items "0.1" ... "0.9"; item i means (i + 1) / 10.
inline constexpr int kFrequencyItems = 9;
double FrequencyOfIndex(int index);
// The item of a frequency: floor(10 v + 1e-6) - 1, within the items, so exact tenths keep
// their item however the division rounds (0.6, 0.3) and values between tenths go down.
int FrequencyIndex(double value);

// The members of dialog 420 "Simulation properties".
struct TraitModelSettings {
    int32_t alleles[6] = {2, 2, 2, 2, 2, 2};
    int32_t freqMode[6] = {};                              // 0 "Equal", 1 "Proportional"
    double theta[6] = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5};      // entry 0 never shown or changed
    int32_t geneLocus[2] = {-1, -1};
    double herit[2] = {};
    double dominance[2] = {};
    int32_t freqIndex[2] = {4, 4};                         // 0.5
    double dPrime[5] = {};
    int32_t ldTrait = 0;                                   // T
    int32_t ldMarker = 1;                                  // L
    int filled = 0;                                        // filled from the document's model
    int readOnly = 0;
    double spouse = 0.0, parentOffspring = 0.0, sibs = 0.0;
    double fraction = 0.0;                                 // not measured, 0..1
    int foundersOnly = 0;
};

// The members of dialog 540 "Additional trait": the second trait's genes and correlations.
struct AdditionalTraitSettings {
    int32_t alleles[6] = {2, 2, 2, 2, 2, 2};  // a copy of the model's; only diallelic loci are offered
    int32_t geneLocus[2] = {-1, -1};
    double herit[2] = {};
    double dominance[2] = {};
    double spouse = 0.0, parentOffspring = 0.0, sibs = 0.0, traitToTrait = 0.0;
    int filled = 0;
    int readOnly = 0;
};

// Genotyping errors of the simulated diallelic markers: the switch, the number of markers
// (count / 6 + 1 passes of six loci) and the six cumulative thresholds (1/1 read as 1/2,
// as 1/2 or 2/2; 1/2 read as 1/1, as 1/1 or 2/2; 2/2 read as 1/1, as 1/1 or 1/2).
struct GenotypingErrorSettings {
    int on = 0;
    int32_t markers = 0;
    float thresholds[6] = {};
};

// Fills s from the document's model when it is a Simulation document whose model is defined
// (six loci); read-only when its serial analysis holds iterations. False (s unchanged) else.
bool FillTraitModelSettings(const CVesku1Doc& doc, TraitModelSettings& s);
// Dialog 540's members from a model (filled when it already simulates two traits).
void FillAdditionalTraitSettings(const CSimulDoc& doc, AdditionalTraitSettings& s);

// A run set's value of one parameter: 0 spouse, 1 parent-offspring, 2 sib correlation,
// 3 and 4 heritability of gene 0 and 1, 5 and 6 allele frequency of gene 0 and 1, 7 D' of
// allele 0. False for another index.
bool ApplyRunSetValue(TraitModelSettings& s, int parameter, double value);

// Engine settings from the dialog's members (alleles, modes, recombination, genes 0 and 1,
// frequencies, D', the pair, trait 1's correlations). A pair whose T is not diallelic (a
// model without trait genes whose first locus got more alleles) moves T to a trait gene, else
// to the first diallelic locus.
void TraitSettingsToEngine(const TraitModelSettings& s, CSimEngine& engine);
// The engine's tables (after its set-up) into the model.
void StoreEngineInModel(const CSimEngine& engine, CSimulModel& model);

// One pass of genotyping errors over a locus column: every individual draws one uniform u
// (as a float) and a diallelic code 1 becomes 2 (u < t1) or 4 (u < t2), 2 and 3 become 1
// (u < t3) or 4 (u < t4), 4 becomes 1 (u < t5) or 2 (u < t6); other codes stay.
void DisturbGenotypes(std::span<int32_t> column, const float thresholds[6]);

// What the commands that simulate the open sample share (the trait model, the marker
// files): the real column of the trait of that name, made when missing (-1 when the store is
// full); the six marker columns of pass p ("Gen1" ... for pass 0, then "Doz7" ..., six
// numbers a pass), found or made with the loci's allele counts (false when the store is
// full); the sample's work arrays published to the engine (false without a pedigree
// structure); and the columns of one pass (slot2 -1: one trait).
int32_t SimRealColumn(CVesku1Doc& doc, const std::string& name);
bool MakeSimLocusColumns(CVesku1Doc& doc, const int32_t alleles[6], int pass, int32_t columns[6]);
bool PublishSimSample(CVesku1Doc& doc, SimSampleView& v);
void SetSimColumns(CVesku1Doc& doc, const int32_t columns[6], int32_t slot1, int32_t slot2, SimSampleView& v);

// The residual partial correlations a model imposes: trait 1's, and with two traits trait 2's
// and the one between the two traits of a person.
struct ResidualCorrelationSet {
    double spouse = 0.0, parentOffspring = 0.0, sibs = 0.0;
    int traits = 1;
    double spouse2 = 0.0, parentOffspring2 = 0.0, sibs2 = 0.0, traitToTrait = 0.0;
};
// The correlations of dialog 420 (trait 1), with the second trait's from the document's model
// when it simulates two traits; and those of dialog 540 (trait 2) with the model's trait 1.
ResidualCorrelationSet CorrelationsOf(const CVesku1Doc& doc, const TraitModelSettings& s);
ResidualCorrelationSet CorrelationsOf(const CSimulDoc& doc, const AdditionalTraitSettings& second);
// Empty when every pedigree of the document can carry the correlations; else the message that
// names them and the first pedigree whose residual correlation matrix they would make
// singular or not positive definite (such a pedigree would get no trait values at all).
std::string ResidualCorrelationRefusal(CVesku1Doc& doc, const ResidualCorrelationSet& c);

struct TraitModelRun {
    bool runSet = false;  // a run set's call: no missing pattern, the document not marked modified
    GenotypingErrorSettings errors;
};

// Serial/Trait Model is enabled when the document has individuals, except on a Simulation
// document whose serial run is under way (the command would rewrite the sample and the model
// the run works with).
bool TraitModelEnabled(const CVesku1Doc& doc);

// Shown when the engine refuses the model on the sample (no diallelic locus for the
// disequilibrium pair, or a sample it cannot simulate).
inline constexpr const char* kMsgModelNotSimulated = "The trait model cannot be simulated on this sample.";

// What the command does once the model is chosen: the traits and markers are made, the
// sample is simulated (with the marker passes of the genotyping errors), and a Simulation
// document draws its missing pattern, builds its relation codes and stores the model.
// 1; 0 when a trait or marker could not be made (after the store's message; nothing
// simulated or stored) or the sample has no pedigree structure; -1 when the engine refused
// the sample or the settings, or could not simulate every pedigree (nothing stored).
int RunTraitModel(CVesku1Doc& doc, const TraitModelSettings& s, const TraitModelRun& run = {});

}  // namespace orv
