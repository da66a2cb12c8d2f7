// Hands one marker column of a sample to the pedigree statistics kernel: its genotype
// lists per code, its transmission table (up to the kernel's size bound), every
// individual's code and the document's pedigree structure. The kernel then owns them,
// tagged with the document; BuildNuclearFamilies can run next.
#pragma once

namespace orv {

class CVesku1Doc;
class CLociList;
class TraitChar;

// The locus list of the marker last prepared (not owned), null when none.
extern const CLociList* g_pCurrentLoci;

// Frees the kernel's previous nuclear families and publishes the marker. False, with the
// kernel's families freed and nothing published, when the trait is no marker with a locus
// or the document has no pedigree structure.
bool PrepareMarkerTables(CVesku1Doc& doc, const TraitChar& marker);

// Drops what the document published to the kernel (marker inputs, pedigree structure);
// what another document published stays.
void ReleaseMarkerTables(const CVesku1Doc& doc);

}  // namespace orv
