// The sample part of a new marker set, built at its first display from its source sample:
// the source's individuals and pedigrees, the working traits of the run ("Trait", "Marker1",
// "Marker2" and their "Haplotype") and the lists of the set's traits and markers. A marker
// set never asks for a pedigree structure: its pedigrees are those of its source.
#pragma once
#include <string>

namespace orv {

class CMarkerSetDoc;

// Builds the set's sample part from sourceSample (kept) when the set has no individuals
// yet: copied individuals, working traits, the trait and marker lists taken from the same
// listing, the pedigree set marked as copied from a sample. "" or the fault of finishing
// the sample; nothing is done (and "" returned) without a source or with individuals.
std::string BuildMarkerSetFromSource(CMarkerSetDoc& set);

}  // namespace orv
