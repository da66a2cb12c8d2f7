// The model host window with a segregation dialog registered for its kinds: titles by
// kind, a kind without a dialog opening nothing, Copy of rows 0-49 onto the system
// clipboard and Paste, the refused close during a run and the help contexts.
#include <QApplication>
#include <QClipboard>

#include "archive/formatnumber.h"
#include "framework/ui/help.h"
#include "models/ui/marsegchild.h"
#include "segr_fixture.h"

namespace {

using namespace orv_apptest;

class ModelHostWindow : public SegrTest {
protected:
    void SetUp() override {
        SegrTest::SetUp();
        // Kind 0 is the marker segregation dialog the program registers; two other kinds
        // stand in with the segregation dialog.
        for (int kind : {4, 6})
            orv::RegisterMarSegDialog(kind, [](const orv::MarSegDialogArgs& a, QWidget* parent) -> orv::CDialog* {
                auto* d = new orv::CSegrModelDlg(*a.host->m_pDoc, *a.host->m_pStaging);
                if (!d->CreateModeless(parent)) {
                    delete d;
                    return nullptr;
                }
                return d;
            });
        // Every kind has its dialog now: the triangle matrix's is taken away to stand for a
        // kind without one.
        orv::RegisterMarSegDialog(7, nullptr);
    }
    void TearDown() override {
        for (int kind : {4, 6}) orv::RegisterMarSegDialog(kind, nullptr);
        SegrTest::TearDown();
    }
    orv::CMarSegChild* Host(orv::CVesku1Doc* doc, int kind) {
        return dynamic_cast<orv::CMarSegChild*>(
            orv::LaunchModelWindow(*ViewOf(doc), orv::ModelWindowClass::MarSegChild, kind, orv::LaunchSpec{}));
    }
};

TEST_F(ModelHostWindow, TitlesByKindAndAKindWithoutADialog) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CMarSegChild* marker = Host(doc, 0);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->windowTitle().toStdString(), doc->GetTitle() + " - Marker Segregation Model 1");
    ASSERT_NE(marker->SegrDialog(), nullptr);
    EXPECT_TRUE(marker->isMaximized());
    orv::CMarSegChild* quasi = Host(doc, 6);
    ASSERT_NE(quasi, nullptr);
    EXPECT_EQ(quasi->windowTitle().toStdString(), doc->GetTitle() + " - Quasi-VCModel 2");
    EXPECT_EQ(quasi->SegrDialog(), nullptr);  // only kinds 0 to 2 hold a segregation dialog
    // A kind without a dialog: nothing opens, nothing is listed or counted.
    const size_t listed = doc->childWindows.size();
    ASSERT_FALSE(orv::HasMarSegDialog(7));
    EXPECT_EQ(Host(doc, 7), nullptr);
    Pump();
    EXPECT_EQ(doc->childWindows.size(), listed);
    EXPECT_EQ(doc->m_nModelWindows, 2);

    struct Help {
        orv::CMarSegChild* w;
        std::vector<uint32_t> contexts;
    };
    orv::CMarSegChild* interval = Host(doc, 4);
    ASSERT_NE(interval, nullptr);
    for (const Help& h : {Help{marker, {30}}, Help{quasi, {46}}, Help{interval, {}}}) {
        orv::ClearHelpRequests();
        h.w->OnHelpInfo();
        std::vector<uint32_t> asked;
        for (const orv::HelpRequest& r : orv::HelpRequests()) asked.push_back(r.context);
        EXPECT_EQ(asked, h.contexts);
    }
}

TEST_F(ModelHostWindow, CopyPutsFiftyLinesOnTheClipboardAndPasteTakesRowsTo49) {
    orv::g_ParamClipboard = orv::ParamClipboard{};
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CMarSegChild* a = Host(doc, 0);
    orv::CMarSegChild* b = Host(doc, 0);
    orv::CChildButton* plain = Launch(*ViewOf(doc), doc);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(plain, nullptr);
    orv::CCmdUI paste(orv::res::ID_EDIT_PASTE_PROGRAM);
    b->OnCmdMsg(orv::res::ID_EDIT_PASTE_PROGRAM, orv::CN_UPDATE_COMMAND_UI, &paste, nullptr);
    EXPECT_FALSE(paste.m_bEnabled);

    orv::CParamTableDlg* pa = a->SegrDialog()->Panel();
    for (int r = 0; r < 50; ++r) pa->m_rows[r].value = 0.5 * r;
    a->OnCmdMsg(orv::res::ID_EDIT_COPY_PICTURE, orv::CN_COMMAND, nullptr, nullptr);
    const QString text = QApplication::clipboard()->text();
    const QStringList lines = text.split("\r\n");
    ASSERT_EQ(lines.size(), 51);  // 50 lines, each ended by CR LF
    EXPECT_TRUE(lines[50].isEmpty());
    for (int r = 0; r < 50; ++r)
        EXPECT_EQ(lines[r].toStdString(), orv::FormatNumber(r) + "\t" + orv::FormatNumber(0.5 * r)) << r;

    orv::CParamTableDlg* pb = b->SegrDialog()->Panel();
    orv::CParamTableDlg* pc = plain->Dialog()->Panel();
    for (int r = 0; r < 50; ++r) pb->m_rows[r].value = pc->m_rows[r].value = -7;
    for (orv::CCmdTarget* t : {static_cast<orv::CCmdTarget*>(b), static_cast<orv::CCmdTarget*>(plain)}) {
        orv::CCmdUI ui(orv::res::ID_EDIT_PASTE_PROGRAM);
        t->OnCmdMsg(orv::res::ID_EDIT_PASTE_PROGRAM, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr);
        EXPECT_TRUE(ui.m_bEnabled);
        t->OnCmdMsg(orv::res::ID_EDIT_PASTE_PROGRAM, orv::CN_COMMAND, nullptr, nullptr);
    }
    EXPECT_EQ(pb->m_rows[49].value, 24.5);  // the host takes row 49 too
    EXPECT_EQ(pc->m_rows[49].value, -7);    // the segregation window stops at 48
    EXPECT_EQ(pc->m_rows[48].value, 24.0);
    // Copy belongs to the marker-segregation kind.
    orv::CCmdUI copy(orv::res::ID_EDIT_COPY_PICTURE);
    orv::CMarSegChild* quasi = Host(doc, 6);
    ASSERT_NE(quasi, nullptr);
    quasi->OnCmdMsg(orv::res::ID_EDIT_COPY_PICTURE, orv::CN_UPDATE_COMMAND_UI, &copy, nullptr);
    EXPECT_FALSE(copy.m_bEnabled);
}

TEST_F(ModelHostWindow, CloseIsRefusedWhileTheHostedDialogMaximises) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CMarSegChild* w = Host(doc, 0);
    ASSERT_NE(w, nullptr);
    w->SegrDialog()->SendCommand(orv::segr_ids::kRun);
    w->close();
    Pump();
    ASSERT_FALSE(m_boxes->Texts().empty());
    EXPECT_EQ(m_boxes->Texts().front(), orv::CVesku1Doc::kMsgMaximizing);
    EXPECT_EQ(dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back()), w);
    ASSERT_TRUE(WaitForEnd());
    w->close();
    Pump();
    EXPECT_TRUE(doc->childWindows.empty());
}

}  // namespace
