// The program with a sample for the graph window's tests: the bundled example or the small
// trait sample, View/Curves/New answered without a screen, and the graph's dialogs answered
// by the test.
#pragma once
#include <QComboBox>
#include <QFileInfo>
#include <cstdlib>
#include <string>

#include "app/childgraph.h"
#include "app/newcurvedlg.h"
#include "app_fixture.h"
#include "framework/ui/mdiframe.h"
#include "graphs/ui/curveselectdlg.h"
#include "graphs/ui/graphpropertiesdlg.h"
#include "graphs/ui/polypowerdlg.h"
#include "framework/ui/modalrunner.h"
#include "res/resource.h"
#include "tests/sample/smp_fixture.h"
#include "tests/common/test_files.h"

namespace orv_graphtest {

using orv_apptest::Pump;

class GraphAppTest : public orv_apptest::AppTest {
protected:
    void TearDown() override {
        orv::ClearModalRunners();
        AppTest::TearDown();
    }
    // Opens the bundled example and returns its document.
    orv::CVesku1Doc* OpenExample() {
        return dynamic_cast<orv::CVesku1Doc*>(m_app->OpenDocumentFile(orv_test::ExampleCopy("example.smp")));
    }
    // The small trait sample: Age (key 1, integer) and Height (key 2, real) among others.
    orv::CVesku1Doc* OpenTraitSample() {
        orv::CVesku1View* view = OpenSample([](orv::CVesku1Doc& doc) { orv::smptest::MakeTraitSample(doc); });
        return view != nullptr ? view->GetDocument() : nullptr;
    }
    orv::CChildGraph* ActiveGraph() const { return dynamic_cast<orv::CChildGraph*>(Frame()->MDIGetActive()); }
    // Runs View/Curves/New choosing Y and X by name, a grouping item and a group value
    // item (-1 none).
    void NewCurve(const std::string& y, const std::string& x, int groupItem = 0, int valueItem = -1,
                  const std::string& title = std::string()) {
        orv::SetModalRunner<orv::CNewCurveDlg>([=](orv::CNewCurveDlg& dlg) {
            dlg.setModal(false);
            dlg.Create(nullptr, false);
            auto* yl = qobject_cast<QComboBox*>(dlg.GetDlgItem(orv::CNewCurveDlg::IDC_TRAIT));
            auto* xl = qobject_cast<QComboBox*>(dlg.GetDlgItem(orv::CNewCurveDlg::IDC_COVARIATE));
            auto* gl = qobject_cast<QComboBox*>(dlg.GetDlgItem(orv::CNewCurveDlg::IDC_GROUP));
            auto* vl = qobject_cast<QComboBox*>(dlg.GetDlgItem(orv::CNewCurveDlg::IDC_GROUP_VALUE));
            yl->setCurrentIndex(yl->findText(QString::fromStdString(y)));
            xl->setCurrentIndex(xl->findText(QString::fromStdString(x)));
            gl->setCurrentIndex(groupItem);
            dlg.SendCommand(orv::CNewCurveDlg::IDC_GROUP, orv::CBN_SELCHANGE);
            if (valueItem >= 0) {
                vl->setCurrentIndex(valueItem);
                dlg.SendCommand(orv::CNewCurveDlg::IDC_GROUP_VALUE, orv::CBN_SELCHANGE);
            }
            dlg.SetDlgItemText(orv::CNewCurveDlg::IDC_TITLE, title);
            dlg.SendCommand(orv::IDOK);
            return static_cast<int>(orv::IDOK);
        });
        Frame()->OnCommand(orv::res::ID_CURVES_NEW);
        Pump();
    }
};

}  // namespace orv_graphtest
