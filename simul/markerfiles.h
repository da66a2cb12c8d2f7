// Serial/Markers/To Files without a screen: simulates blocks of diallelic markers on the
// pedigrees of the open sample and writes them, for the individuals measured for a chosen
// real trait, to a text file of pedigree lines (N.txt) and a packed binary file of
// genotypes (N.<10 M>), N being the chosen path without its extension.
//
// Binary layout: for each individual of the text file, in the same order, 10 M little-endian
// 32-bit words; block b is words 10b .. 10b + 9 and holds the block's 150 genotypes in the
// order they were simulated (pass 0 loci 0-5, pass 1 loci 0-5, ... pass 24), 15 to a word,
// the first in bits 29-28 and the fifteenth in bits 1-0, bits 31-30 zero. A genotype is its
// code divided by 2: the copies of the second allele (0 also for a missing genotype).
//
// The blocks pass through two working files: block b's file holds every individual's
// 10 (b + 1) words, the previous block's words read from the other file. They live in a
// folder of their own in the program's private temporary folder, never beside the user's
// files (N.1 and N.2 there may be the user's own), and go when the writing ends. The two
// files the user sees are put in place by the one writer (WriteUserFile): a write that fails
// leaves the old file whole, and a FIFO, a folder or a read-only file at either name is
// refused, before anything is simulated, with its name.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orv {

class CVesku1Doc;
class TraitChar;

inline constexpr int kMarkerPasses = 25;           // passes of six loci a block
inline constexpr int kMarkerWordsPerBlock = 10;    // 150 genotypes, 15 a word
inline constexpr int kGenotypesPerWord = 15;

// "File <name> cannot be written !", "... cannot be oppened to write!", "... to read!".
std::string MsgCannotBeWritten(const std::string& name);
std::string MsgCannotOpenToWrite(const std::string& name);
std::string MsgCannotOpenToRead(const std::string& name);

// Whether a marker file may be put at path, looked at without opening anything (a FIFO
// opened to try it would wait for a reader): 0, or the failure writing it would meet:
// EISDIR for a folder, ENODEV for a FIFO, a socket or a device, EACCES (EROFS on a
// read-only file system) for a file the user may not write or a folder where no file can be
// made, ENOENT or ENOTDIR for a folder that is not there.
int MarkerFileRefusal(const std::string& path);
// What the user is told when a marker file at name cannot be written (err as
// MarkerFileRefusal or WriteUserFile give it): the cause, naming the file, where the cause is
// what the user must change (a read-only file, a special file, a folder, a full disk); the
// command's own message otherwise.
std::string MarkerFileFailure(int err, const std::string& name, const std::string& own);

// The path without the extension of its file name: the last "." of the file name and what
// follows go; a "." in a folder name stays.
std::string MarkerFilesBase(const std::string& path);
// base + "." + 10 M.
std::string MarkerFinalName(const std::string& base, int32_t blocks);

// The packed value of a text code: code / 2 for the diallelic codes 1 to 4; 0 else.
uint32_t PackedGenotype(int32_t code);
// Puts the packed value of genotype g (0 .. 149 of its block) into the block's ten words.
void PackGenotype(uint32_t words[kMarkerWordsPerBlock], int g, int32_t code);

// The line of one individual: pedigree code, then the pedigree code followed by the
// individual's, the father's and the mother's code (only the pedigree code for a founder),
// and the sex, separated by tabs.
std::string MarkerFileLine(const CVesku1Doc& doc, int32_t row);
// The rows measured for the trait (a value below the missing mark), in sample order.
std::vector<int32_t> MeasuredRows(const CVesku1Doc& doc, const TraitChar& trait);

struct MarkerFileRequest {
    float maf = 0.0f;                // minor allele frequency, 0 to 0.5
    int32_t blocks = 0;              // M
    const TraitChar* trait = nullptr;
    std::string path;                // as chosen
    // Where the working files' folder is made; empty: the private temporary folder.
    std::string workParent;
};

class CMarkerFileWriter {
public:
    virtual ~CMarkerFileWriter() = default;
    // The progress bar: its range and position.
    std::function<void(int lo, int hi)> onRange;
    std::function<void(int pos)> onPosition;

    // Writes the files; true when the final file is in place. Every failure has shown its
    // message (application caption); a text file already written stays, a final file that
    // could not be put in place leaves the old one as it was, and the working files go.
    bool Write(CVesku1Doc& doc, const MarkerFileRequest& request);

protected:
    // Prepares the simulation of the marker loci (false: nothing can be simulated).
    virtual bool Prepare(CVesku1Doc& doc, const MarkerFileRequest& request);
    // One pass: simulates the sample into the six marker columns (false: the engine
    // refused the sample).
    virtual bool SimulatePass(CVesku1Doc& doc, const int32_t columns[6]);

private:
    struct EngineState;
    std::shared_ptr<EngineState> m_engine;
};

}  // namespace orv
