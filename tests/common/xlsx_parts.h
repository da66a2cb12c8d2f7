// Reads a written .xlsx the way a spreadsheet program would, without the program's own
// reader: the zip's parts through minizip, then the XML by hand (cells by their reference,
// their style's font, fill, border and alignment, shared strings, merges, widths).
#pragma once
#include <unzip.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace orv_test {

// Reads every entry of a zip into memory once, keyed by its name, and answers later questions by
// plain string search over those texts. Sheet, Styles and SharedString pick a part; Cell, Nth and
// Attr cut one element or attribute out of it; Text, Xf, Font, Fill, Border and Bold chain these.
// A cell's font, for example, goes from the cell's s attribute to the n-th xf of cellXfs, to that
// xf's fontId, to the n-th font of fonts. Nothing is parsed as a tree: an element runs from its
// opening tag to the first "/>" or closing tag of its name, and a missing piece comes back as an
// empty string.
class XlsxParts {
public:
    explicit XlsxParts(const std::string& path) {
        unzFile z = unzOpen64(path.c_str());
        if (z == nullptr) return;
        // ok holds once the zip opened. It turns false again when any entry's header, opening,
        // reading or closing fails. A failing header or opening stops the walk, and the entries
        // read so far are kept.
        ok = true;
        for (int r = unzGoToFirstFile(z); r == UNZ_OK; r = unzGoToNextFile(z)) {
            char name[512];
            unz_file_info64 info{};
            if (unzGetCurrentFileInfo64(z, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
                ok = false;
                break;
            }
            std::string data;
            if (unzOpenCurrentFile(z) != UNZ_OK) {
                ok = false;
                break;
            }
            char buf[65536];
            int n = 0;
            while ((n = unzReadCurrentFile(z, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
            // A read error (n below 0) still stores what was read before it, with ok false.
            if (n < 0 || unzCloseCurrentFile(z) != UNZ_OK) ok = false;
            parts[name] = data;
        }
        unzClose(z);
    }

    bool ok = false;
    std::map<std::string, std::string> parts;

    std::string Part(const std::string& name) const {
        auto it = parts.find(name);
        return it == parts.end() ? std::string() : it->second;
    }
    // n goes into the part name as it stands (sheet1.xml for 1); it is not looked up through the
    // workbook.
    std::string Sheet(int n) const { return Part("xl/worksheets/sheet" + std::to_string(n) + ".xml"); }
    std::string Styles() const { return Part("xl/styles.xml"); }

    // The sheet names in workbook order.
    std::vector<std::string> SheetNames() const {
        std::vector<std::string> names;
        const std::string wb = Part("xl/workbook.xml");
        // Only a <sheet> element whose first attribute is name is matched.
        const std::regex re("<sheet name=\"([^\"]*)\"");
        for (auto it = std::sregex_iterator(wb.begin(), wb.end(), re); it != std::sregex_iterator(); ++it)
            names.push_back(Unescape((*it)[1]));
        return names;
    }

    // The <c> element of a cell ("" when the sheet has none).
    static std::string Cell(const std::string& sheet, const std::string& ref) {
        // The closing quote in the pattern keeps A1 from matching A10.
        const std::string open = "<c r=\"" + ref + "\"";
        const size_t b = sheet.find(open);
        if (b == std::string::npos) return std::string();
        const size_t selfClose = sheet.find("/>", b);
        const size_t close = sheet.find("</c>", b);
        const size_t tagEnd = sheet.find('>', b);
        // The first ">" after the start belongs to "/>" only for an empty cell such as <c r="A1"
        // s="2"/>; otherwise the element runs to its </c>.
        if (selfClose != std::string::npos && selfClose + 1 == tagEnd) return sheet.substr(b, selfClose + 2 - b);
        return sheet.substr(b, close + 4 - b);
    }
    static std::string Attr(const std::string& element, const std::string& name) {
        const std::regex re("\\b" + name + "=\"([^\"]*)\"");
        std::smatch m;
        // Only the opening tag is searched, so an attribute of the same name on a child element is
        // never returned. \b keeps the name from matching the tail of a longer attribute name.
        const std::string head = element.substr(0, element.find('>'));
        return std::regex_search(head, m, re) ? std::string(m[1]) : std::string();
    }
    // The n-th (0-based) element named tag inside the first element named list.
    static std::string Nth(const std::string& xml, const std::string& list, const std::string& tag, int n) {
        const size_t b = xml.find("<" + list);
        const size_t e = xml.find("</" + list + ">", b);
        if (b == std::string::npos || e == std::string::npos) return std::string();
        // inside starts at the list's own opening tag, so for list fonts and tag font the first
        // hit is "<fonts" itself.
        const std::string inside = xml.substr(b, e - b);
        size_t at = 0;
        for (int i = 0; i <= n; ++i) {
            // Each round searches from one past the previous hit, so n=2 lands on the third
            // element.
            at = inside.find("<" + tag, i == 0 ? 0 : at + 1);
            // A letter right after "<"+tag means a longer name: in "<fonts count=...>" the
            // character after "<font" is "s", so the search moves on to the first real <font.
            while (at != std::string::npos && inside.size() > at + tag.size() + 1 &&
                   std::isalpha(static_cast<unsigned char>(inside[at + tag.size() + 1])))
                at = inside.find("<" + tag, at + 1);  // <font> is not <fonts>
            if (at == std::string::npos) return std::string();
        }
        const size_t selfClose = inside.find("/>", at);
        const size_t tagEnd = inside.find('>', at);
        if (selfClose != std::string::npos && selfClose + 1 == tagEnd) return inside.substr(at, selfClose + 2 - at);
        const size_t close = inside.find("</" + tag + ">", at);
        return inside.substr(at, close + tag.size() + 3 - at);
    }

    // A cell's shown text: its shared string (runs joined) or inline value.
    std::string Text(int sheet, const std::string& ref) const {
        const std::string c = Cell(Sheet(sheet), ref);
        if (c.empty()) return std::string();
        // A t of "s" marks a shared string: the <v> holds a 0-based index into sst, so <v>3</v>
        // gives the fourth <si>.
        if (Attr(c, "t") == "s") return StringText(SharedString(std::atoi(Value(c).c_str())));
        return Value(c);
    }
    static std::string Value(const std::string& cell) {
        const size_t b = cell.find("<v>");
        if (b == std::string::npos) return std::string();
        return cell.substr(b + 3, cell.find("</v>") - b - 3);
    }
    std::string SharedString(int i) const { return Nth(Part("xl/sharedStrings.xml"), "sst", "si", i); }
    // The text of an <si>: its <t> pieces joined.
    static std::string StringText(const std::string& si) {
        std::string out;
        const std::regex re("<t[^>]*>([^<]*)</t>");
        for (auto it = std::sregex_iterator(si.begin(), si.end(), re); it != std::sregex_iterator(); ++it)
            out += Unescape((*it)[1]);
        return out;
    }
    // The cell's style pieces.
    std::string Xf(int sheet, const std::string& ref) const {
        const std::string c = Cell(Sheet(sheet), ref);
        const std::string s = Attr(c, "s");
        // A cell without s uses xf 0, which is also what atoi of an empty text would give.
        return Nth(Styles(), "cellXfs", "xf", s.empty() ? 0 : std::atoi(s.c_str()));
    }
    std::string Font(int sheet, const std::string& ref) const {
        return Nth(Styles(), "fonts", "font", std::atoi(Attr(Xf(sheet, ref), "fontId").c_str()));
    }
    std::string Fill(int sheet, const std::string& ref) const {
        return Nth(Styles(), "fills", "fill", std::atoi(Attr(Xf(sheet, ref), "fillId").c_str()));
    }
    std::string Border(int sheet, const std::string& ref) const {
        return Nth(Styles(), "borders", "border", std::atoi(Attr(Xf(sheet, ref), "borderId").c_str()));
    }
    // Holds only when the font element contains the empty <b/> tag.
    bool Bold(int sheet, const std::string& ref) const { return Font(sheet, ref).find("<b/>") != std::string::npos; }

    static std::string Unescape(std::string s) {
        // &amp; comes last, because replacing it first would turn "&amp;lt;" into "&lt;" and then
        // into "<".
        const std::pair<const char*, const char*> entities[] = {
            {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
        for (const auto& [from, to] : entities)
            for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, std::strlen(from), to);
        return s;
    }
};

}  // namespace orv_test
