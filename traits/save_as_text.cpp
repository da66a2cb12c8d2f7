/*
 * Writes the sample as tab-separated text. TraitsToSave picks the trait columns. FormatSampleText
 * writes the titles, then for each individual the six fixed fields and one SavedValueText per
 * trait. The path helpers shape the file name the dialog proposes and the path finally written.
 * WriteSampleText hands the text to WriteUserFile and reports a failure in a message box.
 */
#include "traits/save_as_text.h"

#include <algorithm>
#include <charconv>

#include "framework/core/atomicfile.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "framework/core/writefailure.h"
#include "sample/vesku1doc.h"

namespace orv {

std::vector<const TraitChar*> TraitsToSave(const CVesku1Doc& doc) {
    std::vector<const TraitChar*> traits;
    // When every selected key names no trait, the result is empty rather than all traits, since
    // the fallback depends only on the selection being empty.
    for (int32_t key : doc.selectedTraits)
        if (const TraitChar* t = doc.GetTrait(key)) traits.push_back(t);
    if (doc.selectedTraits.empty())
        for (const auto& t : doc.traitList) traits.push_back(t.get());
    return traits;
}

namespace {

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    // An all-blank name becomes empty; "  A1 " becomes "A1".
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

template <class T>
std::string Chars(T value) {
    char buffer[64];
    // std::to_chars without a precision gives the shortest text that reads back to the same value;
    // 64 chars hold any int or float.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string SavedValueText(const CVesku1Doc& doc, const TraitChar& trait, int32_t row) {
    const int32_t slot = trait.m_nSlot;
    // A slot or row out of range gives empty text, the same as a missing value.
    if (slot < 0 || slot >= kMaxTraitColumns || row < 0 || row >= doc.m_nIndividuals) return std::string();
    const auto s = static_cast<size_t>(slot);
    switch (trait.m_nType) {
        case TraitChar::kInteger: {
            if (!doc.pmas[s]) return std::string();
            const int32_t v = doc.pmas[s][row];
            return IsMissing(v) ? std::string() : Chars(v);
        }
        case TraitChar::kReal: {
            if (!doc.pxmas[s]) return std::string();
            const float v = doc.pxmas[s][row];
            return IsMissing(v) ? std::string() : Chars(v);
        }
        case TraitChar::kText:
        case TraitChar::kMarker: {
            if (!doc.ptextmas[s] || !trait.Phenotypes) return std::string();
            const int32_t code = doc.ptextmas[s][row];
            return IsMissingCode(code) ? std::string() : Trimmed(trait.Phenotypes->GetName(code));
        }
        default: return std::string();
    }
}

std::string FormatSampleText(const CVesku1Doc& doc, const std::array<std::string, 6>& titles,
                             const std::vector<const TraitChar*>& traits) {
    std::string text;
    for (size_t i = 0; i < titles.size(); ++i) text += (i > 0 ? "\t" : "") + titles[i];
    for (const TraitChar* t : traits) text += "\t" + t->m_strName;
    text += "\r\n";
    // Only rows present both in the count and in indList are written.
    const auto rows = std::min<int32_t>(doc.m_nIndividuals, static_cast<int32_t>(doc.indList.size()));
    for (int32_t r = 0; r < rows; ++r) {
        const CObInd& ind = *doc.indList[static_cast<size_t>(r)];
        // The sex and proband fields follow a tab and a space, as in "P1\t7\t3\t4\t 1\t 0".
        text += ind.GetPedigreeCode() + "\t" + ind.GetIndividualCode() + "\t" + ind.GetFatherCode() + "\t" +
                ind.GetMotherCode() + "\t " + Chars(ind.GetSex()) + "\t " + Chars(ind.GetProband());
        for (const TraitChar* t : traits) text += "\t" + SavedValueText(doc, *t, r);
        text += "\r\n";
    }
    return text;
}

std::string ProposedTextFileName(const std::string& title) {
    const size_t dot = title.find('.');
    // "sample.dat" gives "sample", "a.b.c" gives "a", and ".hidden" stays as it is because its dot
    // leads.
    return dot != std::string::npos && dot > 0 ? title.substr(0, dot) : title;
}

std::string TextFilePath(const std::string& chosen) {
    const size_t slash = chosen.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = chosen.find('.', nameStart);
    // "/data/v1.2/run.old.dat" gives "/data/v1.2/run.txt" and "/x/.cfg" gives "/x/.cfg.txt"; only
    // '/' separates folders.
    std::string path = dot != std::string::npos && dot > nameStart ? chosen.substr(0, dot) : chosen;
    return path + ".txt";
}

std::string CannotWriteText(const std::string& path) { return "Cannot write the file " + path + " !"; }

std::string ReplaceQuestionText(const std::string& path) {
    return path + " already exists.\nDo you want to replace it?";
}

bool WriteSampleText(const std::string& path, const std::string& text) {
    // Through a temporary file and a rename: a write that fails (a full disk) leaves the
    // file it was to replace whole, and a pipe or a device at the name is refused at once.
    const int err = WriteUserFile(path, text);
    if (err != 0) MessageBox(WriteFailureMessage(CannotWriteText(path), err, path), std::string(), MB_OK | MB_ICONEXCLAMATION);
    return err == 0;
}

}  // namespace orv
