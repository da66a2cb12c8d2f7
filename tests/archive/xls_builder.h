// A small .xls workbook built byte by byte: BIFF8 records (globals with their sheet list,
// shared strings, the number formats and cell formats asked for; each sheet's labels and
// numbers) in the "Workbook" stream of a compound file of 512-byte sectors (one FAT
// sector, the stream, one directory sector).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace orv_test {

class XlsBuilder {
public:
    struct Cell {
        uint16_t row, column;  // 0-based
        std::string text;      // Latin-1 bytes; used when isNumber is false
        double number = 0.0;
        bool isNumber = false;
        uint16_t xf = 0;       // cell format: 0, or k + 1 for the number format cellFormats[k]
    };
    // Number formats of the cell formats 1, 2, ... (built-in ids, or ids of customFormats).
    std::vector<uint16_t> cellFormats;
    std::vector<std::pair<uint16_t, std::string>> customFormats;  // id, format code (ASCII)
    struct Sheet {
        std::string name;
        std::vector<Cell> cells;
    };

    std::string Build(const std::vector<Sheet>& sheets) {
        // Shared strings: every text cell's, in order.
        std::vector<std::string> sst;
        for (const Sheet& s : sheets)
            for (const Cell& c : s.cells)
                if (!c.isNumber) sst.push_back(c.text);

        // The sheets' substreams first, to know their lengths.
        std::vector<std::string> subs;
        uint32_t sstIndex = 0;
        for (const Sheet& s : sheets) {
            std::string b;
            Record(b, 0x0809, Bof(0x0010));
            uint16_t rows = 0, cols = 0;
            for (const Cell& c : s.cells) {
                rows = std::max<uint16_t>(rows, static_cast<uint16_t>(c.row + 1));
                cols = std::max<uint16_t>(cols, static_cast<uint16_t>(c.column + 1));
            }
            std::string dim;
            U32(dim, 0);
            U32(dim, rows);
            U16(dim, 0);
            U16(dim, cols);
            U16(dim, 0);
            Record(b, 0x0200, dim);
            for (const Cell& c : s.cells) {
                std::string r;
                U16(r, c.row);
                U16(r, c.column);
                U16(r, c.xf);
                if (c.isNumber) {
                    char d[8];
                    std::memcpy(d, &c.number, 8);
                    r.append(d, 8);
                    Record(b, 0x0203, r);
                } else {
                    U32(r, sstIndex++);
                    Record(b, 0x00FD, r);
                }
            }
            Record(b, 0x000A, "");
            subs.push_back(b);
        }

        // The globals: BOF, code page, a font, one cell format, the sheet list, the strings.
        auto globals = [&](const std::vector<uint32_t>& offsets) {
            std::string g;
            Record(g, 0x0809, Bof(0x0005));
            std::string cp;
            U16(cp, 1200);
            Record(g, 0x0042, cp);
            std::string font;
            U16(font, 200);    // height
            U16(font, 0);      // flags
            U16(font, 0x7FFF); // colour
            U16(font, 400);    // weight
            U16(font, 0);      // script
            font += '\0';      // underline
            font += '\0';      // family
            font += '\0';      // charset
            font += '\0';
            font += '\x05';
            font += '\0';
            font += "Arial";
            Record(g, 0x0031, font);
            for (const auto& [id, code] : customFormats) {
                std::string f;
                U16(f, id);
                U16(f, static_cast<uint32_t>(code.size()));
                f += '\0';  // 8-bit characters
                f += code;
                Record(g, 0x041E, f);
            }
            std::string xf(20, '\0');
            Record(g, 0x00E0, xf);
            for (uint16_t id : cellFormats) {
                std::string x(20, '\0');
                x[2] = static_cast<char>(id & 0xFF);
                x[3] = static_cast<char>(id >> 8);
                Record(g, 0x00E0, x);
            }
            for (size_t i = 0; i < sheets.size(); ++i) {
                std::string bs;
                U32(bs, offsets.empty() ? 0 : offsets[i]);
                bs += '\0';  // visible
                bs += '\0';  // worksheet
                bs += static_cast<char>(sheets[i].name.size());
                bs += '\0';  // 8-bit characters
                bs += sheets[i].name;
                Record(g, 0x0085, bs);
            }
            std::string s;
            U32(s, static_cast<uint32_t>(sst.size()));
            U32(s, static_cast<uint32_t>(sst.size()));
            for (const std::string& t : sst) {
                U16(s, static_cast<uint16_t>(t.size()));
                s += '\0';
                s += t;
            }
            Record(g, 0x00FC, s);
            Record(g, 0x000A, "");
            return g;
        };
        const std::string probe = globals({});
        std::vector<uint32_t> offsets;
        uint32_t at = static_cast<uint32_t>(probe.size());
        for (const std::string& b : subs) {
            offsets.push_back(at);
            at += static_cast<uint32_t>(b.size());
        }
        std::string stream = globals(offsets);
        for (const std::string& b : subs) stream += b;
        // A stream below 4096 bytes would belong in the mini stream: pad it past that.
        if (stream.size() < 4096) stream.append(4096 - stream.size(), '\0');
        return Container(stream);
    }

private:
    static void U16(std::string& s, uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    }
    static void U32(std::string& s, uint32_t v) {
        U16(s, v & 0xFFFF);
        U16(s, v >> 16);
    }
    static void Record(std::string& s, uint16_t type, const std::string& body) {
        U16(s, type);
        U16(s, static_cast<uint32_t>(body.size()));
        s += body;
    }
    static std::string Bof(uint16_t kind) {
        std::string b;
        U16(b, 0x0600);
        U16(b, kind);
        U16(b, 0x0DBB);
        U16(b, 0x07CC);
        U32(b, 0);
        U32(b, 0x0206);
        return b;
    }
    static std::string Container(const std::string& stream) {
        const uint32_t n = static_cast<uint32_t>((stream.size() + 511) / 512);  // stream sectors 1..n
        const uint32_t dirSector = n + 1;
        std::string h;
        h += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        h += std::string(16, '\0');
        U16(h, 0x003E);
        U16(h, 0x0003);
        U16(h, 0xFFFE);
        U16(h, 9);
        U16(h, 6);
        h += std::string(6, '\0');
        U32(h, 0);          // directory sectors (version 3)
        U32(h, 1);          // FAT sectors
        U32(h, dirSector);  // first directory sector
        U32(h, 0);
        U32(h, 4096);       // mini stream cut-off
        U32(h, 0xFFFFFFFE); // no mini FAT
        U32(h, 0);
        U32(h, 0xFFFFFFFE); // no further FAT list
        U32(h, 0);
        U32(h, 0);          // the FAT is sector 0
        for (int i = 1; i < 109; ++i) U32(h, 0xFFFFFFFF);
        std::string fat;
        U32(fat, 0xFFFFFFFD);
        for (uint32_t k = 1; k <= n; ++k) U32(fat, k < n ? k + 1 : 0xFFFFFFFE);
        U32(fat, 0xFFFFFFFE);  // the directory
        while (fat.size() < 512) U32(fat, 0xFFFFFFFF);
        std::string body = stream;
        body.append(n * 512 - stream.size(), '\0');
        std::string dir;
        Entry(dir, "Root Entry", 5, 1, 0xFFFFFFFE, 0);
        Entry(dir, "Workbook", 2, 0xFFFFFFFF, 1, static_cast<uint32_t>(stream.size()));
        Entry(dir, "", 0, 0xFFFFFFFF, 0, 0);
        Entry(dir, "", 0, 0xFFFFFFFF, 0, 0);
        return h + fat + body + dir;
    }
    static void Entry(std::string& d, const std::string& name, uint8_t type, uint32_t child, uint32_t start,
                      uint32_t size) {
        std::string e;
        for (char c : name) U16(e, static_cast<uint8_t>(c));
        e.append(64 - e.size(), '\0');
        U16(e, name.empty() ? 0 : static_cast<uint32_t>(2 * (name.size() + 1)));
        e += static_cast<char>(type);
        e += static_cast<char>(type == 0 ? 0 : 1);  // black
        U32(e, 0xFFFFFFFF);
        U32(e, 0xFFFFFFFF);
        U32(e, child);
        e += std::string(16 + 4 + 16, '\0');
        U32(e, start);
        U32(e, size);
        U32(e, 0);
        d += e;
    }
};

}  // namespace orv_test
