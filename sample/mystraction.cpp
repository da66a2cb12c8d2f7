/*
 * Splits an import line into fields, either at tabs or by fixed widths taken from a sample line,
 * and sorts each field's content into empty, integer, real, text or allele pair. CountFields picks
 * the mode from the sample line and fills widths. GetField then reuses mode and widths, which
 * outside code may adjust in between, to cut any later line. ClassifyLine runs both and stores one
 * kind per field in kinds.
 */
#include "sample/mystraction.h"

#include <algorithm>

#include "framework/core/text.h"
#include "sample/import_fields.h"

namespace orv {
namespace {

inline bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

int MyStrAction::CountFields(const std::string& line) {
    int count = 0;
    std::fill(std::begin(widths), std::end(widths), 0);
    if (line.find('\t') != std::string::npos) {
        mode = 1;
        // There is one field more than there are tabs: "a\tb\t" counts 3, and the last of them is
        // empty.
        count = static_cast<int>(std::count(line.begin(), line.end(), '\t')) + 1;
        m_bExcessFields = count > kMaxFields;
        count = std::min(count, kMaxFields);
        std::fill(widths, widths + count, -1);
        return count;
    }

    // Fixed-width: a field ends where a space follows content of the field; the space
    // starts the next field, so columns are right-aligned with their leading spaces.
    mode = 0;
    const size_t len = line.size();
    size_t lead = 0;
    while (lead < len && line[lead] == ' ') ++lead;
    int32_t fieldLen = 0;
    int nonSpace = 0;
    long long total = 0;  // fields found, counted past the limit too
    auto record = [&](int32_t w) {
        if (total < kMaxFields) widths[total] = w;
        ++total;
    };
    // The loop runs one position past the end, which counts as content, so the last field always
    // gets recorded.
    for (size_t pos = lead; pos <= len; ++pos) {
        // The bytes that continue a UTF-8 character take no position of their own.
        if (utf8 && pos < len && (static_cast<uint8_t>(line[pos]) & 0xC0) == 0x80) continue;
        const bool space = pos < len && line[pos] == ' ';  // the end counts as content
        if (space && nonSpace > 0) {
            record(fieldLen);
            fieldLen = 0;
            nonSpace = 0;
        }
        ++fieldLen;
        if (!space) ++nonSpace;
    }
    record(fieldLen);
    // Leading spaces belong to the first field. For "  12  345", lead is 2, the loop records 2 and
    // then 6 (the end position included), and this line makes the widths 4 and 6.
    widths[0] += static_cast<int32_t>(lead);
    m_bExcessFields = total > kMaxFields;
    return static_cast<int>(std::min<long long>(total, kMaxFields));
}

std::string MyStrAction::GetField(const std::string& line, int i) const {
    if (i < 0 || i >= kMaxFields) return std::string();
    if (mode != 1) {
        long long start = 0;
        // A field starts at the sum of the widths before it, counted in characters (code points
        // when utf8). AdvanceCharacters turns both counts into byte offsets.
        for (int k = 0; k < i; ++k) start += widths[k];
        const long long width = widths[i];
        if (start < 0 || width <= 0 || start >= static_cast<long long>(line.size())) return std::string();
        const size_t from = AdvanceCharacters(line, 0, static_cast<size_t>(start), utf8);
        const size_t to = AdvanceCharacters(line, from, static_cast<size_t>(width), utf8);
        return line.substr(from, to - from);
    }
    // Field 0 is everything up to the first tab, untrimmed.
    if (i == 0) return line.substr(0, line.find('\t'));
    size_t tab = std::string::npos;
    size_t from = 0;
    for (int k = 0; k < i; ++k) {
        tab = line.find('\t', from);
        if (tab == std::string::npos) return std::string();
        from = tab + 1;
    }
    const size_t next = line.find('\t', from);
    if (next == std::string::npos) return line.substr(from);  // the last field, as it stands
    return TrimImportField(std::string_view(line).substr(from, next - from));
}

int MyStrAction::ClassifyText(const std::string& field) {
    const std::string text = TrimImportField(field);
    int k = kEmpty;
    int n = 0;
    for (char ch : text) {
        // Once "/" has been seen the kind is final.
        if (k == kAllelePair) break;
        if (ch == ' ') {
            // A space between characters turns a number into text: "12 34" is kText.
            if (n > 0 && k < kText) k = kText;
            continue;
        }
        ++n;
        if (n == 1) {
            // The first character decides the start: "-3" is kInteger, ".5" is kReal, "x" is
            // kText.
            if (ch == '+' || ch == '-' || IsDigit(ch))
                k = kInteger;
            else if (ch == '.')
                k = kReal;
            else
                k = kText;
        } else if (k < kText) {
            if (IsDigit(ch)) {
            } else if (ch == '.' || ch == 'E' || ch == 'e' || ch == '+' || ch == '-') {
                // A point, exponent letter or sign after the first character makes a number real:
                // "1e5" and "3-4" are both kReal.
                k = kReal;
            } else if (ch == '/') {
                k = kAllelePair;
            } else {
                k = kText;
            }
        } else if (ch == '/') {
            // "/" makes any field an allele pair, whether it follows digits ("1/2") or text
            // ("A/B").
            k = kAllelePair;
        }
    }
    return k;
}

int MyStrAction::GetFieldKind(const std::string& line, int i) const {
    return ClassifyText(GetField(line, i));
}

int MyStrAction::ClassifyLine(const std::string& line) {
    const int count = CountFields(line);
    // Clearing all of kinds first leaves entries past this line's count at kEmpty, not at values
    // from an earlier line.
    std::fill(std::begin(kinds), std::end(kinds), 0);
    for (int i = 0; i < count; ++i) kinds[i] = GetFieldKind(line, i);
    return count;
}

}  // namespace orv
