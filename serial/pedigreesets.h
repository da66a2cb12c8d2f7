// The pedigree sets a document's sample part is built from, without a screen: copies of an
// open sample's individuals, the pedigrees drawn in the pedigree-structure editor, the
// ascertainment template repeated, and the sample part of a new MarkerSet document; and the
// steps every such build ends with (the pedigrees grouped, the work arrays built, the trait
// columns sized for the new individuals).
//
// The Simulation document's own builds (its masks, accumulators, trait set) are in
// simul/pedigreesets.h on top of these.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sample/charcode.h"

namespace orv {

class CObInd;
class TraitChar;
class CVesku1Doc;
class CWorkArrays;

// ---- The ascertainment template: 13 members, founders 1, 6, 8, 9 and 11.
struct AscertTemplateMember {
    const char* code;
    const char* fatherCode;
    const char* motherCode;
    int32_t sex;
    int32_t proband;
    int32_t fatherNumber;  // member numbers within the pedigree, 0 = none
    int32_t motherNumber;
};
inline constexpr int32_t kAscertTemplateSize = 13;
const std::array<AscertTemplateMember, kAscertTemplateSize>& AscertainmentTemplate();
// The number of pedigrees the ascertainment dialog accepts.
inline constexpr int32_t kAscertMinPedigrees = 1;
inline constexpr int32_t kAscertMaxPedigrees = 10000;
// Appends pedigrees 1 .. pedigrees of the template to doc's individuals: pedigree code "%i"
// of p, pedigree number p, member numbers 1 .. 13.
void AppendAscertainmentPedigrees(CVesku1Doc& doc, int32_t pedigrees);

// ---- Copies and the steps that end a build
// A copy of one individual: codes, sex, proband code, pedigree, member, father and mother
// numbers.
std::unique_ptr<CObInd> CopyIndividual(const CObInd& ind);
// Appends a copy of every individual of source, in order.
void CopyIndividuals(const CVesku1Doc& source, CVesku1Doc& target);
// Frees the relative pairs, then every pedigree and every individual.
void DeleteIndividuals(CVesku1Doc& doc);
// A new empty work-array object becomes the document's (the old one is deleted).
void ReplaceWorkArrays(CVesku1Doc& doc);
// Finishing a sample: the document's and the work arrays' numbers of individuals become the
// length of the individual list; the individuals are grouped into pedigrees (each with all
// 20 slots set to its member count); the work arrays get the pedigree structure, the mask
// and the sex and proband codes. "" or the text of the first fault (a pedigree the grouping
// or the computations refuse), which the caller shows; the document then holds the
// individuals but no usable structure.
std::string FinishSample(CVesku1Doc& doc);
// Every trait column in any of the three stores is replaced by a column of missing values
// sized for the document's number of individuals.
void ResizeTraitColumns(CVesku1Doc& doc);

// ---- Missing-value masks from a source sample's real traits
// The keys of the first two real traits in trait-list order (-1 where there is none).
std::array<int32_t, 2> FirstRealTraits(const CVesku1Doc& doc);
// One entry per individual of doc: 1 when its value of trait keyA (or, with keyB above 0, of
// either trait) is missing, else 0. An individual past a column's end counts as missing.
std::vector<int32_t> MissingMask(const CVesku1Doc& doc, int32_t keyA, int32_t keyB = -1);

// The pedigree (0-based) whose rows hold row: the pedigree starts of the work arrays are
// searched from the last; -1 when row lies before the first pedigree or past the last row.
int32_t PedigreeOfRow(const CWorkArrays& work, int32_t row);

// ---- Serial/Pedigrees/Construct of the sample window
// The editor's individuals (appended in the editor, taken over here) become doc's sample:
// new work arrays, the sample finished, the relative pairs made; doc marked modified and its
// views updated. "" or the fault text of FinishSample, with doc left without individuals.
std::string ConstructFromIndividuals(CVesku1Doc& doc, std::vector<std::unique_ptr<CObInd>> individuals);
// The sample of source copied into doc (which has no individuals): every individual, every
// pedigree record with its counts (its slots set to its size), and the work arrays whole,
// every array at its own length; then the relative pairs; doc marked modified and its views
// updated. False, with doc unchanged, when source has no usable work arrays.
bool ConstructFromSample(CVesku1Doc& doc, const CVesku1Doc& source);

// ---- The sample part of a new MarkerSet document
// What the build lists beside the sample: an entry (name, key) for every standardised real
// trait of the source and for every marker of fewer than 3 alleles.
struct MarkerSetEntries {
    std::vector<std::unique_ptr<CCharCode>> traits;
    std::vector<std::unique_ptr<CMarker>> markers;
    bool haplotype = false;  // "Haplotype" was made from "Marker1" and "Marker2"
};
// Whether a real trait's values are standardised: more than 2 non-missing values, their mean
// strictly between -0.5 and 0.5 and their sample variance (divisor n - 1) strictly between
// 0.5 and 2.
bool IsStandardisedColumn(const float* values, int32_t count);
// A marker trait whose first locus has fewer than 3 alleles (a diallelic marker).
bool IsDiallelicMarker(const TraitChar& trait);
// The entries of a marker set of source, in trait-list order: every real trait whose first
// count values are standardised, and every marker of fewer than 3 alleles. The one rule
// by which a marker set lists its traits and markers.
void ListMarkerSetEntries(const CVesku1Doc& source, int32_t count, MarkerSetEntries& entries);
// Builds target's sample (target has no individuals) from source: new work arrays; every
// individual copied; the first standardised real trait as "Trait", the first two diallelic
// markers as "Marker1" and "Marker2" with the source's code lists and genotypes; the sample
// finished; with "Marker2", their haplotypes recovered into "Haplotype"; the statistics
// computed; target marked modified. The entries are returned for the marker-set document's
// lists. "" or the fault text of FinishSample.
std::string BuildMarkerSetSample(const CVesku1Doc& source, CVesku1Doc& target, MarkerSetEntries& entries);

}  // namespace orv
