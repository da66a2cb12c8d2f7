// Pieces of the marker-set run that stand without the run's thread: the minor allele of a
// marker and each individual's number of copies of it, counted as the trait tool counts
// (twins of one sibship sharing a count one of them lacks), whether a marker and the next
// lie on one chromosome, and the autosave that keeps the previous file as a backup
// ("...b.set").
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orv {

class CMarkerSetDoc;
class TraitChar;

struct MinorAllele {
    int32_t code = 0;        // allele code in the locus (0: no allele counted)
    std::string name;
    float frequency = 0.0f;  // its count / the count of the first two alleles
};

// The minor allele of the marker over its column (n individuals) and each individual's
// copies of it, 1e8 when untyped: the trait tool's count (traits/minor_alleles.h), the
// minor allele read from the first two alleles of the locus in list order.
MinorAllele CountMinorAlleles(const TraitChar& marker, const int32_t* column, int32_t n, std::vector<float>& counts);

// Twins share their genotype, as the trait tool shares them: within every nuclear family of
// the published pedigree structure (stats/kernel.h), two children with the same zygosity
// value (not negative, not missing) give a missing count of one of them the other's.
void ShareTwinCounts(const std::vector<int32_t>& zygosity, std::vector<float>& counts);

// Twin codes of the measured sibs (trait below 99999999) over the published pedigree
// structure: twinCodes is zeroed (one per individual); within every nuclear family, two
// measured children with the same zygosity value (not 0, not missing) both get it as their
// code and count as a twin pair; any other measured pair of sibs clears allSiblingsTwins
// (set to 1 first). Nothing without zygosity values (returns 0, nothing changed).
int32_t BuildTwinCodes(const std::vector<int32_t>& zygosity, const float* trait, int32_t n,
                       std::vector<int32_t>& twinCodes, int32_t& allSiblingsTwins);

// Marker m and marker m + 1 exist and have the same chromosome text.
bool MarkersOnOneChromosome(const CMarkerSetDoc& doc, size_t m);

// The backup name of a set's file: the path up to its last "." (of the file name) + "b.set".
std::string MarkerSetBackupPath(const std::string& path);
// Saves the document under its own path, the file it replaces becoming the backup
// (MarkerSetBackupPath; see CRunBackup for a backup name that may not be replaced), and
// marks it not modified. False when the set was not saved. What there is to tell (a
// read-only file, a backup name left as it is, a failure naming the file and its cause) goes
// to say, or to a message box when say is empty. User-interface thread.
bool SaveWithBackup(CMarkerSetDoc& doc, const std::function<void(const std::string& message)>& say = {});

}  // namespace orv
