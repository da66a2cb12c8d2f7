// A sample, or a Simulation, with members but no traits: its sheet names the fixed columns
// when it is shown, and again when the saved file is opened (not the letters "A", "B", ...
// of an empty sheet).
#include <QDir>
#include <QFileInfo>

#include "app/simulview.h"
#include "framework/ui/filedialogs.h"
#include "pictures_fixture.h"
#include "res/resource.h"
#include "simul/simuldoc.h"

namespace {

using namespace orv;
using namespace orv_apptest;

class SheetTitlesAfterReopen : public PictureTest {
protected:
    static std::vector<std::string> FixedTitles(const CVesku1View* view) {
        std::vector<std::string> titles;
        for (int i = 0; i < CVesku1View::kFixedColumns; ++i) titles.push_back(view->HeaderItemText(i));
        return titles;
    }
    // A window of template 0 (Sample) or 1 (Simulation) on two built trios.
    CVesku1View* OpenTrios(int templateIndex) {
        CMultiDocTemplate* tmpl = m_app->GetDocTemplate(templateIndex);
        auto* doc = dynamic_cast<CVesku1Doc*>(tmpl->NewDocument());
        if (doc == nullptr) return nullptr;
        Trios(*doc, 2, 0);
        orv::smptest::BuildStructure(*doc);
        CMDIChildWnd* frame = tmpl->CreateNewFrame(doc, nullptr);
        if (frame == nullptr) return nullptr;
        frame->resize(900, 500);
        tmpl->InitialUpdateFrame(frame, doc, true);
        Pump();
        doc->UpdateAllViews(nullptr);  // as every change to the sample does
        Pump();
        return dynamic_cast<CVesku1View*>(doc->m_pView);
    }
};

TEST_F(SheetTitlesAfterReopen, SampleAndSimulationWithoutTraits) {
    const std::vector<std::string> named = {"No.", "Pedigree", "Individ", "Father", "Mother", "Sex", "Proband"};
    struct Case {
        int templateIndex;
        const char* file;
    };
    for (const Case& c : {Case{0, "trios.smp"}, Case{1, "trios.sim"}}) {
        SCOPED_TRACE(c.file);
        CVesku1View* view = OpenTrios(c.templateIndex);
        ASSERT_NE(view, nullptr);
        CVesku1Doc* doc = view->GetDocument();
        ASSERT_TRUE(doc->traitList.empty());
        EXPECT_EQ(FixedTitles(view), named);  // before the save

        const std::string path = QDir(m_dir.path()).filePath(c.file).toStdString();
        // File/Save As through the main window, as a user saves it.
        ScriptedFileDialogs files;
        files.Answer(path);
        EXPECT_TRUE(Frame()->OnCommand(res::ID_FILE_SAVE_AS));
        Pump();
        ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
        ASSERT_EQ(doc->GetPathName(), path);
        view->GetParentFrame()->close();
        Pump();
        files.Answer(path);
        EXPECT_TRUE(Frame()->OnCommand(res::ID_FILE_OPEN));
        Pump();
        EXPECT_TRUE(m_boxes->Texts().empty());
        auto* opened = dynamic_cast<CVesku1Doc*>(Frame()->GetActiveDocument());
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->GetPathName(), path);
        EXPECT_EQ(opened->m_nIndividuals, 6);
        EXPECT_EQ(c.templateIndex == 1, dynamic_cast<CSimulDoc*>(opened) != nullptr);
        auto* reopened = dynamic_cast<CVesku1View*>(opened->m_pView);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(FixedTitles(reopened), named);  // after the reopening, as before the save
        EXPECT_EQ(reopened->HeaderItemText(7), "H");  // the first free column keeps its letter
        reopened->GetParentFrame()->close();
        Pump();
    }
}

}  // namespace
