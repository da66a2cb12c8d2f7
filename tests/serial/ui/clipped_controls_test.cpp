// The "Add LH Ratio Test" dialog's labels hold their texts in the dialog's font, and the
// edits beside them start after them.
#include <QFontMetrics>
#include <QImage>
#include <QLabel>

#include "serial/ui/lhratiodlg.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace orv_apptest;
using orv::CLHRatioTestDlg;

class ClippedControls : public AppTest {};

TEST_F(ClippedControls, LHRatioLabelsHoldTheirTexts) {
    CLHRatioTestDlg dlg;
    dlg.m_models = {{"Seg free", 1, 0}, {"Seg limited", 2, 0}};
    ASSERT_TRUE(dlg.Create(nullptr, true));
    Pump();
    auto label = [&](const QString& text) -> QLabel* {
        for (QLabel* l : dlg.findChildren<QLabel*>())
            if (l->text() == text) return l;
        return nullptr;
    };
    struct Case {
        QString text;
        std::vector<int> right;  // the controls of its row, left to right
    };
    const std::vector<Case> cases = {
        {"Free Model", {CLHRatioTestDlg::IDC_FREE_MODEL}},
        {"Limited Model", {CLHRatioTestDlg::IDC_LIMITED_MODEL}},
        {"Degrees of Freedom", {CLHRatioTestDlg::IDC_DF, CLHRatioTestDlg::IDC_DF_SPIN}},
        {"Relative error for simulation", {CLHRatioTestDlg::IDC_REL_ERROR}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QLabel* l = label(c.text);
        ASSERT_NE(l, nullptr);
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(c.text));
        int right = l->geometry().right();
        for (int id : c.right) {
            QWidget* w = dlg.GetDlgItem(id);
            ASSERT_NE(w, nullptr);
            EXPECT_LT(right, w->x()) << id;
            EXPECT_LE(w->geometry().right(), dlg.width() - 1) << id;
            right = w->geometry().right();
        }
    }
    // The edit still holds a two-digit number.
    QWidget* df = dlg.GetDlgItem(CLHRatioTestDlg::IDC_DF);
    EXPECT_GE(df->width(), df->fontMetrics().horizontalAdvance("10"));
    EXPECT_TRUE(dlg.grab().toImage().save(QString(ORV_TEST_ARTIFACT_DIR) + "/clipped_lh_ratio.png"));
    dlg.close();
}

}  // namespace
