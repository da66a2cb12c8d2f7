// Control ids that name the same control in every model dialog: the trait and covariate
// combos, the dependence of the covariate by sex, the pedigree list and its counts, the
// Run, Cancel and Save buttons, the frame of the parameter panel, the likelihood and
// iteration read-outs and the model's name. Each family's id namespace takes these in and
// adds the ids of its own template, so a number that means one thing is written once.
// The segregation and linkage dialogs set the same major-gene model and share its option
// ids too; the variance-component dialog numbers its sex effect otherwise.
#pragma once

namespace orv::model_ids {
inline constexpr int kTrait = 1067;
inline constexpr int kCovariate = 1079;
inline constexpr int kMaleDependence = 1055;
inline constexpr int kFemaleDependence = 1103;
inline constexpr int kPedigreeList = 1068;
inline constexpr int kMaskedPedigrees = 1071;
inline constexpr int kMaskedIndividuals = 1072;
inline constexpr int kIncludedPedigrees = 1073;
inline constexpr int kIncludedIndividuals = 1074;
inline constexpr int kRun = 1109;
inline constexpr int kCancel = 1110;
inline constexpr int kSave = 1111;
inline constexpr int kPanelFrame = 1112;
inline constexpr int kLnLLabel = 1104;
inline constexpr int kLnL = 1080;
inline constexpr int kIterationLabel = 1105;
inline constexpr int kIteration = 1106;
inline constexpr int kModelNameLabel = 1163;
inline constexpr int kModelName = 1162;
}  // namespace orv::model_ids

namespace orv::major_gene_ids {
inline constexpr int kAscertainment = 1054;
inline constexpr int kGenotypes = 1057;
inline constexpr int kAssortative = 1059;
inline constexpr int kSexEffect = 1061;
inline constexpr int kTransmission = 1062;
inline constexpr int kMarker = 1081;
inline constexpr int kStartModel = 1177;
inline constexpr int kStartModelLabel = 1178;
}  // namespace orv::major_gene_ids
