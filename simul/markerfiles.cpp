/*
 * Produces the marker files for a chosen trait. Write first checks that both output names can take
 * a file, then writes the pedigree lines of the measured rows and has Prepare build one simulation
 * engine state. For each block it then runs 25 passes of six loci through SimulatePass and packs
 * their 150 genotypes into ten words per individual. Earlier blocks' words are chained through two
 * alternating working files, and the last block's full records are gathered in memory and handed
 * to WriteUserFile in one call. SimulatePass dereferences the state that Prepare makes, so Prepare
 * must succeed first.
 */
#include "simul/markerfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "framework/core/atomicfile.h"
#include "framework/core/doctemplate.h"
#include "framework/core/document.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "framework/core/tempdir.h"
#include "sample/obind.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "serial/simengine.h"
#include "simul/traitmodel.h"

namespace orv {

std::string MsgCannotBeWritten(const std::string& name) { return "File " + name + " cannot be written !"; }
std::string MsgCannotOpenToWrite(const std::string& name) { return "File " + name + " cannot be oppened to write!"; }
std::string MsgCannotOpenToRead(const std::string& name) { return "File " + name + " cannot be oppened to read!"; }

int MarkerFileRefusal(const std::string& path) {
    std::string target;
    // The name is resolved through its links first, so the checks below look at the file a write
    // would really reach; an error from that resolution is returned as it is.
    if (const int err = FollowNameLinks(path, target); err != 0) return err;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!S_ISREG(st.st_mode)) return ENODEV;
        // The user's own permission, as opening the file for writing would find it.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno == EROFS ? EROFS : EACCES;
    } else if (errno != ENOENT) {
        // A stat failure other than absence, such as a path component the user may not search, is
        // the refusal itself.
        return errno;
    }
    // The new file is made in the folder and renamed there.
    const size_t slash = target.find_last_of('/');
    // Examples: "out/run.30" gives "out", "/run.30" gives "/", and "run.30" gives ".".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    if (::stat(folder.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    // Making a new entry in the folder needs both write and search permission there.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
    return 0;
}

std::string MarkerFileFailure(int err, const std::string& name, const std::string& own) {
    switch (err) {
        case EACCES:
        case EPERM:
        case EROFS:
            // A file marked read-only; a folder the user may not write keeps the command's word.
            return ReadOnlyFileRefusal(name).empty() ? own : FileSaveErrorMessage(err, name);
        case EISDIR:
        case ENODEV:
        case ENOSPC:
        case EDQUOT:
            return FileSaveErrorMessage(err, name);
        // Codes such as ENOENT or ENOTDIR get the command's own message.
        default:
            return own;
    }
}

// Example: "data/run.txt" gives "data/run", while "data.v2/run" has its dot at 4, before the name
// start at 8, so it comes back unchanged.
std::string MarkerFilesBase(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) return path;
    return path.substr(0, dot);
}

// Example: base "run" with 3 blocks gives "run.30".
std::string MarkerFinalName(const std::string& base, int32_t blocks) {
    return base + "." + std::to_string(kMarkerWordsPerBlock * blocks);
}

// Integer division maps codes 1, 2, 3 and 4 to 0, 1, 1 and 2; any other code, negative ones
// included, packs as 0.
uint32_t PackedGenotype(int32_t code) { return code >= 1 && code <= 4 ? static_cast<uint32_t>(code / 2) : 0u; }

// Genotype g goes to word g / 15 at shift 2 * (14 - g % 15): g = 0 lands in word 0 at shift 28, g
// = 14 at shift 0, and g = 16 in word 1 at shift 26. The two bits are cleared before the OR, so
// packing a slot again replaces its value.
void PackGenotype(uint32_t words[kMarkerWordsPerBlock], int g, int32_t code) {
    const int word = g / kGenotypesPerWord;
    const int shift = 2 * (kGenotypesPerWord - 1 - g % kGenotypesPerWord);
    words[word] = (words[word] & ~(3u << shift)) | (PackedGenotype(code) << shift);
}

// Row must be a valid index into indList; it is not checked here. The parent fields get the same
// pedigree prefix as the individual field, so they match the individual codes of the other lines.
std::string MarkerFileLine(const CVesku1Doc& doc, int32_t row) {
    const CObInd& p = *doc.indList[static_cast<size_t>(row)];
    const std::string ped = p.GetPedigreeCode();
    return ped + "\t" + ped + p.GetIndividualCode() + "\t" + ped + p.GetFatherCode() + "\t" + ped +
           p.GetMotherCode() + "\t" + std::to_string(p.GetSex()) + "\n";
}

// Returns empty for a slot outside pxmas or a null column. The scan stops at the smaller of
// m_nIndividuals and indList's size, so every returned row indexes both.
std::vector<int32_t> MeasuredRows(const CVesku1Doc& doc, const TraitChar& trait) {
    std::vector<int32_t> rows;
    if (trait.m_nSlot < 0 || static_cast<size_t>(trait.m_nSlot) >= doc.pxmas.size()) return rows;
    const float* values = doc.pxmas[static_cast<size_t>(trait.m_nSlot)].get();
    if (values == nullptr) return rows;
    const int32_t n = std::min<int32_t>(doc.m_nIndividuals, static_cast<int32_t>(doc.indList.size()));
    for (int32_t i = 0; i < n; ++i)
        if (!IsMissing(values[i])) rows.push_back(i);
    return rows;
}

namespace {

void Say(const std::string& text) { MessageBox(text, std::string(), MB_OK | MB_ICONEXCLAMATION); }

// The words of the files are little-endian whatever the machine.
void AppendWords(std::vector<unsigned char>& bytes, const std::vector<uint32_t>& words) {
    // Lowest byte first: 0x01020304 is appended as 04 03 02 01.
    for (uint32_t word : words)
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<unsigned char>(word >> (8 * k)));
}

bool WriteWords(std::FILE* f, const std::vector<uint32_t>& words) {
    std::vector<unsigned char> bytes;
    bytes.reserve(words.size() * 4);
    AppendWords(bytes, words);
    return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

// Returns false on a short read, leaving words unchanged. Otherwise it rebuilds each word from
// four bytes in the order AppendWords wrote them.
bool ReadWords(std::FILE* f, uint32_t* words, size_t count) {
    std::vector<unsigned char> bytes(count * 4);
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) return false;
    for (size_t i = 0; i < count; ++i) {
        words[i] = 0;
        for (int k = 0; k < 4; ++k) words[i] |= static_cast<uint32_t>(bytes[4 * i + static_cast<size_t>(k)]) << (8 * k);
    }
    return true;
}

// The File deleter skips null, so an empty File can be reset or released freely.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f != nullptr) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The working files' folder, made for one writing and removed with what is in it when the
// writing ends, whichever way.
class WorkFolder {
public:
    WorkFolder() = default;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder() {
        if (m_path.empty()) return;
        std::error_code ec;
        // The error_code form keeps the destructor from throwing; a folder that cannot be removed
        // is left behind silently.
        std::filesystem::remove_all(m_path, ec);
    }
    // Makes the folder in parent (empty: the private temporary folder); false when it cannot.
    bool Make(const std::string& parent) {
        // An empty path from MakeRunFolder means failure. The trailing '/' lets Write append a
        // file name directly.
        m_path = MakeRunFolder("markers", parent);
        return !m_path.empty();
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;  // with its trailing '/'
};

}  // namespace

// The engine, the sample view that Prepare publishes, and the column of the simulated real trait.
// A shared_ptr keeps the state's type out of the header.
struct CMarkerFileWriter::EngineState {
    CSimEngine engine;
    SimSampleView view;
    int32_t traitColumn = -1;
};

bool CMarkerFileWriter::Prepare(CVesku1Doc& doc, const MarkerFileRequest& request) {
    // Each call replaces any earlier state, so every Write starts from the same settings.
    m_engine = std::make_shared<EngineState>();
    CSimEngine& e = m_engine->engine;
    // Six diallelic loci, unlinked, every one with the frequency of the first trait gene.
    for (int l = 0; l < CSimEngine::kLoci; ++l) {
        e.nSimAlleles[l] = 2;
        e.nSimFreqMode[l] = 0;
        e.SimTheta[l] = 0.5;
    }
    e.bSimSameFreq = 1;
    // Two small trait genes on loci 0 and 1 give "SimTrait" its values.
    e.nSimTraits = 1;
    for (int g = 0; g < 2; ++g) {
        e.nGeneLocus[g] = g;
        e.GeneHerit[g] = 0.1;
        e.GeneDominance[g] = 0.0;
        e.GeneAlleleFreq[g] = request.maf;
    }
    // No disequilibrium between the LD trait and marker loci, and all three relative correlations
    // zeroed.
    for (double& d : e.DPrime) d = 0.0;
    e.nLdTraitLocus = 0;
    e.nLdMarkerLocus = 1;
    e.SpouseCorr = e.ParentOffCorr = e.SibCorr = 0.0;
    e.corrTables = SimCorrelationTables{};
    // False when the sample cannot be published or the simulated trait's column is not found
    // afterwards.
    if (!PublishSimSample(doc, m_engine->view)) return false;
    m_engine->traitColumn = SimRealColumn(doc, kSimTraitName);
    return m_engine->traitColumn >= 0;
}

bool CMarkerFileWriter::SimulatePass(CVesku1Doc& doc, const int32_t columns[6]) {
    EngineState& s = *m_engine;
    // The view is pointed at this pass's six new columns, with the trait column kept. The engine
    // gets it again each pass because the columns change.
    SetSimColumns(doc, columns, s.traitColumn, -1, s.view);
    s.engine.SetSample(s.view);
    return s.engine.SimulateSample(1) == CSimEngine::kDone;
}

bool CMarkerFileWriter::Write(CVesku1Doc& doc, const MarkerFileRequest& request) {
    // A missing trait or zero blocks returns false without a message.
    if (request.trait == nullptr || request.blocks < 1) return false;
    const std::string base = MarkerFilesBase(request.path);
    const int32_t M = request.blocks;
    const std::string textName = base + ".txt";
    const std::string finalName = MarkerFinalName(base, M);

    // Both files the user will see are looked at before anything is written: a name that
    // cannot take its file is said now, not after a simulation that may take hours.
    for (const std::string* name : {&textName, &finalName}) {
        if (const int err = MarkerFileRefusal(*name); err != 0) {
            Say(MarkerFileFailure(err, *name, MsgCannotBeWritten(*name)));
            return false;
        }
    }

    // 1-2. The pedigree lines of the measured individuals.
    const std::vector<int32_t> rows = MeasuredRows(doc, *request.trait);
    {
        std::string text;
        for (int32_t row : rows) text += MarkerFileLine(doc, row);
        if (const int err = WriteUserFile(textName, text); err != 0) {
            Say(MarkerFileFailure(err, textName, MsgCannotBeWritten(textName)));
            return false;
        }
    }
    // The range runs 0 to M. The position is 1 while block 0 is simulated and b + 1 after block b,
    // reaching M at the end.
    if (onRange) onRange(0, M);
    // 3. The simulation.
    if (!Prepare(doc, request)) {
        Say(kMsgModelNotSimulated);
        return false;
    }

    // 4. The blocks. Every block but the last goes to a working file; the last, which holds
    // the whole final file, is gathered here and put in place at once.
    if (onPosition) onPosition(1);
    WorkFolder folder;
    const std::string stem = FileTitle(base);
    // A single block needs no working file, so no folder is made and the empty Path leaves the
    // work names unused.
    if (M > 1 && !folder.Make(request.workParent)) {
        const std::string parent = request.workParent.empty() ? GetTempFolder() : request.workParent;
        // The folder was never made, so the message names its pattern under the parent folder.
        Say(MsgCannotOpenToWrite(parent + (parent.empty() || parent.back() == '/' ? "" : "/") + "markers-XXXXXX/" + stem + ".1"));
        return false;
    }
    // The file at index current is written and the one at 1 - current is read; the two swap after
    // every block.
    const std::string work[2] = {folder.Path() + stem + ".1", folder.Path() + stem + ".2"};
    const int32_t alleles[6] = {2, 2, 2, 2, 2, 2};
    const size_t n = static_cast<size_t>(doc.m_nIndividuals);
    std::vector<unsigned char> finalBytes;
    int current = 0;
    // Example with M = 3: block 0 writes 10 words a row to work[0]. Block 1 reads them and writes
    // 20 to work[1], then removes work[0]. Block 2 reads 20 from work[1] and appends 30 a row to
    // finalBytes.
    for (int32_t b = 0; b < M; ++b) {
        std::vector<int32_t> listed;
        listed.reserve(6 * kMarkerPasses);
        // Each pass adds six new columns. listed keeps them in pass order, so genotype g of the
        // block is column g of listed.
        for (int pass = 0; pass < kMarkerPasses; ++pass) {
            int32_t columns[6];
            // A failure to make columns returns without a message here.
            if (!MakeSimLocusColumns(doc, alleles, pass, columns)) return false;
            if (!SimulatePass(doc, columns)) {
                Say(kMsgModelNotSimulated);
                return false;
            }
            listed.insert(listed.end(), columns, columns + 6);
        }
        doc.SetModifiedFlag(true);
        doc.UpdateAllViews(nullptr);

        const bool last = b == M - 1;
        // The words carried over from earlier blocks, 10 b of them, come before this block's ten.
        const size_t before = static_cast<size_t>(kMarkerWordsPerBlock) * static_cast<size_t>(b);
        std::vector<uint32_t> record(before + kMarkerWordsPerBlock);
        File out;
        if (!last) {
            out.reset(std::fopen(work[current].c_str(), "wb"));
            if (!out) {
                Say(MsgCannotOpenToWrite(work[current]));
                return false;
            }
        } else {
            try {
                // The final file is held whole in memory. An allocation failure here is reported
                // as the final file not being writable instead of escaping as an exception.
                finalBytes.reserve(rows.size() * record.size() * 4);
            } catch (const std::bad_alloc&) {
                Say(MsgCannotBeWritten(finalName));
                return false;
            }
        }
        File in;
        if (b > 0) {
            in.reset(std::fopen(work[1 - current].c_str(), "rb"));
            if (!in) {
                Say(MsgCannotOpenToRead(work[1 - current]));
                return false;
            }
        }
        // Rows are read, packed and written in the text file's order, so the record at position i
        // belongs to line i in every file.
        for (int32_t row : rows) {
            if (b > 0 && !ReadWords(in.get(), record.data(), before)) {
                Say(MsgCannotOpenToRead(work[1 - current]));
                return false;
            }
            uint32_t* words = record.data() + before;
            std::fill(words, words + kMarkerWordsPerBlock, 0u);
            for (size_t g = 0; g < listed.size(); ++g) {
                const int32_t* column = doc.ptextmas[static_cast<size_t>(listed[g])].get();
                // A null column or a row at or past m_nIndividuals packs as 0.
                const int32_t code = column != nullptr && static_cast<size_t>(row) < n ? column[row] : 0;
                PackGenotype(words, static_cast<int>(g), code);
            }
            if (last) {
                AppendWords(finalBytes, record);
            } else if (!WriteWords(out.get(), record)) {
                Say(MsgCannotBeWritten(work[current]));
                return false;
            }
        }
        if (out) {
            const bool flushed = std::fflush(out.get()) == 0;
            // Flush and close are both checked, so a full disk met only at close is still
            // reported. release keeps the File from closing the stream a second time.
            const bool closed = std::fclose(out.release()) == 0;
            if (!flushed || !closed) {
                Say(MsgCannotBeWritten(work[current]));
                return false;
            }
        }
        in.reset();
        // The older working file is not needed any more.
        if (b > 0) std::remove(work[1 - current].c_str());
        current = 1 - current;
        if (onPosition) onPosition(b + 1);
    }

    // 5. The final file takes its name whole, replacing a file of that name; a write that
    // fails leaves that file as it was.
    if (const int err = WriteUserFile(finalName, finalBytes.data(), finalBytes.size()); err != 0) {
        Say(MarkerFileFailure(err, finalName, MsgCannotBeWritten(finalName)));
        return false;
    }
    // The engine state is freed only after success; the next Prepare replaces it in any case.
    m_engine.reset();
    return true;
}

}  // namespace orv
