#include "simul/markersetrun.h"
#include "simul/serialrun.h"

#include <filesystem>

#include "framework/core/missing.h"
#include "sample/marker_alleles.h"
#include "sample/traitchar.h"
#include "simul/markersetdoc.h"
#include "stats/family_walk.h"

namespace orv {

MinorAllele CountMinorAlleles(const TraitChar& marker, const int32_t* column, int32_t n, std::vector<float>& counts) {
    std::vector<int32_t> first, second;
    GenotypeAlleleCodes(marker, first, second);
    const auto valid = [&](int32_t c) { return c > 0 && static_cast<size_t>(c) < first.size() && first[c] > 0; };
    int64_t alleleCount[3] = {0, 0, 0};  // alleles 1 and 2
    for (int32_t i = 0; column != nullptr && i < n; ++i) {
        const int32_t c = column[i];
        if (!valid(c)) continue;
        for (int32_t a : {first[c], second[c]})
            if (a == 1 || a == 2) ++alleleCount[a];
    }
    MinorAllele minor;
    minor.code = alleleCount[2] < alleleCount[1] ? 2 : 1;
    const int64_t total = alleleCount[1] + alleleCount[2];
    minor.frequency = total > 0 ? static_cast<float>(static_cast<double>(alleleCount[minor.code]) / total) : 0.0f;
    if (marker.Loci && !marker.Loci->m_codes.empty()) minor.name = marker.Loci->GetLocus(0)->m_alleles.GetName(minor.code);
    counts.assign(static_cast<size_t>(n > 0 ? n : 0), kMissingFloat);
    for (int32_t i = 0; column != nullptr && i < n; ++i) {
        const int32_t c = column[i];
        if (!valid(c)) continue;
        counts[static_cast<size_t>(i)] =
            static_cast<float>((first[c] == minor.code ? 1 : 0) + (second[c] == minor.code ? 1 : 0));
    }
    return minor;
}

void ShareTwinCounts(const std::vector<int32_t>& zygosity, std::vector<float>& counts) {
    if (!family_walk::StructurePublished()) return;
    const auto inside = [&](int32_t row) {
        return row >= 0 && static_cast<size_t>(row) < zygosity.size() && static_cast<size_t>(row) < counts.size();
    };
    for (int32_t p = 0; p < family_walk::PedigreeCount(); ++p)
        family_walk::ForEachFamily(p, [&](const family_walk::FamilyRows& f) {
            for (int32_t a = 0; a < f.nChildren; ++a) {
                const int32_t x = f.children[a];
                if (!inside(x) || zygosity[x] < 0 || IsMissing(zygosity[x])) continue;
                for (int32_t b = a + 1; b < f.nChildren; ++b) {
                    const int32_t y = f.children[b];
                    if (!inside(y) || zygosity[y] != zygosity[x]) continue;
                    if (IsMissing(counts[y])) counts[y] = counts[x];
                    if (IsMissing(counts[x])) counts[x] = counts[y];
                }
            }
        });
}

int32_t BuildTwinCodes(const std::vector<int32_t>& zygosity, const float* trait, int32_t n,
                       std::vector<int32_t>& twinCodes, int32_t& allSiblingsTwins) {
    if (zygosity.empty() || trait == nullptr || n <= 0) return 0;
    twinCodes.assign(static_cast<size_t>(n), 0);
    allSiblingsTwins = 1;
    if (!family_walk::StructurePublished()) return 0;
    const auto measured = [&](int32_t row) {
        return row >= 0 && row < n && static_cast<size_t>(row) < zygosity.size() && !IsMissing(trait[row]);
    };
    int32_t pairs = 0;
    for (int32_t p = 0; p < family_walk::PedigreeCount(); ++p)
        family_walk::ForEachFamily(p, [&](const family_walk::FamilyRows& f) {
            for (int32_t a = 0; a < f.nChildren; ++a) {
                const int32_t x = f.children[a];
                if (!measured(x)) continue;
                for (int32_t b = a + 1; b < f.nChildren; ++b) {
                    const int32_t y = f.children[b];
                    if (!measured(y)) continue;
                    const int32_t z = zygosity[x];
                    if (z == zygosity[y] && z != 0 && !IsMissing(z)) {
                        twinCodes[x] = twinCodes[y] = z;
                        ++pairs;
                    } else {
                        allSiblingsTwins = 0;
                    }
                }
            }
        });
    return pairs;
}

bool MarkersOnOneChromosome(const CMarkerSetDoc& doc, size_t m) {
    return m + 1 < doc.markerList.size() && doc.markerList[m]->m_strSecondName == doc.markerList[m + 1]->m_strSecondName;
}

std::string MarkerSetBackupPath(const std::string& path) { return CSerialRun::BackupPath(path, "b.set"); }

bool SaveWithBackup(CMarkerSetDoc& doc) {
    const std::string path = doc.GetPathName();
    if (path.empty()) return false;
    // The previous file is copied to the backup, never moved: the save below replaces the
    // file whole or not at all, so a failed save leaves it where it was.
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        std::filesystem::copy_file(path, MarkerSetBackupPath(path), std::filesystem::copy_options::overwrite_existing, ec);
    if (!doc.OnSaveDocument(path)) return false;
    doc.SetModifiedFlag(false);
    return true;
}

}  // namespace orv
