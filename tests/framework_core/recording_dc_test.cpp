/*
 * Checks the recording device context. Each drawing call is logged as a string and can be filtered
 * by operation name. SaveDC and RestoreDC bring back the selected state. Text is measured from the
 * selected font, and device capabilities can be set to act like a printer.
 */
#include <gtest/gtest.h>

#include "framework/core/dc.h"

namespace {

TEST(FwRecordingDC, LogsOperationsAndRestoresState) {
    orv::CRecordingDC dc;
    // SelectPen returns the pen it replaced, here the default one.
    orv::LogPen old = dc.SelectPen({orv::PS_SOLID, 2, orv::RGB(255, 0, 0)});
    EXPECT_EQ(old, orv::LogPen{});
    dc.MoveTo(1, 2);
    dc.LineTo(30, 2);
    dc.Rectangle(orv::CRect{0, 0, 10, 5});
    dc.SetBkMode(orv::TRANSPARENT);
    dc.TextOut(4, 5, "Ped 1");
    dc.SelectPen(old);
    // RGB(255,0,0) packs red into the low byte, so the pen logs colour 255. Reselecting the
    // default pen logs width 1.
    EXPECT_EQ(dc.OpStrings(), (std::vector<std::string>{"SelectPen(0,2,255)", "MoveTo(1,2)", "LineTo(30,2)",
                                                          "Rectangle(0,0,10,5)", "SetBkMode(1)",
                                                          "TextOut(4,5,\"Ped 1\")", "SelectPen(0,1,0)"}));
    // Only operations with the listed names are returned, in the order they were made.
    EXPECT_EQ(dc.OpStrings({"LineTo", "TextOut"}),
              (std::vector<std::string>{"LineTo(30,2)", "TextOut(4,5,\"Ped 1\")"}));

    int saved = dc.SaveDC();
    dc.SetTextColor(orv::RGB(0, 0, 255));
    dc.SelectFont({-20, 0, 0, orv::FW_BOLD, false, false, false, "Times New Roman"});
    // The text colour and font return to their state at SaveDC. The background mode set before
    // SaveDC stays TRANSPARENT.
    EXPECT_TRUE(dc.RestoreDC(saved));
    EXPECT_EQ(dc.TextColor(), orv::RGB(0, 0, 0));
    EXPECT_EQ(dc.GetCurrentFont().faceName, "MS Sans Serif");
    EXPECT_EQ(dc.BkMode(), orv::TRANSPARENT);
    // With the one saved state already restored, RestoreDC(-1) fails.
    EXPECT_FALSE(dc.RestoreDC(-1));
}

TEST(FwRecordingDC, TextExtentAndDeviceCaps) {
    orv::CRecordingDC dc;
    dc.SelectFont({16, 6, 0, orv::FW_NORMAL, false, false, false, "MS Sans Serif"});
    // Six characters of width 6 give 36, with the height 16 as given.
    EXPECT_EQ(dc.GetTextExtent("STRING"), (orv::CSize{36, 16}));
    dc.SelectFont({-20, 0, 0, orv::FW_NORMAL, false, false, false, "Times New Roman"});
    // A height of -20 with width 0 gives 10 per character: "abc" is 30 by 20.
    EXPECT_EQ(dc.GetTextExtent("abc"), (orv::CSize{30, 20}));
    orv::CRect r{5, 5, 0, 0};
    dc.DrawText("abcd", r, orv::DT_CALCRECT);
    // At 10 by 20, "abcd" is 40 by 20, so the rectangle starting at (5,5) grows to (45,25).
    EXPECT_EQ(r, (orv::CRect{5, 5, 45, 25}));
    EXPECT_TRUE(dc.OpStrings({"DrawText"}).empty());  // measuring draws nothing

    // A printer-like device: 600 dpi on 210 x 297 mm.
    dc.SetDeviceCaps(orv::LOGPIXELSX, 600);
    dc.SetDeviceCaps(orv::HORZSIZE, 210);
    dc.SetPrinting(true);
    EXPECT_EQ(dc.GetDeviceCaps(orv::LOGPIXELSX), 600);
    EXPECT_EQ(dc.GetDeviceCaps(orv::HORZSIZE), 210);
    // VERTSIZE was not set, so it does not follow the 297 mm above.
    EXPECT_EQ(dc.GetDeviceCaps(orv::VERTSIZE), 203);
    EXPECT_TRUE(dc.IsPrinting());
    // Red is the low byte and blue the high one, so GetBValue gives 3.
    EXPECT_EQ(orv::RGB(192, 192, 192), 0xC0C0C0u);
    EXPECT_EQ(orv::GetBValue(orv::RGB(1, 2, 3)), 3);
}

}  // namespace
