// The segregation window's prediction commands and its fixed-column export.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "framework/ui/filedialogs.h"
#include "library/interface/vesku_dll.h"
#include "optim/optim.h"
#include "sample/traitchar.h"
#include "segr_fixture.h"

namespace {

using namespace orv_apptest;
using orv::segr_ids::kRun;
using orv::segr_ids::kSave;


// The genotype command runs first and appends a marker trait at the back of the document's trait
// list, so the test reads its results from traitList.back(); the value prediction that follows
// then becomes the new back.
TEST_F(SegrEndToEnd, PredictedGenotypesThenPredictedValues) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CChildButton* w = Launch(*ViewOf(doc), doc);
    ASSERT_NE(w, nullptr);
    orv::CSegrModelDlg* dlg = w->Dialog();
    // N bounds both loops over the per-individual columns, which are indexed by the added trait's
    // slot.
    const int32_t N = doc->m_nIndividuals;
    w->OnCmdMsg(orv::res::ID_ADD_TRAIT_PREDICTION_GT, orv::CN_COMMAND, nullptr, nullptr);
    ASSERT_TRUE(WaitForEnd());
    Pump();
    const orv::TraitChar& gt = *doc->traitList.back();
    EXPECT_EQ(gt.m_nType, orv::TraitChar::kMarker);
    EXPECT_EQ(gt.m_nOriginKind, 5);
    // rfind with start position 0 is a prefix test: the description must begin with this text, and
    // the trait name follows it.
    EXPECT_EQ(gt.m_strDescription.rfind("Trait Prediction of Segregation Model(GT)\r\nTrait ", 0), 0u);
    int typed = 0;
    for (int32_t i = 0; i < N; ++i) {
        const int32_t code = doc->ptextmas[gt.m_nSlot][i];
        // Only the codes 0, 1, 2 and 4 are accepted; 0 counts as untyped, so at least one
        // individual must get a nonzero code.
        EXPECT_TRUE(code == 0 || code == 1 || code == 2 || code == 4) << i;
        typed += code > 0 ? 1 : 0;
    }
    EXPECT_GT(typed, 0);

    // The prediction of values that follows runs in expectation mode: real values, not codes.
    m_boxes->Clear();
    w->OnCmdMsg(orv::res::ID_ADD_TRAIT_PREDICTION, orv::CN_COMMAND, nullptr, nullptr);
    ASSERT_TRUE(WaitForEnd());
    Pump();
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CSegrModel::kMsgFinished});
    const orv::TraitChar& pred = *doc->traitList.back();
    EXPECT_EQ(pred.m_nType, orv::TraitChar::kReal);
    EXPECT_EQ(pred.m_nOriginKind, 7);
    // The variance decomposition is appended to the prediction's origin text.
    EXPECT_NE(pred.m_strOrigin.find("Parameters:"), std::string::npos);
    const orv::TraitChar* trait = doc->GetTrait(dlg->m_trait.m_nTraitKey);
    ASSERT_NE(trait, nullptr);
    int predicted = 0;
    for (int32_t i = 0; i < N; ++i) {
        const float v = doc->pxmas[pred.m_nSlot][i];
        // Values at or above 1e8 mark individuals without a prediction and are left out of the
        // count and the range check.
        if (v >= 1e8f) continue;
        ++predicted;
        // Heights near the trait's own values; a genotype code (1, 2, 4) in float bits would
        // be a denormal.
        EXPECT_GT(v, 100.0f) << i;
        EXPECT_LT(v, 250.0f) << i;
    }
    EXPECT_GT(predicted, 0);
    EXPECT_EQ(dlg->Panel()->m_settings.W(13), 0);
}

// Three export commands against two scripted answers: the first goes to the data file and the
// second to the parameter file, and the third finds no answer and counts as cancelled, yet it is
// still recorded as a request.
TEST_F(SegrWindow, FixedColumnExportByFileType) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CChildButton* w = Launch(*ViewOf(doc), doc);
    ASSERT_NE(w, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    orv::ScriptedFileDialogs files;
    const std::string data = dir.filePath("sample").toStdString();      // no type: data, ".txt"
    const std::string params = dir.filePath("model.par").toStdString();  // parameters
    files.Answer(data);
    files.Answer(params);
    w->OnCmdMsg(orv::res::ID_EXPORT_FIXED_COLUMNS, orv::CN_COMMAND, nullptr, nullptr);
    w->OnCmdMsg(orv::res::ID_EXPORT_FIXED_COLUMNS, orv::CN_COMMAND, nullptr, nullptr);
    w->OnCmdMsg(orv::res::ID_EXPORT_FIXED_COLUMNS, orv::CN_COMMAND, nullptr, nullptr);  // cancelled
    ASSERT_EQ(files.Requests().size(), 3u);
    EXPECT_FALSE(files.Requests()[0].open);
    // The first request is a save dialog that proposes "example" and offers two filters, the
    // second being "*.par", which lets the ".par" answer pick the parameter format.
    EXPECT_EQ(files.Requests()[0].initialPath, "example");
    ASSERT_EQ(files.Requests()[0].filters.size(), 2u);
    EXPECT_EQ(files.Requests()[0].filters[1].pattern, "*.par");

    QFile txt(QString::fromStdString(data + ".txt"));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    // Splitting on '\n' leaves the '\r' of each CRLF line in place, and the final newline yields
    // one empty element, hence the trailing "+ 1" in the size checks.
    const QList<QByteArray> lines = txt.readAll().split('\n');
    char head[16];
    // The header holds two integers, each five characters wide: the individual count and 1.
    std::snprintf(head, sizeof head, "%5i%5i\r", doc->m_nIndividuals, 1);
    EXPECT_EQ(lines[0].toStdString(), head);
    EXPECT_EQ(lines[1].toStdString(), "(7i4)\r");
    EXPECT_EQ(lines[11].toStdString(), w->Dialog()->m_trait.m_strTrait + "\r");
    // Thirteen header lines, one line per individual, then the empty element after the last
    // newline.
    EXPECT_EQ(lines.size(), 13 + doc->m_nIndividuals + 1);

    QFile par(QString::fromStdString(params));
    ASSERT_TRUE(par.open(QIODevice::ReadOnly));
    const QList<QByteArray> plines = par.readAll().split('\n');
    EXPECT_EQ(plines[0].toStdString(), "com.DAT\r");
    // Ten header lines plus one line for each of the 30 parameter slots, plus the empty element.
    EXPECT_EQ(plines.size(), 10 + 30 + 1);
    // Mendelian transmission: the three probabilities fixed and marked -3.
    EXPECT_EQ(plines[37].left(11).toStdString(), "28 TAU1 *-3");
    // No message box was raised by any of the three commands, the cancelled one included.
    EXPECT_TRUE(m_boxes->Texts().empty());
}

}  // namespace
