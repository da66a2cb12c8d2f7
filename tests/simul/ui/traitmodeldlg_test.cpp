// The trait-model dialogs offscreen: a new dialog's controls, clicks on the lists and the
// move buttons, the allele spin, the exchange's refusal, the read-only mode, dialog 540's
// loci, and their pictures.
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include "simul/ui/additionaltraitdlg.h"
#include "simul/ui/simulpropdlg.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace orv_apptest;
using namespace orv;

// Looks a control up by its resource ID: findChild matches the object name, which must be the ID
// written in decimal, and gives null when no child of type W bears it.
template <class W>
W* Item(QWidget* dlg, int id) {
    return dlg->findChild<W*>(QString::number(id));
}
// Row texts in display order, so a list can be compared with an expected vector in one check.
std::vector<std::string> Rows(QListWidget* l) {
    std::vector<std::string> out;
    for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
    return out;
}
// A click on a list's row, as the user makes it.
void Click(QListWidget* l, int row) {
    l->setCurrentRow(row);
    // setCurrentRow does not emit itemClicked, so the signal is emitted by hand to reach the
    // dialog's click handlers.
    emit l->itemClicked(l->item(row));
}
void Choose(QComboBox* c, int index) {
    // A programmatic setCurrentIndex never emits activated, which Qt sends only on a user's
    // choice, so it is emitted here as well.
    c->setCurrentIndex(index);
    emit c->activated(index);
}
// An ASSERT here returns only from this helper, so the calling test goes on after a failed grab or
// save.
void Save(QWidget& dlg, const char* name) {
    const QImage image = dlg.grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QString file = QString(ORV_TEST_ARTIFACT_DIR) + "/" + name;
    ASSERT_TRUE(image.save(file));
    EXPECT_TRUE(QFile::exists(file));
}

class TraitModelDlg : public AppTest {};

TEST_F(TraitModelDlg, WidgetsOfANewDialogAndMovingGenes) {
    CSimulPropDlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr, false));
    EXPECT_EQ(dlg.windowTitle(), "Simulation properties");
    auto* markers = Item<QListWidget>(&dlg, IDC_TM_MARKER_LIST);
    auto* traits = Item<QListWidget>(&dlg, IDC_TM_TRAIT_LIST);
    EXPECT_EQ(Rows(markers), (std::vector<std::string>{"Gen1", "Gen2", "Gen3", "Gen4", "Gen5", "Gen6"}));
    EXPECT_EQ(Item<QLineEdit>(&dlg, IDC_TM_ALLELES)->text(), "2");
    EXPECT_EQ(Item<QComboBox>(&dlg, IDC_TM_FREQ_MODE)->currentText(), "Equal");
    EXPECT_EQ(Item<QComboBox>(&dlg, IDC_TM_INTERVAL)->currentText(), "G1-G2");
    EXPECT_EQ(Item<QLineEdit>(&dlg, IDC_TM_PROBABILITY)->text(), "0.5");

    // Row 2 is Gen3, and its allele count is kept at index 2 of the settings.
    Click(markers, 2);
    Item<QLineEdit>(&dlg, IDC_TM_ALLELES)->setText("4");
    EXPECT_EQ(dlg.m_settings.alleles[2], 4);
    // The spin wraps: up from 5 gives 2.
    Item<QLineEdit>(&dlg, IDC_TM_ALLELES)->setText("5");
    Item<QScrollBar>(&dlg, IDC_TM_ALLELES_SPIN)->setValue(2);
    EXPECT_EQ(dlg.m_settings.alleles[2], 2);
    EXPECT_EQ(Item<QLineEdit>(&dlg, IDC_TM_ALLELES)->text(), "2");
    // From 2, a scroll-bar value of 0 gives 5, so the count moves within 2..5 in both directions.
    Item<QScrollBar>(&dlg, IDC_TM_ALLELES_SPIN)->setValue(0);
    EXPECT_EQ(dlg.m_settings.alleles[2], 5);

    // Moving a gene to the trait list resets its alleles to 2 and gives it a heritability of 0.5.
    Item<QPushButton>(&dlg, IDC_TM_TO_TRAIT)->click();
    EXPECT_EQ(Rows(traits), (std::vector<std::string>{"Gen3"}));
    EXPECT_EQ(dlg.m_settings.alleles[2], 2);
    EXPECT_EQ(dlg.m_settings.herit[0], 0.5);
    EXPECT_EQ(Item<QLineEdit>(&dlg, IDC_TM_HERIT)->text(), "0.5");
    Click(markers, 0);
    Item<QPushButton>(&dlg, IDC_TM_TO_TRAIT)->click();
    // Gen3 has left the marker list, so row 0 is Gen1 the first time and Gen2 the second; the
    // second move is refused because two genes are already in the trait list.
    Click(markers, 0);
    Item<QPushButton>(&dlg, IDC_TM_TO_TRAIT)->click();
    ASSERT_EQ(m_boxes->Texts(), (std::vector<std::string>{kMsgOnlyTwoGenes}));
    Choose(Item<QComboBox>(&dlg, IDC_TM_TRAIT_GENE), 0);
    Choose(Item<QComboBox>(&dlg, IDC_TM_OTHER_GENE), 3);
    // The settings hold locus numbers counted from 0 (Gen3 is 2), not the rows of the combo boxes.
    EXPECT_EQ(dlg.m_settings.ldTrait, 2);
    EXPECT_EQ(dlg.m_settings.ldMarker, 4);
    EXPECT_EQ(Item<QComboBox>(&dlg, IDC_TM_HAPLOTYPE)->count(), 1);
    Click(traits, 1);
    Item<QPushButton>(&dlg, IDC_TM_TO_MARKERS)->click();
    EXPECT_EQ(Rows(traits), (std::vector<std::string>{"Gen3"}));
    Item<QPushButton>(&dlg, IDC_TM_ALL_TO_MARKERS)->click();
    EXPECT_EQ(markers->count(), 6);
    // With no trait gene left, the trait-gene choice is greyed.
    EXPECT_FALSE(Item<QComboBox>(&dlg, IDC_TM_TRAIT_GENE)->isEnabled());
    dlg.close();
}

TEST_F(TraitModelDlg, OkRefusesARecombinationAboveOneHalf) {
    CSimulPropDlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr, false));
    Item<QLineEdit>(&dlg, IDC_TM_PROBABILITY)->setText("0.55");
    Item<QPushButton>(&dlg, IDOK)->click();
    EXPECT_EQ(m_boxes->Texts(), (std::vector<std::string>{"Please enter a number between 0 and 0.5."}));
    Item<QLineEdit>(&dlg, IDC_TM_PROBABILITY)->setText("0.25");
    Item<QLineEdit>(&dlg, IDC_TM_FRACTION)->setText("0.1");
    Item<QPushButton>(&dlg, IDOK)->click();
    // The message recorder keeps earlier texts, so a count of 1 means the second OK raised no new
    // message.
    EXPECT_EQ(m_boxes->Texts().size(), 1u);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_settings.theta[1], 0.25);
    EXPECT_EQ(dlg.m_settings.fraction, 0.1);
}

TEST_F(TraitModelDlg, ReadOnlyOnceIterationsExist) {
    CSimulPropDlg dlg;
    dlg.m_settings.geneLocus[0] = 0;
    dlg.m_settings.herit[0] = 0.4;
    dlg.m_settings.readOnly = 1;
    ASSERT_TRUE(dlg.Create(nullptr, false));
    for (int id : {int(IDOK), int(IDC_TM_TO_TRAIT), int(IDC_TM_TO_MARKERS), int(IDC_TM_ALL_TO_MARKERS)})
        EXPECT_FALSE(dlg.GetDlgItem(id)->isEnabled()) << id;
    // The edits are read-only, not greyed: enabled, their values readable, typing changes nothing.
    for (int id : {int(IDC_TM_HERIT), int(IDC_TM_DOMINANCE), int(IDC_TM_ALLELES), int(IDC_TM_SPOUSE), int(IDC_TM_FRACTION)}) {
        EXPECT_TRUE(Item<QLineEdit>(&dlg, id)->isEnabled()) << id;
        EXPECT_TRUE(Item<QLineEdit>(&dlg, id)->isReadOnly()) << id;
    }
    auto* herit = Item<QLineEdit>(&dlg, IDC_TM_HERIT);
    EXPECT_EQ(herit->text(), "0.4");
    // The dialog is shown and the edit focused so that the key press arrives as typing; end(false)
    // puts the cursor after "0.4", where an accepted "7" would give "0.47".
    dlg.show();
    herit->setFocus();
    herit->end(false);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
    QApplication::sendEvent(herit, &press);
    EXPECT_EQ(herit->text(), "0.4");
    EXPECT_EQ(dlg.m_settings.herit[0], 0.4);
    // Cancel stays usable, so the read-only dialog can still be closed.
    EXPECT_TRUE(Item<QPushButton>(&dlg, IDCANCEL)->isEnabled());
    Save(dlg, "trait_model_read_only.png");
    dlg.close();
}

TEST_F(TraitModelDlg, AdditionalTraitOffersDiallelicLoci) {
    CAdditionalTraitDlg dlg;
    // With four alleles Gen1 is left out of the marker list, so row 0 is Gen2.
    dlg.m_settings.alleles[0] = 4;
    ASSERT_TRUE(dlg.Create(nullptr, false));
    EXPECT_EQ(dlg.windowTitle(), "Additional trait");
    auto* markers = Item<QListWidget>(&dlg, IDC_TM_MARKER_LIST);
    EXPECT_EQ(Rows(markers), (std::vector<std::string>{"Gen2", "Gen3", "Gen4", "Gen5", "Gen6"}));
    for (int k = 0; k < 3; ++k) {
        Click(markers, 0);
        Item<QPushButton>(&dlg, IDC_TM_TO_TRAIT)->click();
    }
    EXPECT_EQ(m_boxes->Texts(), (std::vector<std::string>{kMsgOnlyTwoGenes}));
    // The third move is refused; the loci stored are Gen2 and Gen3, numbered from 0 as 1 and 2.
    EXPECT_EQ(dlg.m_settings.geneLocus[0], 1);
    EXPECT_EQ(dlg.m_settings.geneLocus[1], 2);
    dlg.close();
}

TEST_F(TraitModelDlg, Screenshots) {
    {
        CSimulPropDlg dlg;
        dlg.m_settings.geneLocus[0] = 0;
        dlg.m_settings.herit[0] = 0.5;
        dlg.m_settings.ldTrait = 0;
        dlg.m_settings.ldMarker = 1;
        dlg.m_settings.alleles[1] = 3;
        dlg.m_settings.dPrime[0] = 0.8;
        dlg.m_settings.fraction = 0.1;
        ASSERT_TRUE(dlg.Create(nullptr, true));
        // Pending events are run before the grab so that the picture shows the dialog as it is
        // drawn.
        Pump();
        Save(dlg, "trait_model_dialog.png");
        dlg.close();
    }
    {
        CAdditionalTraitDlg dlg;
        dlg.m_settings.geneLocus[0] = 2;
        dlg.m_settings.herit[0] = 0.3;
        dlg.m_settings.traitToTrait = 0.2;
        ASSERT_TRUE(dlg.Create(nullptr, true));
        Pump();
        Save(dlg, "additional_trait_dialog.png");
        dlg.close();
    }
}

}  // namespace
