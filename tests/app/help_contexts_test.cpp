// Help by window: every help context that the program's windows and dialogs register opens
// a page of its own (not the contents), and F1 pressed inside each window, also on a control
// of a panel laid into it, asks for a registered context.
#include <QCheckBox>
#include <QTreeWidget>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRegularExpression>
#include <set>

#include "framework/ui/help.h"
#include "framework/ui/modalrunner.h"
#include "graph_fixture.h"
#include "models/ui/childbutton.h"
#include "models/ui/pedigreeselectdlg.h"
#include "models/ui/segrmodeldlg.h"
#include "optim/ui/paramtabledlg.h"
#include "sample/import_reader.h"
#include "sample/ui/importcolumnsdlg.h"
#include "sample/ui/traitimportdlg.h"
#include "simul/ui/additionaltraitdlg.h"
#include "simul/ui/simulpropdlg.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv_graphtest;

// F1 pressed on a widget, delivered as the keyboard delivers it: in the widget's window,
// made the active one (whose shortcuts come first), then to the widget and, when it leaves
// the key, to its parents.
void PressF1(QWidget* w) {
    QWidget* window = w->window();
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

// The context of the last help request; 0 when there was none since the last clear.
uint32_t AskedContext() {
    const auto& requests = orv::HelpRequests();
    return requests.empty() ? 0u : requests.back().context;
}

// The page's title, empty when the file cannot be read.
QString PageTitle(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    const QRegularExpression title("<title>([^<]*)</title>");
    return title.match(QString::fromUtf8(file.readAll())).captured(1);
}

class HelpContexts : public GraphAppTest {
protected:
    // Asks for help through f and returns the context asked for.
    template <class F>
    uint32_t Asked(F f) {
        orv::ClearHelpRequests();
        f();
        m_asked.insert(AskedContext());
        return AskedContext();
    }
    std::set<uint32_t> m_asked;
};

TEST_F(HelpContexts, EveryRegisteredContextOpensAPageOfItsOwn) {
    ASSERT_TRUE(Start());
    const std::vector<orv::HelpTopic>& topics = orv::RegisteredHelpTopics();
    ASSERT_GE(topics.size(), 15u);
    const QString contentsTitle = PageTitle(orv::HelpPagePath(0, true));
    ASSERT_FALSE(contentsTitle.isEmpty());
    std::set<QString> titles;
    for (const orv::HelpTopic& t : topics) {
        SCOPED_TRACE(t.owner + " (" + std::to_string(t.context) + ")");
        const QString page = orv::HelpPagePath(t.context, false);
        EXPECT_EQ(QFileInfo(page).fileName(), QString::number(t.context) + ".html");
        const QString title = PageTitle(page);
        EXPECT_FALSE(title.isEmpty());
        EXPECT_NE(title, contentsTitle);
        titles.insert(title);
    }
    // One page a window: no two contexts share a title.
    std::set<uint32_t> contexts;
    for (const orv::HelpTopic& t : topics) contexts.insert(t.context);
    EXPECT_EQ(titles.size(), contexts.size());
}

TEST_F(HelpContexts, F1InEachWindowAsksForARegisteredContext) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CVesku1View* view = dynamic_cast<orv::CVesku1View*>(doc->m_pView);
    ASSERT_NE(view, nullptr);

    // The graph window and the new-curve dialog.
    NewCurve("Height", "Cholesterol");
    orv::CChildGraph* graph = ActiveGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(Asked([&] { PressF1(graph); }), 8u);
    {
        orv::CNewCurveDlg dlg(doc);
        dlg.setModal(false);
        dlg.Create(nullptr, false);
        EXPECT_EQ(Asked([&] { PressF1(dlg.GetDlgItem(orv::CNewCurveDlg::IDC_TRAIT)); }),
                  orv::CNewCurveDlg::kHelpNewCurve);
    }

    // The segregation window: its frame, a control of its dialog and the parameter table laid
    // into the dialog all open the window's page.
    view->OnCmdMsg(orv::res::ID_SEGREGATION_CONVENTIONAL, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    auto* segr = dynamic_cast<orv::CChildButton*>(doc->childWindows.back());
    ASSERT_NE(segr, nullptr);
    EXPECT_EQ(Asked([&] { PressF1(segr); }), 11u);
    EXPECT_EQ(Asked([&] { PressF1(segr->Dialog()->GetDlgItem(orv::segr_ids::kRun)); }), 11u);
    EXPECT_EQ(Asked([&] { PressF1(segr->Dialog()->Panel()); }), 11u);

    // The pedigree selection dialog of that window.
    orv::SetModalRunner<orv::CPedigreeSelectDlg>([&](orv::CPedigreeSelectDlg& p) {
        p.Create(nullptr, false);
        EXPECT_EQ(Asked([&] { PressF1(p.List()); }), orv::CPedigreeSelectDlg::kHelpContext);
        p.OnCancel();
        return p.result();
    });
    segr->Dialog()->SendCommand(orv::segr_ids::kPedigreeList);
    orv::SetModalRunner<orv::CPedigreeSelectDlg>(nullptr);

    // The import options dialog, on a sample with individuals and on an empty one.
    {
        orv::CTraitImportDlg traits(*doc);
        traits.Create(nullptr, false);
        EXPECT_EQ(Asked([&] { PressF1(traits.GetDlgItem(orv::CTraitImportDlg::IDC_PROCESS_MARKER_ERRORS)); }),
                  131647u);
    }
    orv::CVesku1View* empty = OpenSample([](orv::CVesku1Doc&) {});
    ASSERT_NE(empty, nullptr);
    {
        orv::CTraitImportDlg sample(*empty->GetDocument());
        sample.Create(nullptr, false);
        EXPECT_EQ(Asked([&] { PressF1(sample.GetDlgItem(orv::CTraitImportDlg::IDC_PROCESS_MARKER_ERRORS)); }), 21u);
    }

    // The column panel of an import, and the sample window around it.
    const QString table = m_dir.filePath("help.txt");
    {
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Ped\tId\tFa\tMo\tSex\tPb\tH\n1\t1\t0\t0\t1\t1\t170\n1\t2\t0\t0\t2\t1\t160\n1\t3\t1\t2\t1\t2\t150\n");
    }
    ASSERT_TRUE(orv::BeginImport(*empty->GetDocument(), empty->m_import, table.toStdString()));
    Pump();
    auto* panel = dynamic_cast<orv::CImportColumnsDlg*>(empty->GetDocument()->m_pImportPanel);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Asked([&] { PressF1(panel->GetDlgItem(orv::IDOK)); }), orv::CImportColumnsDlg::kHelpContext);
    EXPECT_EQ(Asked([&] { PressF1(empty->GetParentFrame()); }), orv::CImportColumnsDlg::kHelpContext);

    // Every context asked for is registered and has its page.
    std::set<uint32_t> registered;
    for (const orv::HelpTopic& t : orv::RegisteredHelpTopics()) registered.insert(t.context);
    for (uint32_t context : m_asked) {
        EXPECT_TRUE(registered.count(context) != 0) << context;
        EXPECT_EQ(QFileInfo(orv::HelpPagePath(context, false)).fileName(), QString::number(context) + ".html")
            << context;
    }
}

// Serial/Trait Model of the sample window opens "Simulation properties": F1 on its controls
// opens the dialog's own page, not the contents; so does the second trait's dialog.
TEST_F(HelpContexts, F1InTheTraitModelDialogsOpensTheirOwnPages) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    Pump();
    const QString contents = orv::HelpPagePath(0, true);
    uint32_t asked = 0, onList = 0;
    bool shown = false;
    orv::SetModalRunner<orv::CSimulPropDlg>([&](orv::CSimulPropDlg& d) {
        d.Create(nullptr, false);
        shown = d.windowTitle() == "Simulation properties";
        asked = Asked([&] { PressF1(d.GetDlgItem(orv::IDC_TM_PROBABILITY)); });
        onList = Asked([&] { PressF1(d.GetDlgItem(orv::IDC_TM_MARKER_LIST)); });
        return int(orv::IDCANCEL);
    });
    // Serial/Trait Model as the menu sends it: through the main frame, enabled for the sample.
    ASSERT_EQ(Frame()->GetActiveDocument(), doc);
    ASSERT_TRUE(Frame()->QueryCommandUI(orv::res::ID_TRAIT_MODEL).m_bEnabled);
    Frame()->OnCommand(orv::res::ID_TRAIT_MODEL);
    ASSERT_TRUE(shown);
    EXPECT_EQ(asked, orv::CSimulPropDlg::kHelpContext);
    EXPECT_EQ(onList, orv::CSimulPropDlg::kHelpContext);
    const QString page = orv::HelpPagePath(asked, false);
    EXPECT_NE(page, contents);
    EXPECT_EQ(PageTitle(page), "Simulation properties");

    orv::CAdditionalTraitDlg second;
    second.Create(nullptr, false);
    const uint32_t secondAsked = Asked([&] { PressF1(second.GetDlgItem(orv::IDC_TM_HERIT)); });
    EXPECT_EQ(secondAsked, orv::CAdditionalTraitDlg::kHelpContext);
    EXPECT_EQ(PageTitle(orv::HelpPagePath(secondAsked, false)), "Additional trait");
}

}  // namespace
