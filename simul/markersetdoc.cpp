/*
 * Keeps a marker-set serial analysis in which every trait entry is run against every marker, and
 * iteration i pairs trait i mod traits with marker i / traits. The document's own part of a .set
 * file follows the simulation document's part: its lists, the resumable linkage-disequilibrium
 * tables and the zygosity trait. A load fills a fresh document and swaps into this one only after
 * the whole file was read. Only the source sample's path is stored: RelinkSample finds or opens
 * the sample, CheckSource compares it with the lists, and AskForSource lets the user pick another.
 * A compiled statistic filters iterations into masks, and a marker map places and reorders the
 * markers.
 */
#include "simul/markersetdoc.h"

#include <cstdio>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <utility>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "framework/core/text.h"
#include "sample/import_fields.h"
#include "sample/traitchar.h"
#include "serial/pedigreesets.h"
#include "traits/serialresults.h"

namespace orv {

namespace {

// Thrown from every load check, so a bad file stops LoadOwn before Serialize adopts anything.
[[noreturn]] void Corrupt(const char* what) { throw CArchiveException(CArchiveException::badCount, what); }

// The six ASCII blanks, compared byte by byte, so the result never depends on the locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string TrimRight(std::string s) {
    while (!s.empty() && IsBlank(s.back())) s.pop_back();
    return s;
}

std::string Trim(const std::string& s) {
    size_t b = 0;
    while (b < s.size() && IsBlank(s[b])) ++b;
    return TrimRight(s.substr(b));
}

// Only a-z are raised; other bytes, including those of non-ASCII names, compare as they are.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The leading decimal number of the text (0 when it has none), whatever the locale.
double ReadDecimal(const std::string& text) {
    double v = 0.0;
    const char* b = text.data();
    // from_chars accepts a minus sign but not a plus, so one leading plus is skipped. Leading
    // blanks are not skipped, which is why callers trim first. "12.5cM" gives 12.5 and "x" gives
    // 0.
    if (b != nullptr && !text.empty() && *b == '+') ++b;
    if (std::from_chars(b, text.data() + text.size(), v).ec != std::errc()) return 0.0;
    return v;
}

// The archive reads and writes the marker-set fields of its elements while a .set file
// passes through it, and only then, even when the file fails half-way.
class MarkerSetFileScope {
public:
    // The destructor clears the flag also when Corrupt throws out of a load.
    explicit MarkerSetFileScope(CArchive& ar) : m_ar(ar) { m_ar.SetMarkerSetFile(true); }
    ~MarkerSetFileScope() { m_ar.SetMarkerSetFile(false); }
    MarkerSetFileScope(const MarkerSetFileScope&) = delete;
    MarkerSetFileScope& operator=(const MarkerSetFileScope&) = delete;

private:
    CArchive& m_ar;
};

// Missing for a cell the tables do not hold, so StoreOwn always writes as many cells as its
// counters promise.
float Cell(const std::vector<std::vector<float>>& table, size_t row, size_t column) {
    if (row < table.size() && column < table[row].size()) return table[row][column];
    return kMissingFloat;
}

}  // namespace

CMarkerSetDoc::CMarkerSetDoc() = default;
CMarkerSetDoc::~CMarkerSetDoc() = default;

bool CMarkerSetDoc::OnNewDocument() { return CDocument::OnNewDocument(); }

void CMarkerSetDoc::FillLists(const CVesku1Doc& source) {
    MarkerSetEntries entries;
    // Lists from the source's m_nIndividuals individuals; the previous lists are replaced, not
    // merged.
    ListMarkerSetEntries(source, source.m_nIndividuals, entries);
    TakeEntries(entries);
}

void CMarkerSetDoc::TakeEntries(MarkerSetEntries& entries) {
    traitEntries = std::move(entries.traits);
    markerList = std::move(entries.markers);
}

// Traits vary fastest: with 3 trait entries, iteration 7 is trait 1 of marker 2. Both methods give
// -1 with no trait entries or a negative iteration, and neither checks the marker count.
int32_t CMarkerSetDoc::TraitOfIteration(int32_t i) const {
    const auto n = static_cast<int32_t>(traitEntries.size());
    return n > 0 && i >= 0 ? i % n : -1;
}

int32_t CMarkerSetDoc::MarkerOfIteration(int32_t i) const {
    const auto n = static_cast<int32_t>(traitEntries.size());
    return n > 0 && i >= 0 ? i / n : -1;
}

// ---- The .set file

void CMarkerSetDoc::AllocateLDTables() {
    // LDRows() rows of ldDepth cells, each one missing; earlier contents are thrown away.
    const std::vector<float> row(static_cast<size_t>(ldDepth), kMissingFloat);
    ldDPrime.assign(LDRows(), row);
    ldRSquare.assign(LDRows(), row);
    ldPValue.assign(LDRows(), row);
}

// The order must match LoadOwn field for field.
void CMarkerSetDoc::StoreOwn(CArchive& ar) {
    StoreObList(ar, markerList);
    StoreObList(ar, traitEntries);
    traitSeance.Serialize(ar);
    StoreObList(ar, traitModelList);
    ar << sourcePath;
    ar << ldDepth << ldRowsDone << ldNextRowDone;
    if (ldDepth > 0) {
        auto cells = [&](size_t row, int32_t columns) {
            for (int32_t j = 0; j < columns; ++j) {
                const auto c = static_cast<size_t>(j);
                // Each cell is written as D-prime, P-value, r square: three floats, the 12 bytes
                // LoadOwn counts per cell. All full rows come first, then the done part of the
                // next row.
                ar << Cell(ldDPrime, row, c) << Cell(ldPValue, row, c) << Cell(ldRSquare, row, c);
            }
        };
        for (int32_t i = 0; i < ldRowsDone; ++i) cells(static_cast<size_t>(i), ldDepth);
        cells(static_cast<size_t>(ldRowsDone), ldNextRowDone);
    }
    // An empty name is written as one space; the right trim in LoadOwn turns it back into empty.
    ar << zygosityKey << (zygosityName.empty() ? std::string(" ") : zygosityName);
}

void CMarkerSetDoc::LoadOwn(CArchive& ar) {
    LoadObList(ar, markerList);
    LoadObList(ar, traitEntries);
    traitSeance.Serialize(ar);
    LoadObList(ar, traitModelList);
    ar >> sourcePath;
    ar >> ldDepth >> ldRowsDone >> ldNextRowDone;
    // Every count is checked before any table is allocated, so a corrupt count cannot size a
    // table.
    if (ldDepth < 0 || ldDepth > kMaxLDDepth) Corrupt("linkage-disequilibrium depth out of range");
    if (ldDepth == 0) {
        // No tables: nothing can resume.
        ldRowsDone = ldNextRowDone = 0;
    } else {
        // The rows done and the next row's done cells must lie inside the tables the
        // marker list gives, and their cells inside what the file still holds.
        const auto rows = static_cast<int64_t>(LDRows());
        if (ldRowsDone < 0 || ldRowsDone > rows) Corrupt("linkage-disequilibrium rows out of range");
        // Once every row is done, there is no next row to hold cells.
        if (ldNextRowDone < 0 || ldNextRowDone > ldDepth || (ldRowsDone == rows && ldNextRowDone > 0))
            Corrupt("linkage-disequilibrium row position out of range");
        const int64_t cells = static_cast<int64_t>(ldRowsDone) * ldDepth + ldNextRowDone;
        // Example: 10 rows done, depth 5 and 2 cells of the next row make 52 cells, which need 624
        // bytes still unread.
        if (cells * 12 > static_cast<int64_t>(ar.Remaining())) Corrupt("linkage-disequilibrium tables longer than the file");
        AllocateLDTables();
        auto cellsOf = [&](size_t row, int32_t columns) {
            for (int32_t j = 0; j < columns; ++j) {
                const auto c = static_cast<size_t>(j);
                ar >> ldDPrime[row][c] >> ldPValue[row][c] >> ldRSquare[row][c];
            }
        };
        for (int32_t i = 0; i < ldRowsDone; ++i) cellsOf(static_cast<size_t>(i), ldDepth);
        // Reads exactly what StoreOwn wrote; the cells not read stay missing.
        if (ldNextRowDone > 0) cellsOf(static_cast<size_t>(ldRowsDone), ldNextRowDone);
    }
    // Files of version 8 and later carry the zygosity trait; older ones load without one.
    if (ar.GetFileVersion() >= 8) {
        ar >> zygosityKey >> zygosityName;
        zygosityName = TrimRight(zygosityName);
    } else {
        zygosityKey = 0;
        zygosityName.clear();
    }
}

void CMarkerSetDoc::Serialize(CArchive& ar) {
    // The scope covers the base part too, in both directions.
    MarkerSetFileScope scope(ar);
    if (ar.IsStoring()) {
        CSimulDoc::Serialize(ar);
        StoreOwn(ar);
        return;
    }
    // Loading goes into a fresh document, so an exception leaves this one as it was. After the
    // swaps the fresh document holds the old values and is destroyed with them when the method
    // returns.
    auto fresh = std::make_unique<CMarkerSetDoc>();
    fresh->CSimulDoc::Serialize(ar);
    fresh->LoadOwn(ar);
    // The whole file was read: take it over.
    Adopt(*fresh);
    std::swap(markerList, fresh->markerList);
    std::swap(traitEntries, fresh->traitEntries);
    std::swap(traitSeance, fresh->traitSeance);
    std::swap(traitModelList, fresh->traitModelList);
    std::swap(ldDepth, fresh->ldDepth);
    std::swap(ldRowsDone, fresh->ldRowsDone);
    std::swap(ldNextRowDone, fresh->ldNextRowDone);
    std::swap(ldDPrime, fresh->ldDPrime);
    std::swap(ldRSquare, fresh->ldRSquare);
    std::swap(ldPValue, fresh->ldPValue);
    std::swap(sourcePath, fresh->sourcePath);
    std::swap(zygosityKey, fresh->zygosityKey);
    std::swap(zygosityName, fresh->zygosityName);
    // The filter pointed into the old statistics; what hung on the old sample goes too,
    // and the source is found again by its path.
    markerFilter = nullptr;
    replicateMasks.clear();
    filterMask.clear();
    replicateCount = 1;
    filterPassed = replicatePassed = 0;
    zygosityValues.clear();
    minorAlleleCounts.clear();
    twinCodes.clear();
    // With sourceSample null, RelinkSample looks for the source again by sourcePath.
    sourceSample = nullptr;
}

// ---- The source sample

int32_t CMarkerSetDoc::AskForSource(const std::string& message) {
    // Returns 0 only when a sample was opened; a No, a missing host, a cancelled or blank choice
    // and a failed open each return 1. The stored path changes only on success.
    if (MessageBox(message, kProgramCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return 1;
    if (sourceHost == nullptr) return 1;
    const std::string chosen = sourceHost->ChooseSampleFile();
    if (chosen.empty()) return 1;
    const std::string path = Trim(chosen);
    if (CVesku1Doc* opened = path.empty() ? nullptr : sourceHost->OpenSample(path, true)) {
        sourceSample = opened;
        sourcePath = path;
        return 0;
    }
    MessageBox("File " + path + " cannot be oppened !!", std::string(), MB_OK);
    return 1;
}

int32_t CMarkerSetDoc::CheckSource() {
    const std::string kAgain = "!!\r\nCan you find a different souce manually?";
    // A source chosen by hand is checked from the number of individuals on, so a sample of
    // another size never passes because it was chosen after that test.
    for (;;) {
        // Each pass checks the current source; the loop ends with 1 when the user declines or
        // picks nothing that opens.
        if (sourceSample == nullptr) return 1;
        const CVesku1Doc& src = *sourceSample;
        std::string failure;
        if (m_nIndividuals != src.m_nIndividuals) {
            failure = "Number of individuals in file " + sourcePath + " does not correspond to current serial analysis" + kAgain;
        }
        // Each trait entry must still exist under its code with the same name and real type, and
        // each marker under its code with the same name and as a diallelic marker. The first
        // failure becomes the question put to the user.
        for (size_t k = 0; failure.empty() && k < traitEntries.size(); ++k) {
            const CCharCode& e = *traitEntries[k];
            const TraitChar* t = e.m_nCode != 0 ? src.GetTrait(e.m_nCode) : nullptr;
            if (t == nullptr || t->m_strName != e.m_strName || t->m_nType != TraitChar::kReal)
                failure = "In " + sourcePath + " trait " + e.m_strName + " is not presented or was changed" + kAgain;
        }
        for (size_t k = 0; failure.empty() && k < markerList.size(); ++k) {
            const CMarker& m = *markerList[k];
            const TraitChar* t = m.m_nCode != 0 ? src.GetTrait(m.m_nCode) : nullptr;
            if (t == nullptr || t->m_strName != m.m_strName || !IsDiallelicMarker(*t))
                failure = "In " + sourcePath + " marker " + m.m_strName + " is not presented or was changed" + kAgain;
        }
        if (failure.empty()) return 0;
        if (AskForSource(failure) != 0) return 1;
    }
}

int32_t CMarkerSetDoc::RelinkSample() {
    // The pointer is kept only while the host still lists it as open; otherwise an open sample
    // with the same path is taken.
    const std::vector<CVesku1Doc*> samples =
        sourceHost != nullptr ? sourceHost->OpenSamples() : std::vector<CVesku1Doc*>();
    if (sourceSample != nullptr && std::find(samples.begin(), samples.end(), sourceSample) == samples.end())
        sourceSample = nullptr;
    if (sourceSample == nullptr)
        for (CVesku1Doc* s : samples)
            if (s->GetPathName() == sourcePath) {
                sourceSample = s;
                break;
            }
    if (sourceSample == nullptr) {
        std::error_code ec;
        // With no file at the path the user is asked for another; a file that exists but does not
        // open is reported as corrupted before asking.
        if (sourcePath.empty() || !std::filesystem::is_regular_file(sourcePath, ec)) {
            if (AskForSource("File " + sourcePath + " not found!\r\nCan you find it manually?") != 0) return 1;
        } else if (CVesku1Doc* opened = sourceHost != nullptr ? sourceHost->OpenSample(sourcePath, false) : nullptr) {
            sourceSample = opened;
        } else if (AskForSource("File " + sourcePath + " is corrupted!\r\nCan you find it manually?") != 0) {
            return 1;
        }
    }
    // Every way of getting the source ends in the same check of individual count and lists.
    if (CheckSource() != 0) return 1;

    // The zygosity trait still there under its name, or none.
    const TraitChar* z = zygosityKey > 0 ? sourceSample->GetTrait(zygosityKey) : nullptr;
    // The zygosity trait is kept only with the same key, integer type and name, and a slot inside
    // the column table. Its column is then copied for m_nIndividuals individuals; otherwise key
    // and name are cleared, so the next save stores none.
    const int32_t* column = z != nullptr && z->m_nType == TraitChar::kInteger && z->m_strName == zygosityName &&
                                    z->m_nSlot >= 0 && z->m_nSlot < kMaxTraitColumns
                                ? sourceSample->pmas[static_cast<size_t>(z->m_nSlot)].get()
                                : nullptr;
    if (column != nullptr) {
        zygosityValues.assign(column, column + std::max<int32_t>(0, m_nIndividuals));
    } else {
        zygosityKey = 0;
        zygosityName.clear();
    }
    return 0;
}

// ---- Marker map

void CMarkerSetDoc::ImportMarkerMap(const CImportSession& session, int32_t chromosomeColumn, int32_t markerColumn,
                                    int32_t distanceColumn) {
    std::vector<MapLine> lines;
    // One map line per data line from the first data line on, taken from the three chosen columns;
    // the overload shows its message, and the returned text is not used here.
    for (int32_t r = session.FirstDataLine(); r < session.LineCount(); ++r) {
        const std::string& line = session.lines[static_cast<size_t>(r)];
        lines.push_back({session.parser.GetField(line, chromosomeColumn), session.parser.GetField(line, markerColumn),
                         session.parser.GetField(line, distanceColumn)});
    }
    ImportMarkerMap(lines, session.fileEncoding);
}

std::string CMarkerSetDoc::ImportMarkerMap(const std::vector<MapLine>& lines, TextEncoding fileEncoding) {
    std::string unmatched;
    TextEncoding notFound = TextEncoding::kAscii;  // of the marker names not found
    for (const MapLine& line : lines) {
        // Names match trimmed and upper-cased. Only the first marker with a matching name gets the
        // line, and a later line for the same marker overwrites it.
        const std::string id = Upper(Trim(line.marker));
        bool found = false;
        for (auto& m : markerList)
            if (Upper(m->m_strName) == id) {
                m->m_strSecondName = Trim(line.chromosome);
                // A distance without a leading number gives position 0.
                m->m_dPosition = ReadDecimal(Trim(line.distance));
                found = true;
                break;
            }
        if (!found) {
            unmatched += id + ", ";
            // The encodings of all unmatched names are combined, to be set against the file's
            // encoding and the markers' in the note.
            notFound = CombineEncodings(notFound, DetectTextEncoding(id));
        }
    }
    // By chromosome text, then position; equal keys keep their order.
    std::stable_sort(markerList.begin(), markerList.end(), [](const auto& a, const auto& b) {
        // Chromosome texts compare as strings, so "10" sorts before "2". Markers the map did not
        // name keep the chromosome and position they had.
        if (a->m_strSecondName != b->m_strSecondName) return a->m_strSecondName < b->m_strSecondName;
        return a->m_dPosition < b->m_dPosition;
    });
    std::string undefined;
    for (const auto& m : markerList)
        if (m->m_dPosition < 0.0 && m->m_strSecondName.empty()) undefined += m->m_strName + ", ";
    std::string message;
    // substr drops the trailing comma and space of each list.
    if (!undefined.empty()) message += "Distance not defined for markers " + undefined.substr(0, undefined.size() - 2) + " !\r\n";
    if (!unmatched.empty()) {
        message += "Markers " + unmatched.substr(0, unmatched.size() - 2) + " were not found in the list !";
        const std::string note = EncodingMismatchNote(
            fileEncoding, EncodingOfTexts(markerList, [](const auto& m) { return m->m_strName; }), notFound);
        if (!note.empty()) message += "\r\n" + note;
    }
    if (!message.empty()) MessageBox(message, kProgramCaption, MB_OK);
    // The message is shown and returned; an empty one means nothing to report.
    return message;
}

bool CMarkerSetDoc::SwapMarkers(size_t a, size_t b) {
    // Refused once the run has iterations, since iteration i reads marker i / traits and a swap
    // would tie stored results to other markers.
    if (a >= markerList.size() || b >= markerList.size() || !seance.iterations.empty()) return false;
    std::swap(markerList[a], markerList[b]);
    // The run order is part of the file.
    SetModifiedFlag(true);
    return true;
}

// ---- Filter

void CMarkerSetDoc::RemoveFilter() {
    // Back to the unfiltered state: no masks, zero counts, one replicate.
    filterMask.clear();
    replicateMasks.clear();
    filterPassed = replicatePassed = 0;
    replicateCount = 1;
    markerFilter = nullptr;
}

void CMarkerSetDoc::ApplyFilter(CStatValue* filter) {
    // Without iterations nothing changes, not even the stored filter.
    if (seance.iterations.empty()) return;
    if (filter == nullptr) {
        if (markerFilter != nullptr) RemoveFilter();
        return;
    }
    // A filter that does not compile is reported, yet still stored and evaluated.
    if (filter->Compile(this) == 0) MessageBox(kMsgFilterNotValid, std::string(), MB_OK);
    markerFilter = filter;
    // The replicate count is taken once, from the first model with more than one replicate, capped
    // at 5, and kept by later calls.
    if (replicateCount == 1)
        for (const auto& m : computeModels)
            if (m->nReplicates > 1) {
                replicateCount = std::min(m->nReplicates, 5);
                break;
            }
    const size_t cells = traitEntries.size() * markerList.size();
    // filterMask is sized for traits times markers and only grows; the replicate masks are
    // allocated once.
    if (filterMask.size() < cells) filterMask.resize(cells, 0);
    if (replicateCount > 1 && replicateMasks.empty())
        replicateMasks.assign(static_cast<size_t>(replicateCount), std::vector<int32_t>(cells, 0));
    // The counts restart and every iteration is evaluated again.
    filterPassed = replicatePassed = 0;
    for (size_t i = 0; i < seance.iterations.size(); ++i) FilterIteration(static_cast<int32_t>(i));
}

void CMarkerSetDoc::FilterIteration(int32_t iteration) {
    if (markerFilter == nullptr || iteration < 0) return;
    const auto i = static_cast<size_t>(iteration);
    // An iteration beyond the run order (more iterations than markers x traits) has no
    // mask entry: it is evaluated against nothing.
    if (i >= filterMask.size()) return;
    bool passes = false;
    // The filter reads the replicate through the global g_nCurrentRepetition, so it is set before
    // each evaluation and reset to 1 after the loop.
    for (int32_t r = 1; r <= replicateCount; ++r) {
        g_nCurrentRepetition = r;
        const int32_t v = markerFilter->EvalFilter(iteration);
        if (replicateCount == 1) {
            // Values of kMissingInt and above count as failing.
            passes = v >= 1 && v < kMissingInt;
        } else {
            // With several replicates, each one gets its own mask cell, and the iteration passes
            // when any one passes. Example: of 3 replicates, 1 and 3 pass, so the masks read 1, 0,
            // 1, replicatePassed grows by 2 and filterPassed by 1.
            const bool ok = v > 0 && v < kMissingInt;
            const auto slot = static_cast<size_t>(r - 1);
            if (slot < replicateMasks.size() && i < replicateMasks[slot].size()) replicateMasks[slot][i] = ok ? 1 : 0;
            if (ok) {
                ++replicatePassed;
                passes = true;
            }
        }
    }
    g_nCurrentRepetition = 1;
    filterMask[i] = passes ? 1 : 0;
    if (passes) ++filterPassed;
}

void CMarkerSetDoc::StatValueReplaced(const CStatValue* old, CStatValue* replacement) {
    // Acts only when the replaced value is the current filter. A replacement is applied at once;
    // without one the masks stay as they were.
    if (old == nullptr || old != markerFilter) return;
    markerFilter = nullptr;
    if (replacement != nullptr) ApplyFilter(replacement);
}

void CMarkerSetDoc::StatValueDeleting(const CStatValue* value) {
    // A filter being deleted takes its masks with it, so no pointer to it is kept.
    if (value != nullptr && value == markerFilter) RemoveFilter();
}

void CMarkerSetDoc::DiscardLDTables() {
    ldDPrime.clear();
    ldRSquare.clear();
    ldPValue.clear();
    // With the counters at zero, StoreOwn writes no cells.
    ldDepth = ldRowsDone = ldNextRowDone = 0;
}

void CMarkerSetDoc::ClearMarkerSetIterations() {
    // The masks index iterations, so the filter is removed before the iterations are cleared.
    if (markerFilter != nullptr) RemoveFilter();
    traitSeance.ClearIterations();
    DiscardLDTables();
    seance.ClearIterations();
}

// ---- Serial graphs

CSerialGraphHost* CMarkerSetDoc::s_serialGraphHost = nullptr;

int32_t CMarkerSetDoc::OpenSerialGraphs(CStatValue* value, const std::string& traitName, int32_t byDistance) {
    if (value == nullptr) return 0;
    // A display that does not compile is reported, yet the windows are still tried.
    const bool compiled = value->Compile(this) != 0;
    if (!compiled) MessageBox(kMsgDisplayNotValid, std::string(), MB_OK);
    if (s_serialGraphHost == nullptr) return 0;
    int32_t client[4] = {0, 0, 0, 0};
    s_serialGraphHost->ClientRect(client);
    int32_t opened = 0;
    for (const GraphGroup& g : SerialGraphGroups(byDistance, client))
        if (s_serialGraphHost->OpenSerialGraph(*this, *value, traitName, byDistance, g)) ++opened;
    // A window is made only from two points on; without this the command would end silently.
    if (opened == 0 && compiled) {
        char text[512];
        // snprintf bounds the text to the buffer, cutting long names.
        std::snprintf(text, sizeof text, kMsgDisplayTooFewPoints, value->name.c_str(), traitName.c_str());
        MessageBox(text, std::string(), MB_OK);
    }
    return opened;
}

std::vector<CMarkerSetDoc::GraphGroup> CMarkerSetDoc::SerialGraphGroups(int32_t byDistance,
                                                                        const int32_t client[4]) const {
    GraphGroup base;
    base.left = client[0];
    base.top = client[1];
    // The base rectangle takes the client's left and top and 66 percent of its width and height,
    // truncated: a client of 1000 by 800 gives right 660 and bottom 528.
    base.right = static_cast<int32_t>(client[2] * 0.66);
    base.bottom = static_cast<int32_t>(client[3] * 0.66);
    std::vector<GraphGroup> groups;
    // Zero or less gives one group of all markers.
    if (byDistance <= 0) {
        base.count = markerList.size();
        groups.push_back(base);
        return groups;
    }
    GraphGroup at = base;
    for (size_t i = 0; i < markerList.size();) {
        size_t j = i + 1;
        while (j < markerList.size() && markerList[j]->m_strSecondName == markerList[i]->m_strSecondName) ++j;
        if (j - i >= 2) {
            at.left += 30;
            at.top += 30;
            at.right += 30;
            at.bottom += 30;
            GraphGroup g = at;
            g.chromosome = markerList[i]->m_strSecondName;
            g.first = i;
            g.count = j - i;
            groups.push_back(g);
        }
        i = j;
    }
    return groups;
}

}  // namespace orv
