#include "archive/sheetimport.h"

#include <expat.h>
#include <freexl.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "archive/workbook.h"
#include "framework/core/atomicfile.h"
#include "framework/core/document.h"
#include "framework/core/msgbox.h"
#include "framework/core/regularfile.h"
#include "framework/core/tempdir.h"

namespace orv {

namespace {

// A part of an .xlsx larger than this is refused rather than read (a zip can promise far
// more than it holds).
constexpr size_t kMaxPartBytes = size_t(512) << 20;
// A sheet whose used block holds more fields than this is refused (a lone cell at the last
// row and column would otherwise ask for billions of fields).
constexpr uint64_t kMaxFields = 50'000'000;

struct SheetCell {
    int32_t row, column;
    std::string text;
};

// Joins the cells (any order) into the text of their used block.
bool CellsToText(std::vector<SheetCell>& cells, std::string& text) {
    text.clear();
    if (cells.empty()) return true;
    std::stable_sort(cells.begin(), cells.end(), [](const SheetCell& a, const SheetCell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    int32_t r1 = cells.front().row, r2 = cells.back().row, c1 = cells.front().column, c2 = c1;
    for (const SheetCell& c : cells) {
        c1 = std::min(c1, c.column);
        c2 = std::max(c2, c.column);
    }
    if (static_cast<uint64_t>(r2 - r1 + 1) * static_cast<uint64_t>(c2 - c1 + 1) > kMaxFields) return false;
    size_t k = 0;
    for (int32_t r = r1; r <= r2; ++r) {
        int32_t column = c1, written = c1 - 1;
        while (k < cells.size() && cells[k].row == r) {
            const SheetCell& c = cells[k++];
            if (c.column <= written) continue;  // a cell given twice: the first stands
            text.append(static_cast<size_t>(c.column - column), '\t');
            column = written = c.column;
            for (char ch : c.text) text += (ch == '\t' || ch == '\r' || ch == '\n') ? ' ' : ch;
        }
        text.append(static_cast<size_t>(c2 - column), '\t');
        text += "\r\n";
    }
    return true;
}

bool ReadNumber(const std::string& v, double& d) {
    const char* b = v.data();
    const char* e = v.data() + v.size();
    while (b < e && *b == ' ') ++b;
    const auto r = std::from_chars(b, e, d);
    return r.ec == std::errc() && r.ptr == e;
}

std::string NumberText(const std::string& v) {
    double d = 0.0;
    if (!ReadNumber(v, d)) return v;
    return ShortestNumberText(d);
}

// ---------------------------------------------------------------------------------------
// Dates and times. A workbook stores a date as the number of days since its epoch (the time
// of day as the fraction), and only the cell's number format says that the number is a
// date. Such a cell comes in as the date's text, as the .xls route writes it: "2023-03-12",
// "2023-03-12 18:30:00" or "18:30:00".

enum class DateKind { kNone, kDate, kDateTime, kTime, kElapsed };

// The kind of a custom number format, from its first section: y, d (and m without h or s)
// make a date, h and s a time; [h], [m] and [s] an elapsed time. Quoted texts, escaped
// characters, the fill and padding characters, bracketed colours, conditions and locales,
// and AM/PM are no part of it.
DateKind FormatCodeKind(const std::string& code) {
    bool date = false, time = false, month = false, elapsed = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
        if (c == ';') break;
        if (c == '"') {
            const size_t end = code.find('"', i + 1);
            if (end == std::string::npos) break;
            i = end;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            const size_t end = code.find(']', i + 1);
            if (end == std::string::npos) break;
            std::string inner = code.substr(i + 1, end - i - 1);
            for (char& x : inner) x = static_cast<char>(std::tolower(static_cast<unsigned char>(x)));
            if (!inner.empty() && inner.find_first_not_of(inner[0]) == std::string::npos &&
                (inner[0] == 'h' || inner[0] == 'm' || inner[0] == 's'))
                elapsed = true;
            i = end;
        } else if (code.compare(i, 5, "AM/PM") == 0 || code.compare(i, 5, "am/pm") == 0) {
            i += 4;
        } else if (code.compare(i, 3, "A/P") == 0 || code.compare(i, 3, "a/p") == 0) {
            i += 2;
        } else if (c == 'y' || c == 'd') {
            date = true;
        } else if (c == 'h' || c == 's') {
            time = true;
        } else if (c == 'm') {
            month = true;
        }
    }
    if (elapsed) return DateKind::kElapsed;
    date = date || (month && !time);
    if (date && time) return DateKind::kDateTime;
    if (date) return DateKind::kDate;
    if (time) return DateKind::kTime;
    return DateKind::kNone;
}

// The kind of number format id, a built-in one unless the workbook defines it.
DateKind FormatKind(int32_t id, const std::map<int32_t, std::string>& custom) {
    const auto it = custom.find(id);
    if (it != custom.end()) return FormatCodeKind(it->second);
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return DateKind::kDate;
    if (id == 22) return DateKind::kDateTime;
    if ((id >= 18 && id <= 21) || id == 32 || id == 33 || id == 45 || id == 47) return DateKind::kTime;
    if (id == 46) return DateKind::kElapsed;
    return DateKind::kNone;
}

// Year, month and day of a count of days since 1970-01-01 (proleptic Gregorian calendar).
void CivilFromDays(int64_t z, int64_t& y, int32_t& m, int32_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

// The text of a date cell's number, or empty when the number is no day the workbook's
// calendar shows (before its first day, after 9999-12-31). The 1900 calendar counts the day
// 1900-02-29 that never was (day 60), as the spreadsheet programs do, so every later day
// falls on its own date.
std::string DateText(double serial, DateKind kind, bool date1904) {
    if (!std::isfinite(serial) || serial < 0.0 || serial >= 2958466.0) return std::string();
    int64_t days = static_cast<int64_t>(std::floor(serial));
    int64_t seconds = std::llround((serial - static_cast<double>(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    char buf[64];
    const int hh = static_cast<int>(seconds / 3600), mm = static_cast<int>(seconds / 60 % 60),
              ss = static_cast<int>(seconds % 60);
    if (kind == DateKind::kTime) {
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hh, mm, ss);
        return buf;
    }
    if (kind == DateKind::kElapsed) {
        std::snprintf(buf, sizeof buf, "%02lld:%02d:%02d", static_cast<long long>(days * 24 + hh), mm, ss);
        return buf;
    }
    int64_t y = 0;
    int32_t m = 0, d = 0;
    if (date1904) {
        CivilFromDays(days - 24107, y, m, d);  // day 0 is 1904-01-01
    } else if (days < 1) {
        return std::string();
    } else if (days == 60) {
        y = 1900, m = 2, d = 29;
    } else {
        CivilFromDays(days - (days < 60 ? 25568 : 25569), y, m, d);  // day 1 is 1900-01-01
    }
    if (y > 9999) return std::string();
    if (kind == DateKind::kDate)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", static_cast<int>(y), m, d);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(y), m, d, hh, mm, ss);
    return buf;
}

// ---------------------------------------------------------------------------------------
// XML through expat: element names without their namespace prefix.

const char* Local(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon != nullptr ? colon + 1 : name;
}

const char* Attr(const char** atts, const char* wanted) {
    for (int i = 0; atts[i] != nullptr; i += 2)
        if (std::strcmp(Local(atts[i]), wanted) == 0) return atts[i + 1];
    return nullptr;
}

// Attribute with its full name (for "r:id", whatever the prefix, match the local name
// among attributes that carry one).
const char* PrefixedAttr(const char** atts, const char* local) {
    for (int i = 0; atts[i] != nullptr; i += 2)
        if (std::strchr(atts[i], ':') != nullptr && std::strcmp(Local(atts[i]), local) == 0) return atts[i + 1];
    return nullptr;
}

class CXmlParser {
public:
    virtual ~CXmlParser() = default;
    bool Parse(const std::string& xml) {
        XML_Parser p = XML_ParserCreate(nullptr);
        if (p == nullptr) return false;
        XML_SetUserData(p, this);
        XML_SetElementHandler(
            p, [](void* self, const char* name, const char** atts) { static_cast<CXmlParser*>(self)->Start(Local(name), atts); },
            [](void* self, const char* name) { static_cast<CXmlParser*>(self)->End(Local(name)); });
        XML_SetCharacterDataHandler(p, [](void* self, const char* s, int len) {
            static_cast<CXmlParser*>(self)->Chars(s, static_cast<size_t>(len));
        });
        const bool ok = XML_Parse(p, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK && m_ok;
        XML_ParserFree(p);
        return ok;
    }

protected:
    virtual void Start(const char* name, const char** atts) = 0;
    virtual void End(const char* name) = 0;
    virtual void Chars(const char*, size_t) {}
    bool m_ok = true;
};

struct Relationship {
    std::string id, target;
};

class CRelsParser : public CXmlParser {
public:
    std::vector<Relationship> rels;

protected:
    void Start(const char* name, const char** atts) override {
        if (std::strcmp(name, "Relationship") != 0) return;
        const char* id = Attr(atts, "Id");
        const char* target = Attr(atts, "Target");
        if (id != nullptr && target != nullptr) rels.push_back({id, target});
    }
    void End(const char*) override {}
};

class CWorkbookParser : public CXmlParser {
public:
    struct Sheet {
        std::string name, rid;
    };
    std::vector<Sheet> sheets;
    int32_t activeTab = 0;

protected:
    void Start(const char* name, const char** atts) override {
        if (std::strcmp(name, "sheet") == 0) {
            const char* n = Attr(atts, "name");
            const char* rid = PrefixedAttr(atts, "id");
            sheets.push_back({n != nullptr ? n : "", rid != nullptr ? rid : ""});
        } else if (std::strcmp(name, "workbookView") == 0) {
            if (const char* a = Attr(atts, "activeTab")) activeTab = static_cast<int32_t>(std::strtol(a, nullptr, 10));
        } else if (std::strcmp(name, "workbookPr") == 0) {
            if (const char* a = Attr(atts, "date1904")) date1904 = std::strcmp(a, "1") == 0 || std::strcmp(a, "true") == 0;
        }
    }
    void End(const char*) override {}

public:
    bool date1904 = false;
};

// The number formats of the cell formats: custom format codes by id, and the format id of
// each cell format (the index a cell's "s" names).
class CStylesParser : public CXmlParser {
public:
    std::map<int32_t, std::string> custom;
    std::vector<int32_t> cellFormats;

protected:
    void Start(const char* name, const char** atts) override {
        if (std::strcmp(name, "numFmt") == 0) {
            const char* id = Attr(atts, "numFmtId");
            const char* code = Attr(atts, "formatCode");
            if (id != nullptr && code != nullptr) custom[static_cast<int32_t>(std::strtol(id, nullptr, 10))] = code;
        } else if (std::strcmp(name, "cellXfs") == 0) {
            m_inCellXfs = true;
        } else if (m_inCellXfs && std::strcmp(name, "xf") == 0) {
            const char* id = Attr(atts, "numFmtId");
            cellFormats.push_back(id != nullptr ? static_cast<int32_t>(std::strtol(id, nullptr, 10)) : 0);
        }
    }
    void End(const char* name) override {
        if (std::strcmp(name, "cellXfs") == 0) m_inCellXfs = false;
    }

private:
    bool m_inCellXfs = false;
};

class CSharedStringsParser : public CXmlParser {
public:
    std::vector<std::string> strings;

protected:
    void Start(const char* name, const char**) override {
        if (std::strcmp(name, "si") == 0) {
            m_in = true;
            m_current.clear();
        } else if (std::strcmp(name, "rPh") == 0) {
            ++m_phonetic;  // the reading aid of East Asian texts is no part of the text
        } else if (std::strcmp(name, "t") == 0) {
            m_text = true;
        }
    }
    void End(const char* name) override {
        if (std::strcmp(name, "si") == 0) {
            strings.push_back(m_current);
            m_in = false;
        } else if (std::strcmp(name, "rPh") == 0) {
            --m_phonetic;
        } else if (std::strcmp(name, "t") == 0) {
            m_text = false;
        }
    }
    void Chars(const char* s, size_t n) override {
        if (m_in && m_text && m_phonetic == 0) m_current.append(s, n);
    }

private:
    bool m_in = false, m_text = false;
    int m_phonetic = 0;
    std::string m_current;
};

class CSheetParser : public CXmlParser {
public:
    // The shared strings, the date kind of each cell format, and the workbook's calendar.
    CSheetParser(const std::vector<std::string>& shared, const std::vector<DateKind>& dateKinds, bool date1904)
        : m_shared(shared), m_dateKinds(dateKinds), m_date1904(date1904) {}
    std::vector<SheetCell> cells;
    // The cells that hold a formula whose value was not saved with the workbook.
    std::vector<std::string> uncomputed;

protected:
    void Start(const char* name, const char** atts) override {
        if (std::strcmp(name, "row") == 0) {
            const char* r = Attr(atts, "r");
            m_row = r != nullptr ? static_cast<int32_t>(std::strtol(r, nullptr, 10)) : m_row + 1;
            m_nextColumn = 1;
        } else if (std::strcmp(name, "c") == 0) {
            m_inCell = true;
            m_value.clear();
            m_inline.clear();
            m_formula = m_hasValue = false;
            const char* t = Attr(atts, "t");
            m_type = t != nullptr ? t : "n";
            const char* style = Attr(atts, "s");
            m_style = style != nullptr ? static_cast<int32_t>(std::strtol(style, nullptr, 10)) : 0;
            const char* r = Attr(atts, "r");
            int32_t row = 0, column = 0;
            if (r != nullptr && ParseCellName(r, row, column)) {
                m_cellRow = row;
                m_cellColumn = column;
            } else {
                m_cellRow = std::max(m_row, 1);
                m_cellColumn = m_nextColumn;
            }
        } else if (m_inCell && std::strcmp(name, "v") == 0) {
            m_target = &m_value;
            m_hasValue = true;
        } else if (m_inCell && std::strcmp(name, "f") == 0) {
            m_formula = true;
        } else if (m_inCell && std::strcmp(name, "rPh") == 0) {
            ++m_phonetic;
        } else if (m_inCell && std::strcmp(name, "t") == 0) {
            m_target = &m_inline;
        }
    }
    void End(const char* name) override {
        if (std::strcmp(name, "v") == 0 || std::strcmp(name, "t") == 0) {
            m_target = nullptr;
        } else if (std::strcmp(name, "rPh") == 0) {
            --m_phonetic;
        } else if (std::strcmp(name, "c") == 0) {
            m_inCell = false;
            m_nextColumn = m_cellColumn + 1;
            std::string text;
            if (m_type == "s") {
                char* end = nullptr;
                const long i = std::strtol(m_value.c_str(), &end, 10);
                if (m_value.empty() || *end != '\0' || i < 0 || static_cast<size_t>(i) >= m_shared.size()) {
                    m_ok = false;
                    return;
                }
                text = m_shared[static_cast<size_t>(i)];
            } else if (m_type == "inlineStr") {
                text = m_inline;
            } else if (m_type == "b") {
                text = m_value == "1" ? "TRUE" : m_value.empty() ? "" : "FALSE";
            } else if (m_type == "str" || m_type == "e") {
                text = m_value;
            } else if (!m_value.empty()) {
                text = NumberText(m_value);
                const DateKind kind = m_style >= 0 && static_cast<size_t>(m_style) < m_dateKinds.size()
                                          ? m_dateKinds[static_cast<size_t>(m_style)]
                                          : DateKind::kNone;
                double d = 0.0;
                if (kind != DateKind::kNone && ReadNumber(m_value, d)) {
                    const std::string date = DateText(d, kind, m_date1904);
                    if (!date.empty()) text = date;
                }
            }
            // A formula saved without its value (a program that writes formulas and leaves
            // their computing to the spreadsheet program): the cell comes in empty, and is
            // named. An empty text is a value a formula can have.
            if (m_formula && m_value.empty() && !(m_hasValue && m_type == "str"))
                uncomputed.push_back(CellName(m_cellRow, m_cellColumn));
            if (!text.empty()) cells.push_back({m_cellRow, m_cellColumn, std::move(text)});
        }
    }
    void Chars(const char* s, size_t n) override {
        if (m_target != nullptr && m_phonetic == 0) m_target->append(s, n);
    }

private:
    const std::vector<std::string>& m_shared;
    const std::vector<DateKind>& m_dateKinds;
    bool m_date1904;
    int32_t m_row = 0, m_nextColumn = 1, m_cellRow = 0, m_cellColumn = 0, m_style = 0;
    bool m_inCell = false, m_formula = false, m_hasValue = false;
    int m_phonetic = 0;
    std::string m_type, m_value, m_inline;
    std::string* m_target = nullptr;
};

// Resolves a relationship target against the folder of the part that names it.
std::string ResolvePart(const std::string& folder, const std::string& target) {
    std::string path = target.empty() || target[0] != '/' ? folder + target : target.substr(1);
    // "a/b/../c" -> "a/c"
    std::vector<std::string> parts;
    size_t b = 0;
    while (b <= path.size()) {
        size_t e = path.find('/', b);
        if (e == std::string::npos) e = path.size();
        const std::string part = path.substr(b, e - b);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        b = e + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

}  // namespace

std::string CannotReadWorkbookText(const std::string& path) { return "Cannot read the workbook " + path + " !"; }

std::string FormulasWithoutValueText(const std::string& path, const std::string& sheet,
                                     const std::vector<std::string>& cells) {
    std::string list;
    const size_t listed = std::min(cells.size(), kListedFormulaCells);
    for (size_t i = 0; i < listed; ++i) list += (i == 0 ? "" : ", ") + cells[i];
    if (cells.size() > listed) list += " and " + std::to_string(cells.size() - listed) + " more";
    return "The sheet " + sheet + " of the workbook " + path + " holds " + std::to_string(cells.size()) +
           (cells.size() == 1 ? " formula whose value was" : " formulas whose values were") +
           " not saved with it, so " + (cells.size() == 1 ? "this cell comes" : "these cells come") +
           " in empty: " + list +
           ".\r\nOpening the workbook in a spreadsheet program and saving it there saves the values.\r\n"
           "Do you import the sheet with these cells empty?";
}

// ---------------------------------------------------------------------------------------

struct CWorkbookReader::Impl {
    std::vector<std::string> names;
    int32_t preferred = 0;
    // .xlsx
    unzFile zip = nullptr;
    std::vector<std::string> sheetParts;
    std::vector<std::string> shared;
    std::vector<DateKind> dateKinds;  // of each cell format
    bool date1904 = false;
    std::vector<std::string> uncomputed;  // of the sheet read last
    // .xls
    const void* xls = nullptr;

    ~Impl() {
        if (zip != nullptr) unzClose(zip);
        if (xls != nullptr) freexl_close(xls);
    }

    bool ReadPart(const std::string& name, std::string& out) {
        out.clear();
        if (unzLocateFile(zip, name.c_str(), 1) != UNZ_OK) return false;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
        if (info.uncompressed_size > kMaxPartBytes) return false;
        if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
        out.reserve(static_cast<size_t>(info.uncompressed_size));
        char buf[65536];
        int n = 0;
        bool ok = true;
        while ((n = unzReadCurrentFile(zip, buf, sizeof buf)) > 0) {
            out.append(buf, static_cast<size_t>(n));
            if (out.size() > kMaxPartBytes) {
                ok = false;
                break;
            }
        }
        if (n < 0) ok = false;
        if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;  // a CRC error among others
        return ok;
    }

    bool OpenXlsx(const std::string& path) {
        zip = unzOpen64(path.c_str());
        if (zip == nullptr) return false;
        // The workbook part: named by the package's relationships, else the usual place.
        std::string book = "xl/workbook.xml";
        std::string xml;
        if (ReadPart("_rels/.rels", xml)) {
            CRelsParser rels;
            if (rels.Parse(xml))
                for (const Relationship& r : rels.rels)
                    if (r.target.find("workbook") != std::string::npos) book = ResolvePart("", r.target);
        }
        if (!ReadPart(book, xml)) return false;
        CWorkbookParser wb;
        if (!wb.Parse(xml) || wb.sheets.empty()) return false;
        const size_t slash = book.find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string() : book.substr(0, slash + 1);
        const std::string relsName = folder + "_rels/" + book.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
        CRelsParser rels;
        if (!ReadPart(relsName, xml) || !rels.Parse(xml)) return false;
        for (const auto& s : wb.sheets) {
            std::string part;
            for (const Relationship& r : rels.rels)
                if (r.id == s.rid) part = ResolvePart(folder, r.target);
            names.push_back(s.name);
            sheetParts.push_back(part);
        }
        preferred = wb.activeTab >= 0 && wb.activeTab < static_cast<int32_t>(names.size()) ? wb.activeTab : 0;
        date1904 = wb.date1904;
        // Cell formats: optional (without them no number is a date).
        for (const Relationship& r : rels.rels)
            if (r.target.find("styles") != std::string::npos) {
                if (!ReadPart(ResolvePart(folder, r.target), xml)) return false;
                CStylesParser styles;
                if (!styles.Parse(xml)) return false;
                for (int32_t id : styles.cellFormats) dateKinds.push_back(FormatKind(id, styles.custom));
            }
        // Shared strings: optional (a workbook of numbers or inline texts has none).
        for (const Relationship& r : rels.rels)
            if (r.target.find("sharedStrings") != std::string::npos) {
                if (!ReadPart(ResolvePart(folder, r.target), xml)) return false;
                CSharedStringsParser sst;
                if (!sst.Parse(xml)) return false;
                shared = std::move(sst.strings);
            }
        return true;
    }

    bool XlsxSheet(int32_t index, std::string& text) {
        const std::string& part = sheetParts[static_cast<size_t>(index)];
        std::string xml;
        if (part.empty() || !ReadPart(part, xml)) return false;
        CSheetParser sheet(shared, dateKinds, date1904);
        if (!sheet.Parse(xml)) return false;
        uncomputed = std::move(sheet.uncomputed);
        return CellsToText(sheet.cells, text);
    }

    bool OpenXls(const std::string& path) {
        if (freexl_open(path.c_str(), &xls) != FREEXL_OK) return false;
        unsigned int count = 0;
        if (freexl_get_info(xls, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0) return false;
        for (unsigned short i = 0; i < count; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(xls, i, &name) != FREEXL_OK) return false;
            names.push_back(name != nullptr ? name : "");
        }
        preferred = 0;
        return true;
    }

    bool XlsSheet(int32_t index, std::string& text) {
        if (freexl_select_active_worksheet(xls, static_cast<unsigned short>(index)) != FREEXL_OK) return false;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(xls, &rows, &columns) != FREEXL_OK) return false;
        std::vector<SheetCell> cells;
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v{};
                if (freexl_get_cell_value(xls, r, c, &v) != FREEXL_OK) return false;
                std::string t;
                switch (v.type) {
                    case FREEXL_CELL_INT: t = std::to_string(v.value.int_value); break;
                    case FREEXL_CELL_DOUBLE: t = ShortestNumberText(v.value.double_value); break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME:
                        if (v.value.text_value != nullptr) t = v.value.text_value;
                        break;
                    default: break;
                }
                if (!t.empty()) cells.push_back({static_cast<int32_t>(r + 1), static_cast<int32_t>(c + 1), std::move(t)});
            }
        return CellsToText(cells, text);
    }
};

CWorkbookReader::CWorkbookReader() : m(std::make_unique<Impl>()) {}
CWorkbookReader::~CWorkbookReader() = default;

bool CWorkbookReader::Open(const std::string& path) {
    m = std::make_unique<Impl>();
    char magic[4] = {0, 0, 0, 0};
    // Only a regular file is read: a named pipe would wait for a writer for ever.
    if (!IsRegularFile(path)) return false;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in || !in.read(magic, 4)) return false;
    }
    bool ok = false;
    if (std::memcmp(magic, "PK\x03\x04", 4) == 0) ok = m->OpenXlsx(path);
    else if (std::memcmp(magic, "\xD0\xCF\x11\xE0", 4) == 0) ok = m->OpenXls(path);
    if (!ok) m = std::make_unique<Impl>();
    return ok;
}

const std::vector<std::string>& CWorkbookReader::SheetNames() const { return m->names; }
int32_t CWorkbookReader::PreferredSheet() const { return m->preferred; }
bool CWorkbookReader::IsXls() const { return m->xls != nullptr; }

const std::vector<std::string>& CWorkbookReader::FormulasWithoutValue() const { return m->uncomputed; }

bool CWorkbookReader::SheetText(int32_t index, std::string& text) {
    text.clear();
    m->uncomputed.clear();
    if (index < 0 || index >= static_cast<int32_t>(m->names.size())) return false;
    if (m->zip != nullptr) return m->XlsxSheet(index, text);
    if (m->xls != nullptr) return m->XlsSheet(index, text);
    return false;
}

// ---------------------------------------------------------------------------------------

namespace {

// The name holds something this write may not replace, and another name may do: a folder, a
// FIFO, a socket or a device (refused before anything is opened at it, so nothing waits on a
// pipe), a chain of links without end, or a file its user made read-only.
bool NameTaken(int err, const std::string& name) {
    switch (err) {
        case EISDIR:
        case ENODEV:
        case ELOOP:
            return true;
        case EACCES:
            // Else the folder is what refuses, and refuses every name alike.
            return IsRegularFile(name) && WriteAccessDenied(name) == EACCES;
        default:
            return false;
    }
}

}  // namespace

std::string NoTemporaryTextFileText(int err, const std::string& path) {
    std::string cause = err == 0 || path.empty() ? std::string() : FileSaveErrorMessage(err, path);
    if (cause == CDocument::kMsgFailedToSave) {
        // The document's words name no file, and the command's own words here name none
        // either: the file and the system's description of the failure.
        const char* what = strerrordesc_np(err);
        std::string description = what != nullptr ? what : "error " + std::to_string(err);
        if (!description.empty())
            description[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(description[0])));
        cause = path + " cannot be saved: " + description + ".";
    } else if (!cause.empty() && cause.find(path) == std::string::npos) {
        // A cause that names the file by its name alone ("Disk full while accessing ex.txt.").
        const std::string title = FileTitle(path);
        if (const size_t at = cause.find(title); at != std::string::npos) cause.replace(at, title.size(), path);
    }
    return cause.empty() ? std::string(kMsgNoTemporaryTextFile) : std::string(kMsgNoTemporaryTextFile) + "\n" + cause;
}

bool WriteExchangeTextIn(const std::string& folder, const std::string& bytes, std::string& path,
                         std::string& message) {
    path.clear();
    message.clear();
    if (folder.empty()) {
        message = kMsgNoTemporaryTextFile;
        return false;
    }
    // Every name taken: the first one is what the user is told about, the one to free.
    int firstErr = 0;
    std::string firstName;
    for (int32_t k = 0; k < kExchangeNames; ++k) {
        const std::string candidate = folder + "ex" + (k == 0 ? std::string() : std::to_string(k)) + ".txt";
        const int err = WriteUserFile(candidate, bytes);
        if (err == 0) {
            path = candidate;
            return true;
        }
        if (!NameTaken(err, candidate)) {
            message = NoTemporaryTextFileText(err, candidate);
            return false;
        }
        if (firstErr == 0) {
            firstErr = err;
            firstName = candidate;
        }
    }
    message = NoTemporaryTextFileText(firstErr, firstName);
    return false;
}

bool WriteExchangeText(const std::string& bytes, std::string& path, std::string& message) {
    return WriteExchangeTextIn(GetTempFolder(), bytes, path, message);
}

std::string ImportWorkbookSheet(const std::string& path, const SheetChooser& choose) {
    CWorkbookReader reader;
    if (!reader.Open(path)) {
        MessageBox(CannotReadWorkbookText(path), kProgramCaption, MB_OK);
        return std::string();
    }
    int32_t selected = reader.PreferredSheet();
    const auto& names = reader.SheetNames();
    if (names.size() >= 2) {
        if (!choose || !choose(names, selected)) return std::string();
        if (selected < 0 || selected >= static_cast<int32_t>(names.size())) return std::string();
    } else {
        selected = 0;
    }
    std::string text;
    if (!reader.SheetText(selected, text)) {
        MessageBox(CannotReadWorkbookText(path), kProgramCaption, MB_OK);
        return std::string();
    }
    const std::vector<std::string>& uncomputed = reader.FormulasWithoutValue();
    if (!uncomputed.empty() &&
        MessageBox(FormulasWithoutValueText(path, names[static_cast<size_t>(selected)], uncomputed), kProgramCaption,
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return std::string();
    std::string out, message;
    if (!WriteExchangeText(text, out, message)) {
        MessageBox(message, kProgramCaption, MB_OK);
        return std::string();
    }
    return out;
}

}  // namespace orv
