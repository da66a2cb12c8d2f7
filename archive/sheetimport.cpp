#include "archive/sheetimport.h"

#include <expat.h>
#include <freexl.h>
#include <unzip.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "archive/workbook.h"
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

std::string NumberText(const std::string& v) {
    double d = 0.0;
    const char* b = v.data();
    const char* e = v.data() + v.size();
    while (b < e && *b == ' ') ++b;
    const auto r = std::from_chars(b, e, d);
    if (r.ec != std::errc() || r.ptr != e) return v;
    return ShortestNumberText(d);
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
        }
    }
    void End(const char*) override {}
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
    explicit CSheetParser(const std::vector<std::string>& shared) : m_shared(shared) {}
    std::vector<SheetCell> cells;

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
            const char* t = Attr(atts, "t");
            m_type = t != nullptr ? t : "n";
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
            } else {
                text = m_value.empty() ? std::string() : NumberText(m_value);
            }
            if (!text.empty()) cells.push_back({m_cellRow, m_cellColumn, std::move(text)});
        }
    }
    void Chars(const char* s, size_t n) override {
        if (m_target != nullptr && m_phonetic == 0) m_target->append(s, n);
    }

private:
    const std::vector<std::string>& m_shared;
    int32_t m_row = 0, m_nextColumn = 1, m_cellRow = 0, m_cellColumn = 0;
    bool m_inCell = false;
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

// ---------------------------------------------------------------------------------------

struct CWorkbookReader::Impl {
    std::vector<std::string> names;
    int32_t preferred = 0;
    // .xlsx
    unzFile zip = nullptr;
    std::vector<std::string> sheetParts;
    std::vector<std::string> shared;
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
        CSheetParser sheet(shared);
        if (!sheet.Parse(xml)) return false;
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

bool CWorkbookReader::SheetText(int32_t index, std::string& text) {
    text.clear();
    if (index < 0 || index >= static_cast<int32_t>(m->names.size())) return false;
    if (m->zip != nullptr) return m->XlsxSheet(index, text);
    if (m->xls != nullptr) return m->XlsSheet(index, text);
    return false;
}

// ---------------------------------------------------------------------------------------

bool WriteExchangeTextIn(const std::string& folder, const std::string& bytes, std::string& path) {
    if (folder.empty()) return false;
    for (int32_t k = 0; k < kExchangeNames; ++k) {
        const std::string candidate = folder + "ex" + (k == 0 ? std::string() : std::to_string(k)) + ".txt";
        FILE* f = std::fopen(candidate.c_str(), "wb");
        if (f == nullptr) continue;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        const bool closed = std::fclose(f) == 0;
        if (written && closed) {
            path = candidate;
            return true;
        }
    }
    return false;
}

bool WriteExchangeText(const std::string& bytes, std::string& path) {
    return WriteExchangeTextIn(GetTempFolder(), bytes, path);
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
    std::string out;
    if (!WriteExchangeText(text, out)) {
        MessageBox(kMsgNoTemporaryTextFile, kProgramCaption, MB_OK);
        return std::string();
    }
    return out;
}

}  // namespace orv
