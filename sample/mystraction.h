// Import-line parser: cuts one line of an imported text (or dBASE) file into fields and
// classifies their content. Every sample document embeds one; it holds the layout of
// the file being imported (tab-delimited or fixed-width, the width and the content kind
// of every column). CountFields (or ClassifyLine) on the file's sample line fixes the
// layout; the widths may then be corrected from outside; GetField and GetFieldKind then
// apply that layout to any line of the same file.
#pragma once
#include <cstdint>
#include <string>

namespace orv {

class MyStrAction {
public:
    // A line has at most this many fields; fields past it are ignored (see CountFields).
    static constexpr int kMaxFields = 200;

    // Field kinds, larger = more general.
    enum Kind : int32_t {
        kEmpty = 0,
        kInteger = 1,
        kReal = 2,
        kText = 3,
        kAllelePair = 4,  // text containing "/"
    };

    int32_t mode = 0;                  // 1 tab-delimited, 0 fixed-width
    int32_t widths[kMaxFields] = {};   // fixed-width: field widths; tab-delimited: -1 per field
    int32_t kinds[kMaxFields] = {};    // content kind of each field of the sample line
    // Fixed-width positions and widths count characters as the user sees them: the code
    // points of a UTF-8 file (true), else its bytes (single-byte text and dBASE records,
    // whose field lengths are bytes). Set once per file, before CountFields.
    bool utf8 = false;

    // Number of fields of the line (at most kMaxFields); sets mode from this line and
    // records the widths (fixed-width) or -1 for each field (tab-delimited). Widths past
    // the last field are cleared. A line with more than kMaxFields fields keeps its first
    // kMaxFields; HasExcessFields() then tells the caller.
    int CountFields(const std::string& line);

    // Field i (0-based) of the line under the stored layout; empty past the last field.
    std::string GetField(const std::string& line, int i) const;

    // Kind (0..4) of field i of the line.
    int GetFieldKind(const std::string& line, int i) const;

    // CountFields on the line, then kinds[i] = GetFieldKind for every field; returns the
    // number of fields.
    int ClassifyLine(const std::string& line);

    // Whether the line last given to CountFields had more than kMaxFields fields.
    bool HasExcessFields() const { return m_bExcessFields; }

private:
    static int ClassifyText(const std::string& field);

    bool m_bExcessFields = false;
};

}  // namespace orv
