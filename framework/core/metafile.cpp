/*
 * Records drawing calls made on a CMetaFileDC as named operations with integer arguments, replays
 * such a list onto any CDC, and encodes it as an enhanced metafile byte stream. Close hands the
 * recorded ops, the frame and the device sizes over in a CEnhMetaFile. PlayOps interprets each op
 * by name and argument count, and EmfWriter turns the same ops into EMF records behind a header.
 * The writer keeps what the ops ask for apart from what the file has selected, and writes pen,
 * brush, font and mode records only when a drawing record needs them. Frames are in hundredths of
 * a millimetre and are converted to pixels for the header's bounds.
 */
#include "framework/core/metafile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "framework/core/atomicfile.h"
#include "framework/core/text.h"

namespace orv {

CRect MetaFileFrame(const CDC& reference, int width, int height) {
    // Hundredths of a millimetre per pixel, taken from the vertical axis and used for both widths
    // and heights; the max guards against a zero resolution. Example: VERTSIZE 280 and VERTRES
    // 1080 give about 25.93, so a width of 10 pixels becomes ceil(259.3) = 260.
    const double perPixel = reference.GetDeviceCaps(VERTSIZE) * 100.0 / std::max(reference.GetDeviceCaps(VERTRES), 1);
    return CRect{0, 0, static_cast<int>(std::ceil(width * perPixel)), static_cast<int>(std::ceil(height * perPixel))};
}

CMetaFileDC::CMetaFileDC(const CDC* reference, const CRect& frame, std::string description)
    : m_frame(frame), m_description(std::move(description)) {
    // Only these six capabilities are copied, because Close and the header conversion read them;
    // with no reference they keep whatever the base DC starts with.
    if (reference)
        for (int index : {HORZSIZE, VERTSIZE, HORZRES, VERTRES, LOGPIXELSX, LOGPIXELSY})
            SetDeviceCaps(index, reference->GetDeviceCaps(index));
}

LogFont CMetaFileDC::SelectFont(const LogFont& font) {
    LogFont old = CRecordingDC::SelectFont(font);
    // The three style flags are appended to the last recorded op, which must be the SelectFont the
    // base call recorded. PlayOps and the writer read a seven-argument SelectFont as italic,
    // underline and strike-out in a[4..6].
    auto& args = m_ops.back().args;
    args.insert(args.end(), {font.italic ? 1 : 0, font.underline ? 1 : 0, font.strikeOut ? 1 : 0});
    return old;
}

int CMetaFileDC::SaveDC() {
    // The op is logged before the base call runs, so it keeps its place in order among the other
    // recorded ops.
    Log("SaveDC", {});
    return CRecordingDC::SaveDC();
}

bool CMetaFileDC::RestoreDC(int saved) {
    Log("RestoreDC", {saved});
    return CRecordingDC::RestoreDC(saved);
}

CEnhMetaFile CMetaFileDC::Close() {
    CEnhMetaFile mf;
    mf.ops = std::move(m_ops);
    // A moved-from vector is left in a valid but unspecified state, so it is cleared to leave the
    // DC with no ops for any further recording.
    m_ops.clear();
    mf.frame = m_frame;
    mf.description = m_description;
    // These sizes travel with the metafile because the writer needs them to turn the frame into
    // pixel bounds.
    mf.devicePixels = {GetDeviceCaps(HORZRES), GetDeviceCaps(VERTRES)};
    mf.deviceMillimetres = {GetDeviceCaps(HORZSIZE), GetDeviceCaps(VERTSIZE)};
    return mf;
}

namespace {

std::vector<CPoint> Points(const std::vector<int>& a) {
    std::vector<CPoint> pts;
    // Consecutive pairs become points; an odd trailing value is dropped, so {1,2,3} gives the
    // single point (1,2).
    for (size_t i = 0; i + 1 < a.size(); i += 2) pts.push_back({a[i], a[i + 1]});
    return pts;
}

COLORREF Colour(int v) { return static_cast<COLORREF>(v); }

}  // namespace

// Each op is matched on both name and argument count. An op that matches nothing is skipped, the
// rest still play, and the result turns false. An empty list returns true.
bool PlayOps(CDC& dc, const std::vector<DcOp>& ops) {
    bool ok = true;
    for (const DcOp& op : ops) {
        const auto& a = op.args;
        const size_t n = a.size();
        const std::string& name = op.name;
        // Pen arguments are style, width, colour; brush arguments below are style, colour, hatch.
        if (name == "SelectPen" && n == 3) {
            dc.SelectPen({a[0], a[1], Colour(a[2])});
        } else if (name == "SelectBrush" && n == 3) {
            dc.SelectBrush({a[0], Colour(a[1]), a[2]});
        } else if (name == "SelectFont" && (n == 4 || n == 7)) {
            LogFont f;
            f.height = a[0];
            f.width = a[1];
            f.weight = a[2];
            f.escapement = a[3];
            // A four-argument font keeps LogFont's default flags.
            if (n == 7) f.italic = a[4] != 0, f.underline = a[5] != 0, f.strikeOut = a[6] != 0;
            f.faceName = op.text;
            dc.SelectFont(f);
        } else if (name == "SetTextColor" && n == 1) {
            dc.SetTextColor(Colour(a[0]));
        } else if (name == "SetBkColor" && n == 1) {
            dc.SetBkColor(Colour(a[0]));
        } else if (name == "SetBkMode" && n == 1) {
            dc.SetBkMode(a[0]);
        } else if (name == "SetTextAlign" && n == 1) {
            dc.SetTextAlign(static_cast<unsigned>(a[0]));
        } else if (name == "MoveTo" && n == 2) {
            dc.MoveTo(a[0], a[1]);
        } else if (name == "LineTo" && n == 2) {
            dc.LineTo(a[0], a[1]);
        } else if (name == "Rectangle" && n == 4) {
            dc.Rectangle(a[0], a[1], a[2], a[3]);
        } else if (name == "Ellipse" && n == 4) {
            dc.Ellipse(a[0], a[1], a[2], a[3]);
        } else if (name == "Arc" && n == 8) {
            dc.Arc(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
        } else if (name == "Polygon" && n % 2 == 0) {
            dc.Polygon(Points(a));
        } else if (name == "Polyline" && n % 2 == 0) {
            dc.Polyline(Points(a));
        } else if (name == "FillSolidRect" && n == 5) {
            dc.FillSolidRect({a[0], a[1], a[2], a[3]}, Colour(a[4]));
        } else if (name == "FillRect" && n == 5) {
            // FillRect and FrameRect carry only a colour, so they are replayed with a solid brush
            // of that colour.
            dc.FillRect({a[0], a[1], a[2], a[3]}, {BS_SOLID, Colour(a[4]), 0});
        } else if (name == "FrameRect" && n == 5) {
            dc.FrameRect({a[0], a[1], a[2], a[3]}, {BS_SOLID, Colour(a[4]), 0});
        } else if (name == "SetPixel" && n == 3) {
            dc.SetPixel(a[0], a[1], Colour(a[2]));
        } else if (name == "DrawFrameControl" && n == 6) {
            dc.DrawFrameControl({a[0], a[1], a[2], a[3]}, static_cast<unsigned>(a[4]), static_cast<unsigned>(a[5]));
        } else if (name == "DrawFocusRect" && n == 4) {
            dc.DrawFocusRect({a[0], a[1], a[2], a[3]});
        } else if (name == "TextOut" && n == 2) {
            dc.TextOut(a[0], a[1], op.text);
        } else if (name == "DrawText" && n == 5) {
            CRect r{a[0], a[1], a[2], a[3]};
            dc.DrawText(op.text, r, static_cast<unsigned>(a[4]));
        } else if (name == "SaveDC" && n == 0) {
            dc.SaveDC();
        } else if (name == "RestoreDC" && n == 1) {
            dc.RestoreDC(a[0]);
        } else {
            ok = false;
        }
    }
    return ok;
}

bool PlayMetaFile(CDC& dc, const CEnhMetaFile& metafile) { return PlayOps(dc, metafile.ops); }

// ---------------------------------------------------------------------------------------
// The ".emf" writer.

namespace {

// EMF record type numbers for the records this writer emits.
enum : uint32_t {
    EMR_HEADER = 1, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_SETBKMODE = 18,
    EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_MOVETOEX = 27, EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43,
    EMR_ARC = 45,
    EMR_LINETO = 54, EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTW = 84
};
// Handles with the high bit set name stock objects; the low bits are the stock index, so these are
// never created or deleted.
constexpr uint32_t kStock = 0x80000000u;
constexpr uint32_t kStockWhiteBrush = kStock | 0, kStockNullBrush = kStock | 5, kStockBlackPen = kStock | 7,
                   kStockNullPen = kStock | 8, kStockSystemFont = kStock | 13;
constexpr uint32_t kHeaderSize = 108;  // with both header extensions

class Bytes {
public:
    // Every multi-byte value is written little-endian.
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int v) { U32(static_cast<uint32_t>(v)); }
    void U16(uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U8(uint8_t v) { b.push_back(v); }
    // Keeps records on four-byte boundaries after strings of two-byte characters.
    void Pad4() {
        while (b.size() % 4) b.push_back(0);
    }
    std::vector<uint8_t> b;
};

std::u16string Utf16(const std::string& stored) {
    const std::string s = DisplayText(stored);
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        size_t len = 1;
        // The lead byte fixes the sequence length and keeps its payload bits; each following byte
        // adds six bits. A sequence cut short by the end of the string stops early, and i then
        // passes the end, ending the loop.
        if (c >= 0xF0) cp = c & 0x07, len = 4;
        else if (c >= 0xE0) cp = c & 0x0F, len = 3;
        else if (c >= 0xC0) cp = c & 0x1F, len = 2;
        for (size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += len;
        // Code points above the basic plane become a surrogate pair: U+1F600 gives 0xF600 after
        // the subtraction, so 0xD83D then 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// Writes the records; keeps the state the drawing asked for apart from what the file has
// selected, and brings the file up to date before each drawing record. Created objects
// alternate between two handle slots per kind so that the one selected is never deleted.
class EmfWriter {
public:
    std::vector<uint8_t> Write(const CEnhMetaFile& mf) {
        Bytes body;
        for (const DcOp& op : mf.ops) Op(op);
        // Put the stock objects back and free what was created.
        Select(kStockBlackPen);
        Select(kStockWhiteBrush);
        Select(kStockSystemFont);
        for (uint32_t slot = 1; slot <= 6; ++slot)
            if (m_live[slot]) Delete(slot);
        // End record with no palette; its last field repeats the record's size, 8 + 3 × 4 = 20.
        Record(EMR_EOF, {0, 16, 20});
        return Assemble(mf);
    }

private:
    struct Want {
        DcState s;
        bool hasFont = false;
    };

    void Record(uint32_t type, const std::vector<int>& fields) {
        m_records.U32(type);
        // Size counts the eight bytes of type and size plus four per field.
        m_records.U32(static_cast<uint32_t>(8 + 4 * fields.size()));
        for (int f : fields) m_records.I32(f);
        ++m_count;
    }
    void Select(uint32_t handle) { Record(EMR_SELECTOBJECT, {static_cast<int>(handle)}); }
    void Delete(uint32_t slot) {
        Record(EMR_DELETEOBJECT, {static_cast<int>(slot)});
        m_live[slot] = false;
    }
    uint32_t FreeSlot(uint32_t first) {
        // Pens use slots 1–2, brushes 3–4, fonts 5–6. Replace deletes the old object after
        // selecting the new one, so at most one slot of a kind is live when this runs. Example:
        // pen in slot 1, next pen goes to 2 and 1 is freed, the one after reuses 1.
        uint32_t slot = m_live[first] ? first + 1 : first;
        // Tracks the highest slot used plus one, for the header's handle count.
        if (slot + 1 > m_handles) m_handles = slot + 1;
        m_live[slot] = true;
        return slot;
    }
    // Selects handle for one kind (0 pen, 1 brush, 2 font) and deletes the one it replaces.
    void Replace(int kind, uint32_t handle) {
        Select(handle);
        const uint32_t old = m_selected[kind];
        m_selected[kind] = handle;
        // Zero means nothing has been created for this kind yet, and stock handles are never
        // deleted.
        if (old != handle && old != 0 && (old & kStock) == 0) Delete(old);
    }

    void SyncPen() {
        // Until the first sync the file's pen is unknown, so the first drawing record always
        // writes one.
        if (m_havePen && m_filePen == m_want.s.pen) return;
        const LogPen& p = m_want.s.pen;
        if (p.style == PS_NULL) {
            Replace(0, kStockNullPen);
        } else {
            const uint32_t slot = FreeSlot(1);
            // Fields are the slot, style, width as x with y zero, and colour.
            Record(EMR_CREATEPEN, {static_cast<int>(slot), p.style, p.width, 0, static_cast<int>(p.color)});
            Replace(0, slot);
        }
        m_filePen = p;
        m_havePen = true;
    }
    void SyncBrush() {
        if (m_haveBrush && m_fileBrush == m_want.s.brush) return;
        const LogBrush& br = m_want.s.brush;
        if (br.style == BS_NULL) {
            Replace(1, kStockNullBrush);
        } else {
            const uint32_t slot = FreeSlot(3);
            Record(EMR_CREATEBRUSHINDIRECT, {static_cast<int>(slot), br.style, static_cast<int>(br.color), br.hatch});
            Replace(1, slot);
        }
        m_fileBrush = br;
        m_haveBrush = true;
    }
    void SyncFont() {
        // Until an op selects a font, the file keeps its default font and no font record is
        // written.
        if (!m_want.hasFont || (m_haveFont && m_fileFont == m_want.s.font)) return;
        const LogFont& f = m_want.s.font;
        const uint32_t slot = FreeSlot(5);
        m_records.U32(EMR_EXTCREATEFONTINDIRECTW);
        // Type, size and slot take 12 bytes; the LOGFONTW takes 92: five ints (20), eight bytes
        // (8) and 32 UTF-16 face characters (64).
        m_records.U32(12 + 92);
        m_records.U32(slot);
        // Escapement is written twice, once as escapement and once as orientation.
        for (int v : {f.height, f.width, f.escapement, f.escapement, f.weight}) m_records.I32(v);
        // After the three flags come character set 1 and zero precision, clipping, quality and
        // pitch bytes.
        for (int v : {f.italic ? 1 : 0, f.underline ? 1 : 0, f.strikeOut ? 1 : 0, 1, 0, 0, 0, 0})
            m_records.U8(static_cast<uint8_t>(v));
        std::u16string face = Utf16(f.faceName);
        face.resize(31);  // at most 31 characters and the terminating zero
        face.push_back(0);
        for (char16_t c : face) m_records.U16(c);
        // Written byte by byte rather than through Record, so the count is raised here.
        ++m_count;
        Replace(2, slot);
        m_fileFont = f;
        m_haveFont = true;
    }
    void SyncModes() {
        const DcState& s = m_want.s;
        // m_file starts as a default DcState, so a value equal to that default is never written.
        if (s.textColor != m_file.textColor) Record(EMR_SETTEXTCOLOR, {static_cast<int>(s.textColor)});
        if (s.bkColor != m_file.bkColor) Record(EMR_SETBKCOLOR, {static_cast<int>(s.bkColor)});
        if (s.bkMode != m_file.bkMode) Record(EMR_SETBKMODE, {s.bkMode});
        if (s.textAlign != m_file.textAlign) Record(EMR_SETTEXTALIGN, {static_cast<int>(s.textAlign)});
        m_file.textColor = s.textColor;
        m_file.bkColor = s.bkColor;
        m_file.bkMode = s.bkMode;
        m_file.textAlign = s.textAlign;
    }
    void SyncAll() {
        // Objects are brought up to date before the text and background modes; every drawing
        // record except MoveTo and SetPixel calls this first.
        SyncPen();
        SyncBrush();
        SyncFont();
        SyncModes();
    }

    void Poly(uint32_t type, const std::vector<int>& a) {
        // Bounds {0,0,-1,-1} are left uncomputed, followed by the point count and the coordinates.
        // Example: six values give count 3 and a record of 8 + 4 × 11 = 52 bytes.
        std::vector<int> f{0, 0, -1, -1, static_cast<int>(a.size() / 2)};
        f.insert(f.end(), a.begin(), a.begin() + static_cast<long>(a.size() / 2 * 2));
        Record(type, f);
    }

    void Text(int x, int y, const std::string& stored) {
        const std::u16string s = Utf16(stored);
        const auto n = static_cast<uint32_t>(s.size());
        // The string is padded to four bytes: three characters take 6 bytes, rounded to 8.
        const uint32_t strBytes = (2 * n + 3) / 4 * 4;
        // 76 is the fixed part of the record: 8 type and size, 16 bounds, 4 mode, 8 scales, then
        // 40 for reference point, count, offset, options, rectangle and offDx. With three
        // characters offDx is 84 and the record 96 bytes.
        const uint32_t offString = 76, offDx = offString + strBytes;
        m_records.U32(EMR_EXTTEXTOUTW);
        m_records.U32(offDx + 4 * n);
        for (int v : {0, 0, -1, -1}) m_records.I32(v);  // bounds not computed
        m_records.U32(1);                              // compatible graphics mode
        float scale = 0.0f;
        uint32_t bits = 0;
        // The zero scale is written as its IEEE float bit pattern; memcpy copies the bits without
        // breaking aliasing rules.
        std::memcpy(&bits, &scale, 4);
        m_records.U32(bits);
        m_records.U32(bits);
        m_records.I32(x);
        m_records.I32(y);
        m_records.U32(n);
        m_records.U32(offString);
        m_records.U32(0);                                // options
        for (int v : {0, 0, -1, -1}) m_records.I32(v);  // no clipping rectangle
        m_records.U32(offDx);
        for (char16_t c : s) m_records.U16(c);
        m_records.Pad4();
        // Every character gets the same advance, the width of "x" in the wanted font, which
        // SyncAll has just made the file's font.
        const int dx = RecordingTextExtent(m_want.s.font, "x").cx;
        for (uint32_t i = 0; i < n; ++i) m_records.I32(dx);
        ++m_count;
    }

    void Op(const DcOp& op) {
        const auto& a = op.args;
        const size_t n = a.size();
        DcState& s = m_want.s;
        const std::string& name = op.name;
        // State ops only change the wanted state; nothing reaches the file until a drawing op
        // syncs it.
        if (name == "SelectPen" && n == 3) {
            s.pen = {a[0], a[1], Colour(a[2])};
        } else if (name == "SelectBrush" && n == 3) {
            s.brush = {a[0], Colour(a[1]), a[2]};
        } else if (name == "SelectFont" && n >= 4) {
            s.font = LogFont{};
            s.font.height = a[0];
            s.font.width = a[1];
            s.font.weight = a[2];
            s.font.escapement = a[3];
            if (n >= 7) s.font.italic = a[4] != 0, s.font.underline = a[5] != 0, s.font.strikeOut = a[6] != 0;
            s.font.faceName = op.text;
            m_want.hasFont = true;
        } else if (name == "SetTextColor" && n == 1) {
            s.textColor = Colour(a[0]);
        } else if (name == "SetBkColor" && n == 1) {
            s.bkColor = Colour(a[0]);
        } else if (name == "SetBkMode" && n == 1) {
            s.bkMode = a[0];
        } else if (name == "SetTextAlign" && n == 1) {
            s.textAlign = static_cast<unsigned>(a[0]);
        } else if (name == "SaveDC") {
            // The file gets no save record; the saved wanted state is enough because every drawing
            // op resyncs against what the file has.
            m_saved.push_back(m_want);
        } else if (name == "RestoreDC" && n == 1) {
            const int count = static_cast<int>(m_saved.size());
            // Negative counts back from the newest save, positive is one-based: with three saves,
            // -1 gives index 2 and 1 gives index 0. That entry and all later ones are dropped; an
            // index out of range is ignored.
            const int index = a[0] < 0 ? count + a[0] : a[0] - 1;
            if (index >= 0 && index < count) {
                m_want = m_saved[static_cast<size_t>(index)];
                m_saved.resize(static_cast<size_t>(index));
                // The saved position is written back since MoveTo records are emitted as they
                // come.
                Record(EMR_MOVETOEX, {m_want.s.pos.x, m_want.s.pos.y});
            }
        } else if (name == "MoveTo" && n == 2) {
            // A move needs no pen or brush, so it is written without syncing.
            Record(EMR_MOVETOEX, {a[0], a[1]});
            s.pos = {a[0], a[1]};
        } else if (name == "LineTo" && n == 2) {
            SyncAll();
            Record(EMR_LINETO, {a[0], a[1]});
            s.pos = {a[0], a[1]};
        } else if ((name == "Rectangle" || name == "Ellipse") && n == 4) {
            SyncAll();
            Record(name == "Rectangle" ? EMR_RECTANGLE : EMR_ELLIPSE, {a[0], a[1], a[2], a[3]});
        } else if (name == "Arc" && n == 8) {
            SyncAll();
            Record(EMR_ARC, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]});
        } else if ((name == "Polygon" || name == "Polyline") && n % 2 == 0) {
            SyncAll();
            Poly(name == "Polygon" ? EMR_POLYGON : EMR_POLYLINE, a);
        } else if ((name == "FillSolidRect" || name == "FillRect") && n == 5) {
            // A rectangle without outline in a solid brush of the colour; the drawing's
            // own pen and brush come back before its next record.
            const DcState keep = s;
            s.pen = {PS_NULL, 1, 0};
            s.brush = {BS_SOLID, Colour(a[4]), 0};
            SyncAll();
            // With a null pen, GDI's Rectangle fills one pixel short of its right and bottom
            // edges, so they are widened by one to cover the area FillRect would.
            Record(EMR_RECTANGLE, {a[0], a[1], a[2] + 1, a[3] + 1});
            // The file keeps the null pen and solid brush, which now differ from the wanted ones,
            // so the next drawing record selects the drawing's own again.
            s = keep;
        } else if (name == "SetPixel" && n == 3) {
            // The colour goes in the record itself, so no sync is needed.
            Record(EMR_SETPIXELV, {a[0], a[1], a[2]});
        } else if (name == "TextOut" && n == 2) {
            SyncAll();
            Text(a[0], a[1], op.text);
        }
        // FrameRect, DrawFrameControl and DrawText have no record here.
    }

    std::vector<uint8_t> Assemble(const CEnhMetaFile& mf) {
        std::u16string desc = Utf16(mf.description);
        // The description ends in two zero characters; "ab" gives 4 characters and a header of 108
        // + 8 = 116 bytes, "abc" gives 5 and 118 rounded to 120.
        desc.push_back(0);
        desc.push_back(0);
        const auto nDesc = static_cast<uint32_t>(desc.size());
        const uint32_t headerBytes = (kHeaderSize + 2 * nDesc + 3) / 4 * 4;
        const auto total = static_cast<uint32_t>(headerBytes + m_records.b.size());
        // Converts hundredths of a millimetre to pixels in 64-bit arithmetic; with no millimetre
        // size the value passes unchanged. Example: 2525 with 1920 pixels over 508 mm gives
        // 4848000 / 50800 = 95.
        auto toPixels = [](int v, int px, int mm) { return mm > 0 ? static_cast<int>(static_cast<long long>(v) * px / (mm * 100LL)) : v; };
        const CSize px = mf.devicePixels, mm = mf.deviceMillimetres;
        Bytes h;
        h.U32(EMR_HEADER);
        h.U32(headerBytes);
        h.I32(toPixels(mf.frame.left, px.cx, mm.cx));
        h.I32(toPixels(mf.frame.top, px.cy, mm.cy));
        h.I32(toPixels(mf.frame.right, px.cx, mm.cx));
        h.I32(toPixels(mf.frame.bottom, px.cy, mm.cy));
        // Bounds in pixels come first, then the frame itself in hundredths of a millimetre.
        for (int v : {mf.frame.left, mf.frame.top, mf.frame.right, mf.frame.bottom}) h.I32(v);
        h.U32(0x464D4520);  // " EMF"
        h.U32(0x10000);
        h.U32(total);
        // The header is counted as a record too.
        h.U32(m_count + 1);
        h.U16(static_cast<uint16_t>(m_handles));
        h.U16(0);
        h.U32(nDesc);
        // The description starts right after the fixed 108-byte header.
        h.U32(kHeaderSize);
        h.U32(0);  // palette entries
        h.I32(px.cx);
        h.I32(px.cy);
        h.I32(mm.cx);
        h.I32(mm.cy);
        h.U32(0);  // no pixel format
        h.U32(0);
        h.U32(0);  // not OpenGL
        h.I32(mm.cx * 1000);
        h.I32(mm.cy * 1000);
        for (char16_t c : desc) h.U16(c);
        h.Pad4();
        h.b.insert(h.b.end(), m_records.b.begin(), m_records.b.end());
        return std::move(h.b);
    }

    Bytes m_records;
    uint32_t m_count = 0;    // records written after the header
    uint32_t m_handles = 1;  // handle 0 is the metafile itself
    // Index 0 is unused; slots 1 to 6 hold the two per kind.
    bool m_live[7] = {};
    // Handle selected for pen, brush and font; 0 until the first selection.
    uint32_t m_selected[3] = {};
    Want m_want;
    DcState m_file;  // text colour, background and alignment as the file has them
    std::vector<Want> m_saved;
    LogPen m_filePen;
    LogBrush m_fileBrush;
    LogFont m_fileFont;
    bool m_havePen = false, m_haveBrush = false, m_haveFont = false;
};

}  // namespace

// A fresh writer each call, because its counts, slots and state build up as it writes.
std::vector<uint8_t> WriteEnhMetaFile(const CEnhMetaFile& metafile) { return EmfWriter().Write(metafile); }

int SaveEnhMetaFile(const CEnhMetaFile& metafile, const std::string& path) {
    // Made whole in memory, then put in place through a temporary file: the file it replaces
    // stays whole when the write fails, and nothing is opened at a pipe's name.
    return WriteUserFile(path, WriteEnhMetaFile(metafile));
}

}  // namespace orv
