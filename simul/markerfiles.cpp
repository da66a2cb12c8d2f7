#include "simul/markerfiles.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/obind.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "serial/simengine.h"
#include "simul/traitmodel.h"

namespace orv {

std::string MsgCannotBeWritten(const std::string& name) { return "File " + name + " cannot be written !"; }
std::string MsgCannotOpenToWrite(const std::string& name) { return "File " + name + " cannot be oppened to write!"; }
std::string MsgCannotOpenToRead(const std::string& name) { return "File " + name + " cannot be oppened to read!"; }

std::string MarkerFilesBase(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) return path;
    return path.substr(0, dot);
}

std::string MarkerFinalName(const std::string& base, int32_t blocks) {
    return base + "." + std::to_string(kMarkerWordsPerBlock * blocks);
}

uint32_t PackedGenotype(int32_t code) { return code >= 1 && code <= 4 ? static_cast<uint32_t>(code / 2) : 0u; }

void PackGenotype(uint32_t words[kMarkerWordsPerBlock], int g, int32_t code) {
    const int word = g / kGenotypesPerWord;
    const int shift = 2 * (kGenotypesPerWord - 1 - g % kGenotypesPerWord);
    words[word] = (words[word] & ~(3u << shift)) | (PackedGenotype(code) << shift);
}

std::string MarkerFileLine(const CVesku1Doc& doc, int32_t row) {
    const CObInd& p = *doc.indList[static_cast<size_t>(row)];
    const std::string ped = p.GetPedigreeCode();
    return ped + "\t" + ped + p.GetIndividualCode() + "\t" + ped + p.GetFatherCode() + "\t" + ped +
           p.GetMotherCode() + "\t" + std::to_string(p.GetSex()) + "\n";
}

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
bool WriteWords(std::FILE* f, const std::vector<uint32_t>& words) {
    std::vector<unsigned char> bytes(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i)
        for (int k = 0; k < 4; ++k) bytes[4 * i + static_cast<size_t>(k)] = static_cast<unsigned char>(words[i] >> (8 * k));
    return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

bool ReadWords(std::FILE* f, uint32_t* words, size_t count) {
    std::vector<unsigned char> bytes(count * 4);
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) return false;
    for (size_t i = 0; i < count; ++i) {
        words[i] = 0;
        for (int k = 0; k < 4; ++k) words[i] |= static_cast<uint32_t>(bytes[4 * i + static_cast<size_t>(k)]) << (8 * k);
    }
    return true;
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f != nullptr) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

struct CMarkerFileWriter::EngineState {
    CSimEngine engine;
    SimSampleView view;
    int32_t traitColumn = -1;
};

bool CMarkerFileWriter::Prepare(CVesku1Doc& doc, const MarkerFileRequest& request) {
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
    for (double& d : e.DPrime) d = 0.0;
    e.nLdTraitLocus = 0;
    e.nLdMarkerLocus = 1;
    e.SpouseCorr = e.ParentOffCorr = e.SibCorr = 0.0;
    e.corrTables = SimCorrelationTables{};
    if (!PublishSimSample(doc, m_engine->view)) return false;
    m_engine->traitColumn = SimRealColumn(doc, kSimTraitName);
    return m_engine->traitColumn >= 0;
}

bool CMarkerFileWriter::SimulatePass(CVesku1Doc& doc, const int32_t columns[6]) {
    EngineState& s = *m_engine;
    SetSimColumns(doc, columns, s.traitColumn, -1, s.view);
    s.engine.SetSample(s.view);
    return s.engine.SimulateSample(1) == CSimEngine::kDone;
}

bool CMarkerFileWriter::Write(CVesku1Doc& doc, const MarkerFileRequest& request) {
    if (request.trait == nullptr || request.blocks < 1) return false;
    const std::string base = MarkerFilesBase(request.path);
    const int32_t M = request.blocks;

    // 1-2. The pedigree lines of the measured individuals.
    const std::string textName = base + ".txt";
    const std::vector<int32_t> rows = MeasuredRows(doc, *request.trait);
    {
        File text(std::fopen(textName.c_str(), "wb"));
        if (!text) {
            Say(MsgCannotBeWritten(textName));
            return false;
        }
        if (onRange) onRange(0, M);
        for (int32_t row : rows) {
            const std::string line = MarkerFileLine(doc, row);
            std::fputs(line.c_str(), text.get());
        }
        if (std::fflush(text.get()) != 0) {
            Say(MsgCannotBeWritten(textName));
            return false;
        }
    }
    // 3. The simulation.
    if (!Prepare(doc, request)) {
        Say(kMsgModelNotSimulated);
        return false;
    }

    // 4. The blocks.
    if (onPosition) onPosition(1);
    const std::string work[2] = {base + ".1", base + ".2"};
    const int32_t alleles[6] = {2, 2, 2, 2, 2, 2};
    const size_t n = static_cast<size_t>(doc.m_nIndividuals);
    int current = 0;
    for (int32_t b = 0; b < M; ++b) {
        std::vector<int32_t> listed;
        listed.reserve(6 * kMarkerPasses);
        for (int pass = 0; pass < kMarkerPasses; ++pass) {
            int32_t columns[6];
            if (!MakeSimLocusColumns(doc, alleles, pass, columns)) return false;
            if (!SimulatePass(doc, columns)) {
                Say(kMsgModelNotSimulated);
                return false;
            }
            listed.insert(listed.end(), columns, columns + 6);
        }
        doc.SetModifiedFlag(true);
        doc.UpdateAllViews(nullptr);

        File out(std::fopen(work[current].c_str(), "wb"));
        if (!out) {
            Say(MsgCannotOpenToWrite(work[current]));
            return false;
        }
        File in;
        if (b > 0) {
            in.reset(std::fopen(work[1 - current].c_str(), "rb"));
            if (!in) {
                Say(MsgCannotOpenToRead(work[1 - current]));
                return false;
            }
        }
        const size_t before = static_cast<size_t>(kMarkerWordsPerBlock) * static_cast<size_t>(b);
        std::vector<uint32_t> record(before + kMarkerWordsPerBlock);
        for (int32_t row : rows) {
            if (b > 0 && !ReadWords(in.get(), record.data(), before)) {
                Say(MsgCannotOpenToRead(work[1 - current]));
                return false;
            }
            uint32_t* words = record.data() + before;
            std::fill(words, words + kMarkerWordsPerBlock, 0u);
            for (size_t g = 0; g < listed.size(); ++g) {
                const int32_t* column = doc.ptextmas[static_cast<size_t>(listed[g])].get();
                const int32_t code = column != nullptr && static_cast<size_t>(row) < n ? column[row] : 0;
                PackGenotype(words, static_cast<int>(g), code);
            }
            if (!WriteWords(out.get(), record)) {
                Say(MsgCannotBeWritten(work[current]));
                return false;
            }
        }
        if (std::fflush(out.get()) != 0) {
            Say(MsgCannotBeWritten(work[current]));
            return false;
        }
        out.reset();
        in.reset();
        current = 1 - current;
        if (onPosition) onPosition(b + 1);
    }

    // 5. The newest working file takes the final name, replacing a file of that name; the
    // older one goes when this run wrote it.
    const std::string& newest = work[1 - current];
    if (M > 1) std::remove(work[current].c_str());
    const std::string finalName = MarkerFinalName(base, M);
    if (std::rename(newest.c_str(), finalName.c_str()) != 0) {
        Say(MsgCannotBeWritten(finalName));
        return false;
    }
    m_engine.reset();
    return true;
}

}  // namespace orv
