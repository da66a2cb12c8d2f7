// The fixed-column layouts an outside segregation program reads: a data file of the
// pedigrees with the analysed trait and a control file with the 30 segregation parameters.
// Both are written with CR LF line ends; the program does not read them back.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "optim/records.h"

namespace orv {

// A number in 15 characters: three spaces, the sign ('-' or a space), ".", six digits of the
// seven-digit rounded mantissa (the seventh is dropped), "E" and the exponent + 1 as a sign
// and two digits. The value is taken in single precision.
std::string FormatFixedNumber(double value);

// One individual's line of the data file.
struct FixedColumnIndividual {
    int32_t pedigree = 0;  // number within the sample
    int32_t member = 0;    // number within the pedigree
    int32_t father = 0;
    int32_t mother = 0;
    int32_t proband = 0;
    int32_t sex = 0;
    float value = 0.0f;    // the analysed trait; missing at or above 99999999
};

class CVesku1Doc;
// The sample's individuals in list order, each with the n-th value of the work arrays'
// trait vector (missing past its end).
std::vector<FixedColumnIndividual> FixedColumnPeople(const CVesku1Doc& sample, const std::vector<float>& dat);

std::string FormatDataFile(const std::string& traitName, const std::vector<FixedColumnIndividual>& people);

// One parameter slot of the control file after the links are resolved.
struct FixedColumnSlot {
    double value = 0, step = 0, min = 0, max = 0;
    int32_t estimated = 0;
    int32_t link = -1;
    char mark = '*';
};

// Builds the 30 slots from rows 0-48 (a row is in the model when its position is 0 or
// above; a later row overwrites an earlier one of the same slot) and applies the
// transmission code (0 Mendelian, -1 Equal) and the sex effect (0 none) rules. The links
// returned are the final ones written in the file.
std::array<FixedColumnSlot, kSlots30> BuildFixedColumnSlots(const ParamRow* rows, int32_t transmission,
                                                           int32_t sexEffect);
std::string FormatParameterFile(const std::array<FixedColumnSlot, kSlots30>& slots);

// The default file name: the title cut before its first "." unless that "." leads.
std::string FixedColumnDefaultName(const std::string& title);
// The path with ".txt" (filter 0) or ".par" (otherwise) appended when it holds no ".".
std::string FixedColumnPath(const std::string& path, int filterIndex);
// Writes the text to the path through the one writer (WriteUserFile), replacing a file
// there whole. Returns "" or the message to show, naming the file and the cause.
std::string WriteFixedColumnFile(const std::string& path, const std::string& text);

}  // namespace orv
