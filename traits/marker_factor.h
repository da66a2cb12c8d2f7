// Marker factorisation: a new marker with n (2..5) alleles from an existing one, every old
// allele assigned to one new allele (its group). The assignment starts with the first n-1
// named alleles on their own and the rest merged into the last; the user edits it, or groups
// the alleles by frequency or by the numeric order of their names. The dialog of the same
// name is a thin window over this class.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orv {

class CVesku1Doc;
class TraitChar;

class CMarkerFactor {
public:
    static constexpr int32_t kMaxNewAlleles = 5;

    // Loads a marker: its alleles, their frequencies over the typed individuals (the kernel's
    // published structure), the alleles of every genotype code, and the default grouping.
    void Load(CVesku1Doc& doc, const TraitChar& marker);

    // Sets n, clamped to the limit from above and to 2 from below; the alleles of groups above
    // n move into group n. Returns the n taken.
    int32_t SetCount(int32_t n);
    // Moves old allele code into group g (1..n).
    void Assign(int32_t code, int32_t g);
    // The first n alleles by frequency (highest first, ties by code) on their own, the rest
    // into group n.
    void GroupOnFrequencies();
    // The alleles ordered by the integer value of their names cut into runs whose cumulative
    // frequencies come closest to 1/n, 2/n, ... (single precision, as the system computed it).
    void GroupOnOrder();

    // "A%i - %s (fr.=%f)" of a named allele code.
    std::string Line(int32_t code) const;
    // Every named allele's line with its code, sorted by text (the dialog's sorted list).
    std::vector<std::pair<std::string, int32_t>> Lines() const;
    // "Factorized <marker>" then, per list line, "\r\n<group> - <name>" or ",<name>" when the
    // line's group is the previous line's.
    std::string OriginText() const;

    // The new marker (reused when a marker has that name): origin kind 5, every individual's
    // genotype translated allele by allele. Null when refused: the old marker's own name
    // (kMsgOwnName), or a full text-code store (its message).
    TraitChar* Apply(CVesku1Doc& doc, const std::string& newName) const;

    static constexpr const char* kMsgOwnName = "The factorized marker cannot take the name of its source marker !";

    const TraitChar* marker = nullptr;
    int32_t maxCode = 0;                // largest old allele code
    int32_t oldCount = 0;               // old alleles
    int32_t n = 0;                      // new alleles
    int32_t limit = 0;                  // min(5, old alleles)
    std::vector<std::string> names;     // per old code (1..maxCode); empty: no allele
    std::vector<float> freq;            // per old code
    std::vector<int32_t> group;         // per old code; 0 for a code without a name
    float newFreq[kMaxNewAlleles + 1] = {};  // per new allele 1..5
    std::vector<int32_t> first, second;  // alleles of every genotype code of the old marker
};

// The leading integer of a name as C's atoi reads it (blanks, a sign, digits); 0 without digits.
int32_t LeadingInteger(const std::string& name);

}  // namespace orv
