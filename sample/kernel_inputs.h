// What the trait commands hand the pedigree statistics kernel before they call it or open a
// dialog that does: the document's pedigree structure, its number of individuals and its sex
// and proband codes.
#pragma once

namespace orv {

class CVesku1Doc;

// Publishes doc's work arrays to the kernel (pedigree starts, nuclear-family records and
// starts, N, and the sex and proband codes, loaded first when the work arrays do not hold
// them). With freeFamilies the kernel's nuclear-family arrays of an earlier sample or marker
// are freed, but never while a maximisation runs: a marker or linkage run reads them.
// False, with nothing published, when the document has no pedigree structure.
bool PublishWorkArrays(CVesku1Doc& doc, bool freeFamilies);

// Whether the kernel's pedigree structure was published by a document other than doc (or
// by none): its nuclear-family arrays, if any, then describe another sample.
bool KernelHoldsOtherSample(const CVesku1Doc& doc);

}  // namespace orv
