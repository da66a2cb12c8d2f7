#include "framework/core/metafile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

using namespace orv;

namespace {

// A drawing that touches every kind of operation a picture uses.
void DrawSample(CDC& dc) {
    LogFont f;
    f.height = -20;
    f.faceName = "Times New Roman";
    f.italic = true;
    LogFont oldFont = dc.SelectFont(f);
    LogPen oldPen = dc.SelectPen({PS_SOLID, 2, RGB(255, 0, 0)});
    dc.SelectStockObject(NULL_BRUSH);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 255));
    dc.TextOut(0, 50, "Pedigree 1");
    dc.MoveTo(23, 13);
    dc.LineTo(35, 13);
    dc.Rectangle(3, 3, 23, 23);
    dc.SaveDC();
    dc.SelectStockObject(BLACK_BRUSH);
    dc.Ellipse(35, 8, 45, 18);
    dc.RestoreDC(-1);
    dc.Ellipse(57, 3, 77, 23);
    dc.Polygon({{1, 2}, {3, 4}, {5, 6}});
    dc.Polyline({{7, 8}, {9, 10}});
    dc.FillSolidRect({0, 0, 10, 10}, RGB(1, 2, 3));
    dc.SetPixel(4, 4, RGB(9, 9, 9));
    dc.SelectPen(oldPen);
    dc.SelectFont(oldFont);
}

// An independent reader of the little-endian records.
struct Emf {
    std::vector<uint8_t> b;
    uint32_t U32(size_t at) const {
        return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
    }
    int I32(size_t at) const { return static_cast<int>(U32(at)); }
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
    std::u16string Chars(size_t at, size_t n) const {
        std::u16string s;
        for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(U16(at + 2 * i)));
        return s;
    }
    struct Rec {
        uint32_t type;
        size_t at, size;
    };
    // Walks the records; fails the test when a size is malformed.
    std::vector<Rec> Records() const {
        std::vector<Rec> out;
        size_t at = 0;
        while (at + 8 <= b.size()) {
            const uint32_t size = U32(at + 4);
            EXPECT_EQ(size % 4, 0u) << "record at " << at;
            EXPECT_GE(size, 8u);
            if (size < 8 || at + size > b.size()) {
                ADD_FAILURE() << "record overruns the file at " << at;
                break;
            }
            out.push_back({U32(at), at, size});
            at += size;
        }
        EXPECT_EQ(at, b.size());
        return out;
    }
};

CEnhMetaFile RecordPicture(const std::function<void(CDC&)>& draw) {
    CRecordingDC screen;
    screen.SetDeviceCaps(HORZRES, 1024);
    screen.SetDeviceCaps(HORZSIZE, 216);
    screen.SetDeviceCaps(VERTRES, 768);
    screen.SetDeviceCaps(VERTSIZE, 162);
    CMetaFileDC dc(&screen, {0, 0, 2100, 1050}, "Structure");
    draw(dc);
    return dc.Close();
}

}  // namespace

TEST(FwMetafile, RecordsWithoutAttributeContextOnTheReferenceDevice) {
    CRecordingDC screen;
    screen.SetDeviceCaps(VERTRES, 768);
    screen.SetDeviceCaps(VERTSIZE, 162);
    CMetaFileDC dc(&screen, {0, 0, 100, 200}, "Structure");
    EXPECT_FALSE(dc.HasAttributeContext());
    EXPECT_TRUE(screen.HasAttributeContext());
    EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 768);
    EXPECT_EQ(dc.GetDeviceCaps(VERTSIZE), 162);
    dc.LineTo(1, 2);
    CEnhMetaFile mf = dc.Close();
    EXPECT_EQ(mf.frame, (CRect{0, 0, 100, 200}));
    EXPECT_EQ(mf.description, "Structure");
    EXPECT_EQ(mf.devicePixels.cy, 768);
    EXPECT_EQ(mf.deviceMillimetres.cy, 162);
    ASSERT_EQ(mf.ops.size(), 1u);
    EXPECT_TRUE(dc.Ops().empty());
}

TEST(FwMetafile, PlaybackEqualsDrawingDirectly) {
    CRecordingDC direct;
    DrawSample(direct);
    CEnhMetaFile mf = RecordPicture(DrawSample);
    CRecordingDC played;
    EXPECT_TRUE(PlayMetaFile(played, mf));
    EXPECT_EQ(played.OpStrings(), direct.OpStrings());
    EXPECT_EQ(played.GetCurrentFont(), direct.GetCurrentFont());
    EXPECT_EQ(played.GetCurrentBrush(), direct.GetCurrentBrush());
    EXPECT_EQ(played.TextColor(), direct.TextColor());
    EXPECT_EQ(played.BkMode(), direct.BkMode());
    EXPECT_EQ(played.Position(), direct.Position());

    // The italic font survives the round trip even though the log line does not show it.
    CMetaFileDC again(nullptr, {}, "");
    PlayMetaFile(again, mf);
    bool sawItalic = false;
    for (const DcOp& op : again.Ops())
        if (op.name == "SelectFont" && op.args.size() == 7 && op.args[4] == 1) sawItalic = true;
    EXPECT_TRUE(sawItalic);
}

TEST(FwMetafile, PlaybackReportsUnknownOperations) {
    CEnhMetaFile mf;
    mf.ops = {DcOp{"LineTo", {1, 2}, ""}, DcOp{"Bogus", {}, ""}, DcOp{"LineTo", {1}, ""}, DcOp{"LineTo", {3, 4}, ""}};
    CRecordingDC dc;
    EXPECT_FALSE(PlayMetaFile(dc, mf));
    EXPECT_EQ(dc.OpStrings(), (std::vector<std::string>{"LineTo(1,2)", "LineTo(3,4)"}));
}

TEST(FwMetafile, EmfParsesBack) {
    CEnhMetaFile mf = RecordPicture([](CDC& dc) {
        LogFont f;
        f.height = -20;
        f.faceName = "Times New Roman";
        dc.SelectFont(f);
        dc.SelectPen({PS_SOLID, 2, RGB(255, 0, 0)});
        dc.SelectStockObject(NULL_BRUSH);
        dc.SetBkMode(TRANSPARENT);
        dc.MoveTo(0, 50);
        dc.LineTo(100, 50);
        dc.Rectangle(3, 3, 23, 23);
        dc.Ellipse(57, 3, 77, 23);
        dc.TextOut(0, 50, "Pedigree 1");
    });
    Emf e{WriteEnhMetaFile(mf)};
    // Header 108 + description "Structure\0\0" (22 bytes) padded to 132; move 16, pen 28,
    // two selects 24, font 104, select 12, background 12, line 16, rectangle 24, ellipse 24,
    // text 76 + 20 + 40, three stock selects 36, two deletes 24, end 20.
    ASSERT_EQ(e.b.size(), 608u);
    auto recs = e.Records();
    std::vector<uint32_t> types;
    for (auto& r : recs) types.push_back(r.type);
    EXPECT_EQ(types, (std::vector<uint32_t>{1, 27, 38, 37, 37, 82, 37, 18, 54, 43, 42, 84, 37, 37, 37, 40, 40, 14}));

    // Header.
    EXPECT_EQ(e.U32(4), 132u);
    EXPECT_EQ(e.U32(40), 0x464D4520u);
    EXPECT_EQ(e.U32(48), 608u);
    EXPECT_EQ(e.U32(52), 18u);
    EXPECT_EQ(e.U16(56), 6u);  // handle 0 and the slots 1 (pen) and 5 (font)
    // Frame in 0.01 mm; bounds in reference pixels: 2100*1024/21600 = 99.5, 1050*768/16200 = 49.8.
    EXPECT_EQ((std::vector<int>{e.I32(24), e.I32(28), e.I32(32), e.I32(36)}), (std::vector<int>{0, 0, 2100, 1050}));
    EXPECT_EQ((std::vector<int>{e.I32(8), e.I32(12), e.I32(16), e.I32(20)}), (std::vector<int>{0, 0, 99, 49}));
    EXPECT_EQ(e.U32(60), 11u);
    EXPECT_EQ(e.Chars(e.U32(64), 11), std::u16string(u"Structure\0\0", 11));
    EXPECT_EQ((std::vector<int>{e.I32(72), e.I32(76), e.I32(80), e.I32(84)}), (std::vector<int>{1024, 768, 216, 162}));

    // Objects: the pen in slot 1, the stock null brush, the font in slot 5.
    const size_t pen = recs[2].at;
    EXPECT_EQ((std::vector<int>{e.I32(pen + 8), e.I32(pen + 12), e.I32(pen + 16), e.I32(pen + 24)}),
              (std::vector<int>{1, PS_SOLID, 2, 0x0000FF}));
    EXPECT_EQ(e.U32(recs[4].at + 8), 0x80000005u);
    const size_t font = recs[5].at;
    EXPECT_EQ(e.I32(font + 8), 5);
    EXPECT_EQ(e.I32(font + 12), -20);
    EXPECT_EQ(e.I32(font + 28), FW_NORMAL);
    EXPECT_EQ(e.Chars(font + 12 + 28, 16), std::u16string(u"Times New Roman\0", 16));
    EXPECT_EQ(e.U32(recs[7].at + 8), static_cast<uint32_t>(TRANSPARENT));
    EXPECT_EQ((std::vector<int>{e.I32(recs[9].at + 8), e.I32(recs[9].at + 12), e.I32(recs[9].at + 16),
                                e.I32(recs[9].at + 20)}),
              (std::vector<int>{3, 3, 23, 23}));

    // Text: reference point, count and the characters at the stated offset.
    const size_t t = recs[11].at;
    EXPECT_EQ(e.I32(t + 36), 0);
    EXPECT_EQ(e.I32(t + 40), 50);
    EXPECT_EQ(e.U32(t + 44), 10u);
    EXPECT_EQ(e.Chars(t + e.U32(t + 48), 10), u"Pedigree 1");
    EXPECT_EQ(e.U32(t + 72) + 4 * 10, recs[11].size);

    // Stock objects back before the created ones go.
    EXPECT_EQ((std::vector<uint32_t>{e.U32(recs[12].at + 8), e.U32(recs[13].at + 8), e.U32(recs[14].at + 8)}),
              (std::vector<uint32_t>{0x80000007u, 0x80000000u, 0x8000000Du}));
    EXPECT_EQ((std::vector<uint32_t>{e.U32(recs[15].at + 8), e.U32(recs[16].at + 8)}), (std::vector<uint32_t>{1, 5}));
    // End of file: no palette, the size repeated last.
    EXPECT_EQ(e.U32(recs[17].at + 16), 20u);
}

TEST(FwMetafile, EmfObjectsFollowSavesAndReplacements) {
    CEnhMetaFile mf = RecordPicture([](CDC& dc) {
        dc.SelectPen({PS_SOLID, 1, RGB(255, 0, 0)});
        dc.LineTo(1, 1);
        dc.SaveDC();
        dc.SelectPen({PS_SOLID, 1, RGB(0, 0, 255)});
        dc.LineTo(2, 2);
        dc.RestoreDC(-1);
        dc.LineTo(3, 3);
    });
    Emf e{WriteEnhMetaFile(mf)};
    auto recs = e.Records();
    std::vector<uint32_t> types;
    std::vector<int> pens;  // slot and colour of each created pen
    for (auto& r : recs) {
        types.push_back(r.type);
        if (r.type == 38) pens.insert(pens.end(), {e.I32(r.at + 8), e.I32(r.at + 24)});
    }
    // The red pen in slot 1; blue in slot 2 (red is deleted once replaced); red again in
    // slot 1 after the restore, because the file no longer holds it.
    EXPECT_EQ(pens, (std::vector<int>{1, 0x0000FF, 2, 0xFF0000, 1, 0x0000FF}));
    EXPECT_EQ(types, (std::vector<uint32_t>{1, 38, 37, 39, 37, 54, 38, 37, 40, 54, 27, 38, 37, 40, 54, 37, 37, 37, 40,
                                            40, 14}));
    EXPECT_EQ(e.U16(56), 4u);  // handle 0 and the slots 1, 2 (pens) and 3 (brush)
}

TEST(FwMetafile, EmfTextFromStoredBytes) {
    // Stored Windows-1252 bytes and UTF-8 both become UTF-16 characters.
    const struct {
        std::string stored;
        std::u16string chars;
    } cases[] = {{"\xE9t\xE9", u"\u00E9t\u00E9"}, {"\xC3\xA9t", u"\u00E9t"}, {"", u""}};
    for (const auto& c : cases) {
        CEnhMetaFile mf = RecordPicture([&](CDC& dc) { dc.TextOut(5, 6, c.stored); });
        Emf e{WriteEnhMetaFile(mf)};
        for (auto& r : e.Records())
            if (r.type == 84) {
                ASSERT_EQ(e.U32(r.at + 44), c.chars.size());
                EXPECT_EQ(e.Chars(r.at + e.U32(r.at + 48), c.chars.size()), c.chars);
            }
    }
}

TEST(FwMetafile, SaveWritesTheFileOrFails) {
    CEnhMetaFile mf = RecordPicture([](CDC& dc) { dc.Rectangle(0, 0, 5, 5); });
    const auto dir = std::filesystem::temp_directory_path() / "orv_fwmetafile";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "pic.emf").string();
    ASSERT_EQ(SaveEnhMetaFile(mf, path), 0);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, WriteEnhMetaFile(mf));
    EXPECT_EQ(SaveEnhMetaFile(mf, (dir / "missing" / "pic.emf").string()), ENOENT);
    std::filesystem::remove_all(dir);
}

// An arc goes through every context: recorded, played back, and written as EMR_ARC with
// its bounding box and the two points of its rays.
TEST(FwMetafile, ArcRoundTripsAndReadsBackFromTheEmf) {
    auto draw = [](CDC& dc) {
        dc.SelectStockObject(LTGRAY_BRUSH);
        dc.Polygon({{50, 50}, {50, 10}, {90, 50}});
        dc.Arc(10, 10, 90, 90, 50, 10, 90, 50);
    };
    CRecordingDC direct;
    draw(direct);
    EXPECT_EQ(direct.OpStrings({"Arc"}), std::vector<std::string>{"Arc(10,10,90,90,50,10,90,50)"});
    const CEnhMetaFile mf = RecordPicture(draw);
    CRecordingDC played;
    EXPECT_TRUE(PlayMetaFile(played, mf));
    EXPECT_EQ(played.OpStrings(), direct.OpStrings());

    Emf e{WriteEnhMetaFile(mf)};
    int arcs = 0;
    for (const auto& r : e.Records()) {
        if (r.type != 45) continue;  // EMR_ARC
        ++arcs;
        ASSERT_EQ(r.size, 40u);
        std::vector<int> fields;
        for (size_t k = 0; k < 8; ++k) fields.push_back(e.I32(r.at + 8 + 4 * k));
        EXPECT_EQ(fields, (std::vector<int>{10, 10, 90, 90, 50, 10, 90, 50}));
    }
    EXPECT_EQ(arcs, 1);
}
