// Edit/Add Trait/From Text File without the file dialog: one trait added to a sample from a
// tab-delimited text file of pedigree code, individual code and value per line. The values
// are matched to the individuals by the two codes (exact, case-sensitive); the trait is
// integer, real, text-coded or a marker after its values. A value of a number trait that is
// no number (or out of range) is stored as missing, and the texts that made a column of
// numbers a text trait, or a marker a text trait, are named once the trait is added.
// Messages join the user's texts by concatenation and never use them as a format.
#pragma once
#include <string>

namespace orv {

class CVesku1Doc;
class TraitChar;

enum class TraitImportResult {
    kAdded,          // the trait is the document's last one; the views were updated
    kCannotOpen,     // "Can't open file <path> !"
    kUtf16Text,      // UTF-16 text, refused with its message (sample/import_reader.h)
    kNotText,        // a file with NUL bytes that is no UTF-16 text, refused likewise
    kNotTabDelimited,
    kUnheldCharacter,  // a character that the sample's encoding cannot hold (named; nothing added)
    kCancelled,        // Cancel in the box of the codes not found: nothing added
    kEmptyColumn,    // "The trait column is empty !"
    kStoreFull,      // the store of the trait's type had no free column (its own message)
};

inline constexpr const char* kImportedDescription = "Imported from file ";
inline constexpr const char* kMsgTraitColumnEmpty = "The trait column is empty !";

// The file's texts are converted into the sample's encoding (sample/sample_encoding.h)
// before its codes are looked up; a character that encoding cannot hold is named and
// nothing is added. Codes not found are listed in a box with OK (the trait is added from
// the lines found) and Cancel (nothing is added).
// Imported integer and real traits keep origin kind 1 with the path as origin text, as
// stored samples hold them; text-coded and marker traits get origin kind 0. The
// description is "Imported from file " + path.
TraitImportResult ImportTraitFromTextFile(CVesku1Doc& doc, const std::string& path);

// Whether a trait of origin kind 1 was imported by the command above (its origin text is a
// path, not a formula to evaluate again).
bool IsImportedTrait(const TraitChar& trait);

}  // namespace orv
