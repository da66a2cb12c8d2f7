// The "Column Adjustment" dialog: its margins when resized, scrolling by the arrows only,
// its help, and the header's drag reaching the widths.
#include <QFrame>
#include <QKeyEvent>
#include <QScrollBar>

#include "framework/ui/headerctrl.h"
#include "framework/ui/help.h"
#include "import_ui_fixture.h"
#include "sample/import_reader.h"
#include "sample/ui/columnadjustdlg.h"

namespace {

using namespace orv_importui;
using orv::CColumnAdjustDlg;

// Thirty lines of a 60-character table, the sample line in row 0.
void FillLong(CColumnAdjustDlg& dlg, orv::CImportSession& session) {
    // Clears the session's lines first, so they hold only what this helper pushes; each pushed
    // line is 20 'a', 20 'b' and 20 'c', 60 characters in all.
    session.lines.clear();
    for (int i = 0; i < 31; ++i) session.lines.push_back(std::string(20, 'a') + std::string(20, 'b') + std::string(20, 'c'));
    orv::FixedWidthLayout layout;
    layout.session = &session;
    layout.window = orv::ChoosePreviewWindow(30, 0);
    layout.sampleLength = 60;
    // Three widths of 20 add up to the sampleLength of 60, so each divider falls exactly where the
    // letter changes from a to b and from b to c.
    layout.widths[0] = 20;
    layout.widths[1] = 20;
    layout.widths[2] = 20;
    dlg.Fill(layout);
}

class ColumnAdjust : public ImportApp {};

TEST_F(ColumnAdjust, ResizingKeepsTheMarginsAndOnlyArrowsScroll) {
    orv::CImportSession session;
    CColumnAdjustDlg dlg;
    FillLong(dlg, session);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    EXPECT_EQ(dlg.windowTitle(), "Column Adjustment");
    // Checks one larger and one smaller size so the margins are shown to be recomputed on every
    // resize; Pump lets the resize and layout events run before the geometry is read.
    for (QSize size : {QSize(700, 500), QSize(450, 320)}) {
        dlg.resize(size);
        Pump();
        const QRect frame = dlg.FrameControl()->geometry();
        const QRect ok = dlg.GetDlgItem(orv::IDOK)->geometry();
        // QRect::right() is left + width - 1, hence the + 1 when measuring the gap from the
        // frame's right edge to the dialog's edge.
        EXPECT_EQ(dlg.width() - (frame.right() + 1), frame.left()) << size.width();  // equal side margins
        EXPECT_EQ(dlg.height() - (ok.bottom() + 1), frame.top()) << size.height();  // below the buttons as above the frame
        EXPECT_EQ(dlg.m_columns.geometry(), frame.adjusted(2, 2, -2, -2));
    }

    orv::CFixedColumnsDlg& preview = dlg.m_columns;
    const int cw = preview.m_layout.charWidth;
    const int lh = preview.m_layout.lineHeight;
    QScrollBar* h = preview.HorizontalBar();
    QScrollBar* v = preview.VerticalBar();
    // Page steps, jumps to the maximum and slider moves must all leave both positions at 0; only
    // the single-step arrows scroll.
    for (auto action : {QAbstractSlider::SliderPageStepAdd, QAbstractSlider::SliderToMaximum, QAbstractSlider::SliderMove}) {
        h->triggerAction(action);
        v->triggerAction(action);
        EXPECT_EQ(preview.HPosition(), 0) << action;
        EXPECT_EQ(preview.VPosition(), 0) << action;
    }
    const int headerLeft = preview.Header()->x();
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // One arrow step moves by one character width horizontally and one line height vertically.
    EXPECT_EQ(preview.HPosition(), cw);
    EXPECT_EQ(preview.Header()->x(), headerLeft - cw);  // the header moves with the text
    EXPECT_EQ(preview.VPosition(), lh);
    // The text's top moves up by one line height from 20, while the header stays at y 0.
    EXPECT_EQ(preview.m_layout.textTop, 20 - lh);
    EXPECT_EQ(preview.Header()->y(), 0);  // and stays on top
    // Starting from cw, the first step back returns to 0 and the second must be clamped there.
    h->triggerAction(QAbstractSlider::SliderSingleStepSub);
    h->triggerAction(QAbstractSlider::SliderSingleStepSub);  // not past the start
    EXPECT_EQ(preview.HPosition(), 0);
    EXPECT_TRUE(SavePicture(&dlg, "column_adjust_resized.png"));
}

TEST_F(ColumnAdjust, HeaderDragReachesTheWidthsAndF1AsksHelp) {
    orv::CImportSession session;
    CColumnAdjustDlg dlg;
    FillLong(dlg, session);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    orv::CFixedColumnsDlg& preview = dlg.m_columns;
    const int cw = preview.m_layout.charWidth;
    // The header shows 30 items, and the first one is 20 characters wide in pixels, matching
    // widths[0].
    EXPECT_EQ(preview.Header()->GetItemCount(), 30);
    EXPECT_EQ(preview.Header()->GetItemText(29), "^");
    EXPECT_EQ(preview.Header()->GetItemWidth(0), 20 * cw);
    // The header's end of a drag: column A to 25 characters swallows 5 of column B.
    orv::HeaderNotify n;
    n.code = orv::HDN_ENDTRACK;
    n.item = 0;
    n.width = 25 * cw;
    // Calling the header's m_onNotify directly delivers the HDN_ENDTRACK notification as a real
    // drag would.
    preview.Header()->m_onNotify(n);
    // A grows from 20 to 25 and B shrinks from 20 to 15, so the total stays 60; C keeps its 20.
    EXPECT_EQ(dlg.Widths()[0], 25);
    EXPECT_EQ(dlg.Widths()[1], 15);
    EXPECT_EQ(dlg.Widths()[2], 20);
    EXPECT_EQ(preview.Header()->GetItemWidth(1), 15 * cw);

    // sendEvent delivers the F1 press synchronously, so the help request is already recorded when
    // the next line checks it.
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &f1);
    ASSERT_FALSE(orv::HelpRequests().empty());
    EXPECT_EQ(orv::HelpRequests().back().context, 131404u);
}

}  // namespace
