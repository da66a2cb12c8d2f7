#include "simul/markersetrun.h"
#include "simul/serialrun.h"

#include <cerrno>

#include "framework/core/atomicfile.h"
#include "framework/core/doctemplate.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/traitchar.h"
#include "simul/markersetdoc.h"
#include "stats/family_walk.h"
#include "traits/minor_alleles.h"

namespace orv {

MinorAllele CountMinorAlleles(const TraitChar& marker, const int32_t* column, int32_t n, std::vector<float>& counts) {
    // The trait tool's count, so that a set's covariate and a trait made from the same
    // marker agree.
    const MinorAlleleCounts found = orv::CountMinorAlleles(marker, column, n);
    MinorAllele minor;
    minor.code = found.minorCode;
    minor.name = found.minorName;
    minor.frequency = static_cast<float>(found.Frequency());
    counts.assign(static_cast<size_t>(n > 0 ? n : 0), kMissingFloat);
    for (size_t i = 0; i < found.counts.size() && i < counts.size(); ++i)
        if (!IsMissing(found.counts[i])) counts[i] = static_cast<float>(found.counts[i]);
    return minor;
}

void ShareTwinCounts(const std::vector<int32_t>& zygosity, std::vector<float>& counts) {
    // The trait tool's sharing, on the set's float column.
    std::vector<int32_t> whole(counts.size(), kMissingInt);
    for (size_t i = 0; i < counts.size(); ++i)
        if (!IsMissing(counts[i])) whole[i] = static_cast<int32_t>(counts[i]);
    orv::ShareTwinCounts(whole, zygosity);
    for (size_t i = 0; i < counts.size(); ++i) counts[i] = IsMissing(whole[i]) ? kMissingFloat : static_cast<float>(whole[i]);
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

bool SaveWithBackup(CMarkerSetDoc& doc, const std::function<void(const std::string& message)>& say) {
    const auto tell = [&say](const std::string& message) {
        if (say)
            say(message);
        else
            MessageBox(message, std::string(), MB_OK | MB_ICONEXCLAMATION);
    };
    const std::string path = doc.GetPathName();
    if (path.empty()) return false;
    // A set file the user marked read-only is kept as it is.
    if (const std::string readOnly = ReadOnlyFileRefusal(path); !readOnly.empty()) {
        tell(readOnly);
        return false;
    }
    // The previous file is kept as the backup (a second name of it, or a copy), never moved
    // away: the file keeps its name until the new one, complete, is renamed over it. The
    // backup is made once the new file is written, so a save that fails before leaves the
    // backup of the save before. A backup name that may not be replaced is left as it is,
    // and the set is saved all the same.
    CRunBackup backup(MarkerSetBackupPath(path));
    if (const std::string refusal = backup.Check(doc); !refusal.empty()) tell(refusal);
    CDocument::SaveOptions how;
    how.beforeRename = backup.BeforeRename();
    // A failure names the file and its cause, as File/Save does.
    how.report = tell;
    if (!doc.OnSaveDocument(path, how)) return false;
    doc.SetModifiedFlag(false);
    return true;
}

}  // namespace orv
