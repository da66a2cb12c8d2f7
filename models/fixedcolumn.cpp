/*
 * Builds the two text files for the outside segregation program and saves them. FixedColumnPeople
 * pairs each individual of the sample with its trait value, and FormatDataFile lays those entries
 * out in fixed columns. BuildFixedColumnSlots folds the parameter rows into 30 slots, and
 * FormatParameterFile prints each slot's mark, link and four numbers. FixedColumnDefaultName and
 * FixedColumnPath derive the file name, and WriteFixedColumnFile saves either text. Every line
 * goes through Line, so each ends in CR LF.
 */
#include "models/fixedcolumn.h"

#include <cmath>
#include <cstdio>

#include "framework/core/atomicfile.h"
#include "framework/core/document.h"
#include "framework/core/missing.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

std::string Line(const std::string& s) { return s + "\r\n"; }

// One integer formatted into a 32-byte buffer; snprintf cuts anything longer.
std::string Printf(const char* fmt, int32_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

}  // namespace

std::string FormatFixedNumber(double value) {
    // Narrowed to float first, so the digits written are those of the single-precision value.
    const float f = static_cast<float>(value);
    char buf[64];
    // d.dddddde+XX, rounded to seven significant digits.
    std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(std::fabs(f)));
    std::string s = buf;
    // For 1234.5, "%.6e" gives "1.234500e+03": characters 0 and 2-6 make "123450", the exponent is
    // 3 and the result is "    .123450E+04".
    const std::string digits = s.substr(0, 1) + s.substr(2, 5);  // first six of seven
    const size_t e = s.find('e');
    int exponent = std::atoi(s.c_str() + e + 1);
    // Zero gets exponent 0 and so is written with "+01".
    if (f == 0.0f) exponent = 0;
    // One more than the printf exponent, because the mantissa is written as .dddddd instead of
    // d.ddddd; 0.05 (5.000000e-02) shows "-01".
    const int shown = exponent + 1;
    char exp[16];
    std::snprintf(exp, sizeof exp, "%c%02d", shown < 0 ? '-' : '+', std::abs(shown));
    return std::string("   ") + (f < 0.0f ? "-" : " ") + "." + digits + "E" + exp;
}

std::vector<FixedColumnIndividual> FixedColumnPeople(const CVesku1Doc& sample, const std::vector<float>& dat) {
    std::vector<FixedColumnIndividual> people;
    people.reserve(sample.indList.size());
    // One entry per indList item, in list order; dat is matched by index.
    for (size_t i = 0; i < sample.indList.size(); ++i) {
        const CObInd& p = *sample.indList[i];
        people.push_back({p.GetPedigreeNumber(), p.GetMemberNumber(), p.GetFatherNumber(), p.GetMotherNumber(),
                          p.GetProband(), p.GetSex(), i < dat.size() ? dat[i] : kMissingFloat});
    }
    return people;
}

std::string FormatDataFile(const std::string& traitName, const std::vector<FixedColumnIndividual>& people) {
    std::string out;
    char buf[64];
    // The first line holds the number of individuals and a 1, each in five columns.
    std::snprintf(buf, sizeof buf, "%5i%5i", static_cast<int>(people.size()), 1);
    out += Line(buf);
    for (const char* l : {"(7i4)", "(28x,f8.4)", "R", "PEDIGREE'S NUMBER", "INDIVIDUAL'S NUMBER", "FATHER'S NUMBER",
                          "MOTHER'S NUMBER", "PROBAND STATUS", "SEX", "AGE"})
        out += Line(l);
    out += Line(traitName);
    out += Line(std::string(42, ' '));
    for (const auto& p : people) {
        std::string l;
        // Seven four-wide integers fill the 28 columns that the "(28x,f8.4)" line skips; the
        // seventh is 50 for every individual.
        for (int32_t v : {p.pedigree, p.member, p.father, p.mother, p.proband, p.sex, 50}) l += Printf("%4i", v);
        if (IsMissing(p.value)) {
            // A missing value leaves its eight columns blank.
            l += std::string(8, ' ');
        } else {
            std::snprintf(buf, sizeof buf, "%8.4f", static_cast<double>(p.value));
            l += buf;
        }
        out += Line(l);
    }
    return out;
}

std::array<FixedColumnSlot, kSlots30> BuildFixedColumnSlots(const ParamRow* rows, int32_t transmission,
                                                           int32_t sexEffect) {
    std::array<FixedColumnSlot, kSlots30> s{};
    for (int r = 0; r < 49; ++r) {
        const ParamRow& row = rows[r];
        // Rows outside the model are skipped; a row whose table slot lies outside 0-29 is ignored
        // too.
        if (row.position < 0) continue;
        const int32_t slot = kSlotTable[static_cast<size_t>(r)];
        if (slot < 0 || slot >= kSlots30) continue;
        FixedColumnSlot& t = s[static_cast<size_t>(slot)];
        t.value = static_cast<float>(row.value);
        t.step = static_cast<float>(row.step);
        t.min = static_cast<float>(row.lower);
        t.max = static_cast<float>(row.upper);
        t.estimated = row.estimate;
        // A link to a row within kSegregationRows becomes that row's slot; any other link is kept
        // as it is.
        t.link = row.link >= 0 && row.link < kSegregationRows ? kSlotTable[static_cast<size_t>(row.link)] : row.link;
        t.mark = t.estimated == 0 ? '*' : ' ';
    }
    for (auto& t : s)
        if (t.link == -3) t.link = -1;
    // With transmission 0, TAU1-TAU3 (slots 27-29) are fixed with link -3. With transmission -1,
    // TAU1 and TAU3 follow TAU2, and TAU2 follows nothing.
    if (transmission == 0) {
        for (int k = 27; k <= 29; ++k) {
            s[k].mark = '*';
            s[k].link = -3;
        }
    } else if (transmission == -1) {
        s[27].link = 28;
        s[29].link = 28;
        s[28].link = -1;
    }
    // Without a sex effect, each female slot follows its male slot: GAF1-3 follow GAM1-3, A1F-A3F
    // follow A1M-A3M, and B1F-B3F follow B1M-B3M.
    if (sexEffect == 0) {
        for (int k = 0; k < 3; ++k) {
            s[5 + k].link = 2 + k;
            s[18 + k].link = 15 + k;
            s[24 + k].link = 21 + k;
        }
    }
    // Estimated slots are written with link 0. A fixed slot's nonnegative link becomes 1-based
    // like the labels: slot 5 linked to slot 2 writes 3, the number of GAM1. Negative links stay
    // as they are.
    for (auto& t : s) {
        if (t.mark != '*')
            t.link = 0;
        else if (t.link >= 0)
            t.link += 1;
    }
    return s;
}

std::string FormatParameterFile(const std::array<FixedColumnSlot, kSlots30>& slots) {
    static const char* const kLabels[kSlots30] = {
        " 1 P1(P)", " 2 P2   ", " 3 GAM1 ", " 4 GAM2 ", " 5 GAM3 ", " 6 GAF1 ", " 7 GAF2 ", " 8 GAF3 ",
        " 9 VAR1 ", "10 VAR2 ", "11 VAR3 ", "12 ASS  ", "13 SPO  ", "14 POF  ", "15 SIB  ", "16  A1M ",
        "17  A2M ", "18  A3M ", "19  A1F ", "20  A2F ", "21  A3F ", "22  B1M ", "23  B2M ", "24  B3M ",
        "25  B1F ", "26  B2F ", "27  B3F ", "28 TAU1 ", "29 TAU2 ", "30 TAU3 "};
    std::string out;
    const std::string rule(72, '-');
    for (const char* l :
         {"com.DAT", " GENERAL CONTROL:",
          " DEFO PDSL STND LGTR IASC PRGN IPRN ISTR GASM GASF     EPS    PAR   RED      ",
          "    1    0    0    0    0    0    1    1    4    4  .1E-25  .1E-07   .50", " EXCLUDED:   1",
          "   0              ", " MODEL:"})
        out += Line(l);
    out += Line(rule);
    out += Line("No  PAR *Ni      PAR.VALUE     PAR.STEP           MIN            MAX");
    out += Line(rule);
    for (int k = 0; k < kSlots30; ++k) {
        const auto& t = slots[static_cast<size_t>(k)];
        // Each line is the label, the mark, the link in two columns, then value, step, min and max
        // as 15-character numbers.
        std::string l = kLabels[k];
        l += t.mark;
        l += Printf("%2i", t.link);
        for (double v : {t.value, t.step, t.min, t.max}) l += FormatFixedNumber(v);
        out += Line(l);
    }
    return out;
}

std::string FixedColumnDefaultName(const std::string& title) {
    const size_t dot = title.find('.');
    // "sample.dat" gives "sample"; a title that starts with "." is kept whole.
    return dot != std::string::npos && dot > 0 ? title.substr(0, dot) : title;
}

std::string FixedColumnPath(const std::string& path, int filterIndex) {
    // Any "." anywhere in the path, even in a folder name, keeps the path as given.
    if (path.find('.') != std::string::npos) return path;
    return path + (filterIndex == 0 ? ".txt" : ".par");
}

std::string WriteFixedColumnFile(const std::string& path, const std::string& text) {
    // Through a temporary file and a rename: a write that fails leaves the old file whole,
    // and a read-only file or a FIFO at the name is refused with its name.
    const int err = WriteUserFile(path, text);
    if (err == 0) return std::string();
    // The cause, naming the file; a failure without a word of its own still names the file.
    const std::string message = FileSaveErrorMessage(err, path);
    // The generic save failure is replaced by a message of its own that names the file.
    return message != CDocument::kMsgFailedToSave ? message : "Cannot write the file " + path + ".";
}

}  // namespace orv
