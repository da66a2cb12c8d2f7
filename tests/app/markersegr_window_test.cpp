// The marker segregation window on the bundled example: opened by Analysis/Linkage/Marker
// Segregation from the sample window and the navigator, titled and helped as host kind 0,
// its three equal columns, the allele-group dialog, the error preview of an inconsistent
// factorised marker, a re-opened variant's groups; and runs end to end against the
// library called directly on arrays the test builds itself.
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "app/enablerules.h"
#include "kit/marker.h"
#include "kit/sample.h"
#include "optim/exports.h"
#include "app/strviev.h"
#include "results/archtables.h"
#include "framework/ui/help.h"
#include "models/ui/factorizemarkerdlg.h"
#include "models/traitselection.h"
#include "models/ui/markersegrdlg.h"
#include "models/ui/marsegchild.h"
#include "optim/optim.h"
#include "optim/staging.h"
#include "pictures_fixture.h"
#include "sample/import_fields.h"
#include "segr_fixture.h"
#include "stats/kernel.h"
#include "tests/common/modal_steps.h"

namespace {

using namespace orv_apptest;
using namespace orv::segr_ids;

// Helpers shared by the window tests and, through MarkerSegrEndToEnd, by the end-to-end runs. They
// open a window by command, reach its dialog, find the navigator view and look up a trait by name.
class MarkerSegrWindow : public SegrTest {
protected:
    // Command 32816 sent as the menu does; the newest marker segregation window.
    orv::CMarSegChild* Open(orv::CCmdTarget& target, orv::CVesku1Doc* doc) {
        // The command goes through the OnCmdMsg of whichever target is passed, so one helper
        // drives both the sample view and the navigator tree. Pump lets the window creation finish
        // before the document's child list is read.
        target.OnCmdMsg(orv::res::ID_MARKER_SEGREGATION, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        // A null document or an empty child list yields nullptr, and callers catch it with
        // ASSERT_NE. The last child is taken, so a second Open on the same document returns the
        // second window rather than the first.
        if (doc == nullptr || doc->childWindows.empty()) return nullptr;
        // If the newest child is some other kind of window, the cast gives nullptr, which the
        // callers' checks catch the same way.
        return dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back());
    }
    static orv::CMarkerSegrDlg* Dlg(orv::CMarSegChild* w) {
        // Tolerates null so that Dlg(Open(...)) can be chained: a failed Open also gives nullptr
        // here, and a single ASSERT_NE on the dialog covers both steps.
        return w != nullptr ? dynamic_cast<orv::CMarkerSegrDlg*>(w->Dialog()) : nullptr;
    }
    static orv::CSTrViev* TreeOf(orv::CVesku1View* view) {
        // Searches the views of the frame holding the sample view for the navigator tree. It gives
        // nullptr when that frame has none.
        for (orv::CView* v : view->GetParentFrame()->GetViews())
            if (auto* t = dynamic_cast<orv::CSTrViev*>(v)) return t;
        return nullptr;
    }
    static orv::TraitChar* Trait(orv::CVesku1Doc* doc, const std::string& name) {
        // Looks a trait up by name through its key. Callers that need the result check it against
        // nullptr before use.
        return doc->GetTrait(doc->FindTraitKey(name));
    }
    static int SelectIndex(orv::CDialog& d, int id, const std::string& text) { return d.FindExact(id, text); }
};
class MarkerSegrEndToEnd : public MarkerSegrWindow {};

// The two allele names of a genotype name, trimmed.
std::pair<std::string, std::string> AllelesOf(const std::string& name) {
    // Splits at the first slash, so "A / b" trims to "A" and "b". Without a slash, find gives
    // npos, the first half is the whole name, and npos + 1 wraps to 0, so the second half is the
    // whole name too. A slashless name therefore reads as homozygous.
    const size_t slash = name.find('/');
    return {orv::TrimImportField(std::string_view(name).substr(0, slash)),
            orv::TrimImportField(std::string_view(name).substr(slash + 1))};
}

// Checks that the command is enabled by both the navigator rule and the sheet view, then the title
// numbering, the dialog defaults, the help context and the column geometry. It saves a picture,
// and no message box may appear throughout.
TEST_F(MarkerSegrWindow, OpenedFromTheSheetAndTheTreeTitledAndHelpedInThreeEqualColumns) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CVesku1View* view = ViewOf(doc);
    // The navigator's rule: a text-coded column and a numeric trait.
    orv::SampleCounts counts = orv::CountSample(*doc);
    ASSERT_TRUE(orv::TreeCommandRule(orv::res::ID_MARKER_SEGREGATION, counts)->enabled);
    // Zeroing only the text-column count, with the example's other counts unchanged, is enough to
    // disable the command.
    counts.textColumns = 0;
    EXPECT_FALSE(orv::TreeCommandRule(orv::res::ID_MARKER_SEGREGATION, counts)->enabled);
    orv::CCmdUI ui(orv::res::ID_MARKER_SEGREGATION);
    // The sheet view's update handler must enable the command on its own, apart from the
    // navigator's rule table.
    view->OnCmdMsg(orv::res::ID_MARKER_SEGREGATION, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr);
    EXPECT_TRUE(ui.m_bEnabled);

    orv::CMarSegChild* w = Open(*view, doc);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_nKind, 0);
    // Titles are numbered per document: this first window is Model 1, and the one opened from the
    // navigator below is Model 2.
    EXPECT_EQ(w->windowTitle().toStdString(), doc->GetTitle() + " - Marker Segregation Model 1");
    orv::CMarkerSegrDlg* dlg = Dlg(w);
    ASSERT_NE(dlg, nullptr);
    // The dialog starts on the settings code kCodeMarkerSegregation7, the same code an archived
    // variant carries in word 9 in the re-open test.
    EXPECT_EQ(dlg->m_settings.Code(), orv::kCodeMarkerSegregation7);
    EXPECT_EQ(dlg->GetControlText(orv::marseg_ids::kExclusionLabel), "Exclusion");
    EXPECT_EQ(dlg->GetControlText(orv::marseg_ids::kTwinsLabel), "Twins ID");
    // A marker is already chosen on opening, and the test requires Factorize to be enabled and the
    // marker list to be visible.
    ASSERT_NE(dlg->markerTrait, nullptr);
    EXPECT_TRUE(dlg->IsEnabled(kFactorize));
    EXPECT_TRUE(dlg->GetDlgItem(kMarker)->isVisible());
    // F1 in the dialog and in the window: context 30.
    for (auto ask : {std::function<void()>([&] { dlg->OnHelpInfo(); }), std::function<void()>([&] { w->OnHelpInfo(); })}) {
        // The request list is cleared before each path, so exactly one request is counted for the
        // dialog's F1 and one for the window's.
        orv::ClearHelpRequests();
        ask();
        ASSERT_EQ(orv::HelpRequests().size(), 1u);
        EXPECT_EQ(orv::HelpRequests().back().context, 30u);
    }
    // Three equal columns: labels in one row, lists in one row under them.
    const int ids[6] = {orv::marseg_ids::kTraitLabel, orv::marseg_ids::kCovariateLabel, orv::marseg_ids::kMarkerLabel,
                        kTrait, kCovariate, kMarker};
    // Every label and list must match the first label's width. Labels share the top of the first
    // label, and lists share the top of the first list. Each item after the first in its row
    // starts 2 pixels past the previous item's right(); right() + 1 is the first pixel after it.
    const QRect first = dlg->GetDlgItem(ids[0])->geometry();
    for (int i = 0; i < 6; ++i) {
        const QRect r = dlg->GetDlgItem(ids[i])->geometry();
        EXPECT_EQ(r.width(), first.width()) << ids[i];
        EXPECT_EQ(r.top(), dlg->GetDlgItem(ids[i < 3 ? 0 : 3])->geometry().top()) << ids[i];
        if (i % 3 > 0) {
            EXPECT_EQ(r.left(), dlg->GetDlgItem(ids[i - 1])->geometry().right() + 1 + 2) << ids[i];
        }
    }
    // 272 / 3 truncates to 90, so each column is 90 pixels wide. The 4 matches the two 2-pixel
    // gaps checked above.
    EXPECT_EQ((292 - 16 - 4) / 3, first.width());

    // The navigator passes the command on: a second window.
    orv::CSTrViev* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    // Sent through the tree's OnCmdMsg: a new, distinct window shows that the navigator passes the
    // command on.
    orv::CMarSegChild* second = Open(*tree, doc);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, w);
    EXPECT_EQ(second->windowTitle().toStdString(), doc->GetTitle() + " - Marker Segregation Model 2");

    // The window is resized and pumped before the grab, so the picture shows the laid-out dialog
    // at the larger size. The picture is only saved as an artifact, never compared.
    w->resize(1000, 640);
    Pump();
    const QImage shot = dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shot.save(QString(ORV_TEST_ARTIFACT_DIR) + "/marker_segregation_window.png"));
    EXPECT_TRUE(m_boxes->Texts().empty());
}

TEST_F(MarkerSegrWindow, FactorizeMarkerMovesAnAlleleAndOkTakesTheGroups) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CMarkerSegrDlg* dlg = Dlg(Open(*ViewOf(doc), doc));
    ASSERT_NE(dlg, nullptr);
    const orv::FactorGroups before = dlg->factorGroups;
    // Group entries are allele codes, with 0 meaning empty. Column 0 is group "A" and column 1 is
    // group "a", so positive first entries mean both groups start non-empty.
    const int32_t first = orv::GroupEntry(before, 0, 0);
    ASSERT_GT(first, 0);
    ASSERT_GT(orv::GroupEntry(before, 0, 1), 0);
    std::vector<std::string> inA, ina;
    // The scripted step runs on the modal dialog while it is open. It ends by clicking button "1"
    // (OK), so that the modal loop returns to SendCommand.
    auto steps = std::make_unique<orv_test::ModalSteps>(std::vector<orv_test::ModalStep>{
        {"434", [&](QWidget* box) {
             // The lists are found by object name. Which holds "A" and which holds "a" follows
             // from the checks below: the contents of listA go to inA.
             auto* listA = box->findChild<QListWidget*>("1142");
             auto* lista = box->findChild<QListWidget*>("1094");
             ASSERT_NE(listA, nullptr);
             ASSERT_NE(lista, nullptr);
             // The dialog is grown to at least its size hint, so the picture is not clipped.
             box->resize(box->sizeHint().expandedTo(box->size()));
             const QImage shot = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
             EXPECT_TRUE(shot.save(QString(ORV_TEST_ARTIFACT_DIR) + "/factorize_marker.png"));
             EXPECT_EQ(box->windowTitle().toStdString(), "Factorize Marker");
             // The only allele of "A" goes to "a": "A" is empty.
             box->findChild<QPushButton*>("1127")->click();
             // The lists are read between the two clicks, so inA and ina record the state with "A"
             // emptied.
             for (int i = 0; i < listA->count(); ++i) inA.push_back(listA->item(i)->text().toStdString());
             for (int i = 0; i < lista->count(); ++i) ina.push_back(lista->item(i)->text().toStdString());
             // The first of "a" back to "A", then OK.
             box->findChild<QPushButton*>("1128")->click();
             box->findChild<QPushButton*>("1")->click();
         }}});
    // SendCommand opens the modal dialog, and the scripted step runs and closes it. Done()
    // returning 1 shows the step was reached.
    dlg->SendCommand(kFactorize);
    Pump();
    ASSERT_EQ(steps->Done(), 1u);
    EXPECT_TRUE(inA.empty());
    EXPECT_TRUE(std::is_sorted(ina.begin(), ina.end()));
    // "A" holds the alphabetically first allele now, "a" the others.
    const orv::CCharCodeList& alleles = dlg->markerTrait->Loci->GetLocus(0)->m_alleles;
    ASSERT_FALSE(ina.empty());
    // After the first entry of "a" moves back, "A" holds only that allele. Its name is the first,
    // and smallest, in the sorted "a" list, and "A" has no second entry.
    EXPECT_EQ(alleles.GetName(orv::GroupEntry(dlg->factorGroups, 0, 0)), ina.front());
    EXPECT_EQ(orv::GroupEntry(dlg->factorGroups, 1, 0), 0);
    // Counts the entries of "a" up to the first 0. One allele went back to "A", so "a" holds one
    // fewer than the list showed. For example, 4 listed names leave 3 entries, and 3 + 1 == 4.
    int inSmall = 0;
    while (orv::GroupEntry(dlg->factorGroups, inSmall, 1) != 0) ++inSmall;
    EXPECT_EQ(inSmall + 1, static_cast<int>(ina.size()));
}

TEST_F(MarkerSegrWindow, YesPreviewsTheFactorisedErrorsInPrintModeOne) {
    // Declared before the run, so the preview's print job lands in this scripted service and can
    // be read back.
    orv::ScriptedPrintService printer;
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CVesku1View* view = ViewOf(doc);
    orv::CMarSegChild* w = Open(*view, doc);
    orv::CMarkerSegrDlg* dlg = Dlg(w);
    ASSERT_NE(dlg, nullptr);
    orv::TraitChar* marker = dlg->markerTrait;
    // The first nuclear family made inconsistent: parents x/x, a child of two other alleles.
    const orv::CWorkArrays& wa = *doc->Work_Array;
    // ncv stores each record as a count n followed by n + 1 entries. With n >= 3, rec[2], rec[3]
    // and rec[4] are inside the first pedigree's first record.
    const int32_t* rec = &wa.ncv[static_cast<size_t>(wa.icvl[1])];
    ASSERT_GE(rec[0], 3);
    // Record entries are 1-based member numbers inside the pedigree, and ins[1] is the first
    // pedigree's first individual. So base + 1 maps to ins[1], and base + k is an index into the
    // document's columns.
    const int32_t base = wa.ins[1] - 1;
    const int32_t father = base + rec[2], mother = base + rec[3], child = base + rec[4];
    int32_t homozygous = 0, other = 0;
    std::string x;
    // First pass: the first genotype whose two names are equal gives the homozygous code and its
    // allele x.
    for (const auto& c : marker->Phenotypes->m_codes) {
        const auto [l, r] = AllelesOf(c->m_strName);
        if (homozygous == 0 && l == r) homozygous = c->m_nCode, x = l;
    }
    // Second pass: the first genotype carrying neither x. A child of x/x parents must carry x, so
    // this child's genotype cannot be inherited.
    for (const auto& c : marker->Phenotypes->m_codes) {
        const auto [l, r] = AllelesOf(c->m_strName);
        if (other == 0 && l != x && r != x) other = c->m_nCode;
    }
    ASSERT_GT(homozygous, 0);
    ASSERT_GT(other, 0);
    // Writes straight into the marker's code column of the open document, so the family becomes
    // inconsistent only in memory.
    int32_t* column = doc->ptextmas[static_cast<size_t>(marker->m_nSlot)].get();
    column[father] = column[mother] = homozygous;
    column[child] = other;
    const orv::CCharCodeList& alleles = marker->Loci->GetLocus(0)->m_alleles;
    orv::FactorGroups groups{};
    orv::GroupEntry(groups, 0, 0) = alleles.GetCode(x);
    // x alone goes in "A", and every other allele goes in "a" in list order. k advances only for
    // the others, so "a" has no gaps.
    int k = 0;
    for (const auto& a : alleles.m_codes)
        if (a->m_nCode != alleles.GetCode(x)) orv::GroupEntry(groups, k++, 1) = a->m_nCode;
    dlg->SetFactorGroups(groups);
    const size_t traits = doc->traitList.size();
    const bool modified = doc->IsModified();

    // The scripted box answers Yes to the error question, and that answer leads to the print
    // preview.
    m_boxes->Answer(orv::IDYES);
    dlg->SendCommand(kRun);
    Pump();
    ASSERT_EQ(m_boxes->Texts(), std::vector<std::string>{"Errors in " + marker->m_strName + "\nDo you wont to view errors ?"});
    ASSERT_EQ(printer.Jobs().size(), 1u);
    ASSERT_FALSE(printer.Jobs()[0].pages.empty());
    // Text items of the first preview page. One of them must carry the title line of the temporary
    // factorised trait.
    const std::vector<std::string> texts = TextsOf(printer.Jobs()[0].pages[0]);
    // The pedigree list of the factorised trait "Temp<n>".
    bool titled = false;
    for (const std::string& t : texts) titled = titled || t.find("   Trait Temp") != std::string::npos;
    EXPECT_TRUE(titled);
    // After the preview, the print mode, the label trait, the trait count, the modified flag and
    // the error-fathers global are all back to how they were, so the temporary trait is not left
    // in the document.
    EXPECT_EQ(view->m_nPrintMode, 0);
    EXPECT_EQ(view->m_pLabelTrait, nullptr);
    EXPECT_EQ(doc->traitList.size(), traits);
    EXPECT_EQ(doc->IsModified(), modified);
    EXPECT_EQ(orv::g_pErrorFathers, nullptr);
    // checkFailed 1 records the failed consistency check. No run is left going, and Run is enabled
    // again.
    EXPECT_EQ(dlg->checkFailed, 1);
    EXPECT_FALSE(dlg->Panel()->IsRunning());
    EXPECT_TRUE(dlg->IsEnabled(kRun));
}

TEST_F(MarkerSegrWindow, AReopenedVariantShowsItsGroups) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::TraitChar* marker = Trait(doc, "D1M1");
    ASSERT_NE(marker, nullptr);
    const orv::CCharCodeList& alleles = marker->Loci->GetLocus(0)->m_alleles;
    ASSERT_GE(alleles.m_codes.size(), 2u);
    orv::Arch_column v;
    v.m_settings[8] = orv::kCodeMarkerSegregation7;  // word 9
    v.m_settings[9] = marker->m_nNumber;             // word 10
    // Every allele but the first in "A", the first alone in "a".
    int k = 0;
    // "A" gets alleles 1 to the end, in pairs 0 to n-2, and "a" gets allele 0 in pair 0. For
    // example, codes c0, c1, c2 give the pairs {c1,c0} and {c2,0}.
    for (size_t i = 1; i < alleles.m_codes.size(); ++i) v.m_pairs[static_cast<size_t>(k++)][0] = alleles.m_codes[i]->m_nCode;
    v.m_pairs[0][1] = alleles.m_codes[0]->m_nCode;
    // The dialog's block: the pairs one after the other.
    std::array<int32_t, 100> groups{};
    // Flattened pair by pair: pair p fills slots 2p and 2p+1, so {c1,c0},{c2,0} becomes
    // c1,c0,c2,0,0,... The dialog's factorGroups must equal this block exactly.
    for (size_t p = 0; p < v.m_pairs.size(); ++p) groups[2 * p] = v.m_pairs[p][0], groups[2 * p + 1] = v.m_pairs[p][1];
    // The archived variant is opened through the view. The dialog must then restore the marker
    // from word 10, the groups from the pairs, Height as the trait and transmission selection 0.
    QWidget* frame = ViewOf(doc)->OpenArchivedModel(v, "Height", "none", 2, nullptr);
    ASSERT_NE(frame, nullptr);
    orv::CMarkerSegrDlg* dlg = Dlg(dynamic_cast<orv::CMarSegChild*>(frame));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->factorGroups, groups);
    EXPECT_EQ(dlg->markerTrait, marker);
    EXPECT_EQ(dlg->GetCurSel(kTransmission), 0);
    EXPECT_EQ(dlg->m_trait.m_strTrait, "Height");
}

TEST_F(MarkerSegrWindow, DeletingTheChosenMarkerReachesTheWindow) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CMarkerSegrDlg* dlg = Dlg(Open(*ViewOf(doc), doc));
    ASSERT_NE(dlg, nullptr);
    const orv::TraitChar* chosen = dlg->markerTrait;
    ASSERT_NE(chosen, nullptr);
    const int markers = dlg->ItemCount(kMarker);
    const std::string name = chosen->m_strName;
    // Deleting through the document must reach the open dialog: its marker list shrinks by one,
    // and the name is no longer found.
    ASSERT_TRUE(doc->DeleteTrait(chosen->m_nNumber));
    EXPECT_EQ(dlg->ItemCount(kMarker), markers - 1);
    EXPECT_EQ(dlg->FindExact(kMarker, name), -1);
    for (const auto& t : doc->traitList) EXPECT_NE(t->m_strName, name);
    // Either another marker is chosen, and it must still be a live trait of the document, or none
    // is, and Run is disabled.
    if (dlg->markerTrait != nullptr) {
        EXPECT_EQ(doc->GetTrait(dlg->markerTrait->m_nNumber), dlg->markerTrait);
    } else {
        EXPECT_FALSE(dlg->IsEnabled(kRun));
    }
}

// ---------------------------------------------------------------------------------------
// End to end

// The test's own factorisation of the marker: kit genotype 0 (A A), 1 (A a), 2 (a a), -1
// untyped, from the genotype's allele names and the groups.
int KitGenotype(const orv::TraitChar& m, const orv::FactorGroups& g, int32_t code) {
    // Counts how many of the genotype's two alleles lie in group "a", giving 0, 1 or 2. With "a" =
    // {c2}, "c1/c2" gives 0 + 1 = 1. Codes of 0 or below, and codes missing from the phenotype
    // list, read as untyped (-1).
    if (code <= 0) return -1;
    const orv::CCharCode* c = m.Phenotypes->FindByCode(code);
    if (c == nullptr) return -1;
    const auto [l, r] = AllelesOf(c->m_strName);
    const orv::CCharCodeList& alleles = m.Loci->GetLocus(0)->m_alleles;
    auto small = [&](const std::string& name) {
        const int32_t a = alleles.GetCode(name);
        // Scans the entries of "a" until kFactorGroupSize or the first 0, whichever comes first.
        for (int k = 0; k < orv::kFactorGroupSize && orv::GroupEntry(g, k, 1) != 0; ++k)
            if (orv::GroupEntry(g, k, 1) == a) return 1;
        return 0;
    };
    return small(l) + small(r);
}

// The sample's pedigrees as the kit writes them: members with Height and the factorised
// marker, the sample's own peeling records, pedigrees without a typed member or without a
// measured value left out.
std::vector<kit::Pedigree> KitPedigrees(const orv::CVesku1Doc& doc, const orv::TraitChar& height,
                                        const orv::TraitChar& marker, const orv::FactorGroups& g) {
    const orv::CWorkArrays& wa = *doc.Work_Array;
    // The Height values and marker codes are indexed by individual, the same index used for
    // indList.
    const float* y = doc.pxmas[static_cast<size_t>(height.m_nSlot)].get();
    const int32_t* codes = doc.ptextmas[static_cast<size_t>(marker.m_nSlot)].get();
    std::vector<kit::Pedigree> peds;
    for (int32_t p = 0; p < wa.m_nPedigrees; ++p) {
        kit::Pedigree ped;
        bool typed = false, measured = false;
        // ins[p+1] is pedigree p's first individual, and ins[p+2] is one past its last.
        for (int32_t i = wa.ins[p + 1]; i < wa.ins[p + 2]; ++i) {
            const orv::CObInd& ind = *doc.indList[static_cast<size_t>(i)];
            // Negative parent numbers are clamped to 0 before the member is built.
            kit::Member m = kit::MemberOf(std::max(ind.GetFatherNumber(), 0), std::max(ind.GetMotherNumber(), 0),
                                          ind.GetSex(), y[i], 0.0f, ind.GetProband());
            m.genotype = KitGenotype(marker, g, codes[i]);
            // A pedigree needs one genotype >= 0 and one value that kit::Measured accepts. If
            // either is missing, the pedigree is excluded, and the end-to-end test compares this
            // with the run's mask.
            typed = typed || m.genotype >= 0;
            measured = measured || kit::Measured(y[i]);
            ped.members.push_back(m);
        }
        // Copies the peeling records without their count. With n = 3 at pos 10, entries 11 to 14
        // are copied and the next record starts at 15.
        for (int32_t pos = wa.icvl[p + 1]; pos < wa.icvl[p + 2];) {
            const int32_t n = wa.ncv[static_cast<size_t>(pos)];
            ped.records.emplace_back(wa.ncv.begin() + pos + 1, wa.ncv.begin() + pos + n + 2);
            pos += n + 2;
        }
        ped.excluded = !typed || !measured;
        peds.push_back(std::move(ped));
    }
    return peds;
}

// Result of the direct library call: the 30 parameter values after the call, the log-likelihood,
// the return code and the last reported iteration.
struct OwnRun {
    std::vector<double> values;
    double lnL = 0;
    int32_t result = -1;
    int32_t iterations = -1;  // the iteration of the maximisation's last report
};

// Progress callback: it stores each reported iteration in the int32 behind user, so after the run
// it holds the last one. The other arguments are ignored.
void RecordIteration(void* user, double*, double*, double, int32_t iteration, int32_t*) {
    *static_cast<int32_t*>(user) = iteration;
}

// The library's MarkerSegr on the kit's arrays, from the start the run loads.
OwnRun CallMarkerSegr(std::vector<kit::Pedigree> peds, const orv::COptim& start, const orv::ModelSettings& settings,
                      const ::CovariateStats& cov) {
    // Builds the kit's sample and marker arrays from the same pedigrees. CheckSample must report
    // an empty message.
    kit::Sample s = kit::BuildSample(peds);
    EXPECT_EQ(kit::CheckSample(s), "");
    kit::MarkerArrays arrays = kit::BuildMarkerArrays(peds);
    // The arrays are sized 60, but only the first 30 values, steps and bounds are copied from the
    // start. Flags, links and marks copy all 60.
    double values[60] = {}, steps[60] = {}, upper[60] = {}, lower[60] = {};
    int32_t flags[60] = {}, links[60] = {};
    char marks[60] = {};
    for (int i = 0; i < 30; ++i) {
        values[i] = start.m_values[static_cast<size_t>(i)];
        steps[i] = start.m_steps[static_cast<size_t>(i)];
        upper[i] = start.m_upper[static_cast<size_t>(i)];
        lower[i] = start.m_lower[static_cast<size_t>(i)];
    }
    for (int i = 0; i < 60; ++i) {
        flags[i] = start.m_estimate[static_cast<size_t>(i)];
        links[i] = start.m_links[static_cast<size_t>(i)];
        marks[i] = start.m_marks[static_cast<size_t>(i)];
    }
    const orv::LibraryExports& x = orv::CurrentExports();
    // Loads the buffers, the optimiser parameters, the model, the covariate statistics and the
    // output folder in turn. Only then does MarkerSegr run from the same start the app's run
    // loaded.
    x.getBuf16(s.ins.data(), s.dat.data(), s.ips.data(), s.icvl.data(), s.ncv.data(), s.mmm.data(), s.tdat.data(),
               s.iProbStat.data(), s.luk.data(), orv::kMissingFloat, nullptr, nullptr);
    x.getOptpar(values, steps, upper, lower, flags, marks, links, start.m_tolerance, start.m_contraction, start.m_third);
    const ::ModelSettings model = orv::ToLibrarySettings(settings);
    x.getModel(&model);
    x.getCovpar(cov.minimum, cov.maximum, cov.mean, cov.variance, &cov.centring[0][0], cov.freq);
    x.getFilename_output("/tmp/");
    OwnRun r;
    int32_t status = 0;
    // The call covers 30 parameters. RecordIteration keeps the last iteration in r.iterations, and
    // the log-likelihood comes back through its pointer. The tests require a result of 0.
    r.result = x.MarkerSegr(arrays.firstFamily.data(), arrays.pairs.data(), arrays.offspring.data(), arrays.alleles,
                            s.P, s.N, 30, start.m_nIterations, start.m_nMode, &RecordIteration, &r.iterations,
                            &status, &r.lnL);
    // Reads the first 30 entries of values after the call, which are compared with the app's
    // estimates.
    r.values.assign(values, values + 30);
    return r;
}

TEST_F(MarkerSegrEndToEnd, HeightWithD1M1AgreesWithTheLibraryOnTheKitsArrays) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CMarkerSegrDlg* dlg = Dlg(Open(*ViewOf(doc), doc));
    ASSERT_NE(dlg, nullptr);
    dlg->Choose(kTrait, dlg->FindExact(kTrait, "Height"));
    dlg->Choose(kMarker, dlg->FindExact(kMarker, "D1M1"));
    const orv::TraitChar& height = *Trait(doc, "Height");
    const orv::TraitChar& marker = *Trait(doc, "D1M1");
    ASSERT_EQ(dlg->markerTrait, &marker);
    // Round 0 uses the groups the dialog chose. Round 1 regroups one allele and must agree with
    // the library again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "default groups" : "one allele moved");
        if (round == 1) {
            // The last allele of "a" goes to "A".
            orv::FactorGroups g = dlg->factorGroups;
            // Moves the last entry of "a" into slot 1 of "A" and clears it. For example, A = c0
            // and a = c1,c2,c3 become A = c0,c3 and a = c1,c2.
            int last = 0;
            while (orv::GroupEntry(g, last + 1, 1) != 0) ++last;
            orv::GroupEntry(g, 1, 0) = orv::GroupEntry(g, last, 1);
            orv::GroupEntry(g, last, 1) = 0;
            dlg->SetFactorGroups(g);
            dlg->SendCommand(kDefaults);
        }
        const orv::FactorGroups groups = dlg->factorGroups;
        // The start the run loads: the panel's rows stored and read as the run reads them.
        dlg->Panel()->StoreParameters();
        orv::COptim start;
        ASSERT_TRUE(start.InitFromView(&ViewOf(doc)->m_staging));
        start.SetParameters(dlg->Panel()->m_settings);
        m_boxes->Clear();
        dlg->SendCommand(kRun);
        ASSERT_TRUE(WaitForEnd());
        Pump();
        ASSERT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CSegrModel::kMsgFinished});
        ASSERT_NE(dlg->Panel()->m_pOptim, nullptr);
        const orv::COptim& run = *dlg->Panel()->m_pOptim;
        EXPECT_EQ(run.m_nRunType, orv::kRunMarkerSegrErr);
        // The run's end must leave the nuclear tables freed, checked through the global pointer.
        EXPECT_EQ(orv::NuclearGlobNumber, nullptr);  // the end of the run freed the tables

        std::vector<kit::Pedigree> peds = KitPedigrees(*doc, height, marker, groups);
        // The app's exclusion mask must match the kit's rule, pedigree by pedigree.
        for (size_t p = 0; p < peds.size(); ++p)
            EXPECT_EQ(peds[p].excluded ? 1 : 0, run.m_inputs.mask[p]) << p;
        // The same pedigrees, start and settings, plus the app run's own covariate statistics,
        // give the library the same inputs.
        const OwnRun own = CallMarkerSegr(peds, start, dlg->Panel()->m_settings, run.m_inputs.covariateStats);
        ASSERT_EQ(own.result, 0);
        // The run maximised: estimates away from the start, a finite log-likelihood.
        bool moved = false;
        // At least one of the 30 values must have moved more than 1e-4 from the start.
        for (int s = 0; s < 30; ++s)
            moved = moved || std::fabs(run.m_values[static_cast<size_t>(s)] - start.m_values[static_cast<size_t>(s)]) > 1e-4;
        EXPECT_TRUE(moved);
        EXPECT_LT(run.m_lnL, 0.0);
        EXPECT_GT(run.m_lnL, -1e15);
        // The tolerance is relative, 1e-4 of |lnL|, or absolute once |lnL| is below 1. For
        // example, own.lnL = -2500 allows a difference of 0.25.
        EXPECT_NEAR(run.m_lnL, own.lnL, 1e-4 * std::max(1.0, std::fabs(own.lnL)));
        for (int s = 0; s < 30; ++s) {
            // Only estimated parameters are compared; fixed ones, with flag 0, are skipped.
            if (start.m_estimate[static_cast<size_t>(s)] == 0) continue;
            EXPECT_NEAR(run.m_values[static_cast<size_t>(s)], own.values[static_cast<size_t>(s)],
                        1e-3 * std::max(1.0, std::fabs(own.values[static_cast<size_t>(s)])))
                << s;
        }
        // Run again after Save or another choice: the next round's Default Parameters enables it.
        dlg->Panel()->DeleteOptim();
        dlg->Enable(kRun, true);
    }
}

// Run and then Cancel while the run is in progress. Exactly one failure message must appear, the
// nuclear and marker-genotype tables must be released, and Run must be enabled again.
TEST_F(MarkerSegrEndToEnd, CancelGivesOneErrorMessageAndFreesTheTables) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CMarkerSegrDlg* dlg = Dlg(Open(*ViewOf(doc), doc));
    ASSERT_NE(dlg, nullptr);
    dlg->Choose(kTrait, dlg->FindExact(kTrait, "Height"));
    dlg->Choose(kMarker, dlg->FindExact(kMarker, "D1M1"));
    dlg->SendCommand(kRun);
    ASSERT_TRUE(dlg->Panel()->IsRunning());
    dlg->SendCommand(kCancel);
    ASSERT_TRUE(WaitForEnd());
    Pump();
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CSegrModel::kMsgFailed});
    EXPECT_EQ(orv::NuclearGlobNumber, nullptr);
    EXPECT_EQ(orv::g_pMarkerGenotypes, nullptr);
    EXPECT_FALSE(dlg->Panel()->IsRunning());
    EXPECT_TRUE(dlg->IsEnabled(kRun));
}

}  // namespace

namespace {

// The run with standard errors reports, after the maximisation's iterations, the passes of
// the error estimation with negative codes (from -10000 on, and from 0 again in a second
// cycle); whichever of the reports reach the window while it runs, the Iterations field
// ends with the maximisation's count: that of the library's own maximisation of the model,
// never one of those codes nor an iteration before the last.
TEST_F(MarkerSegrEndToEnd, IterationsKeepTheMaximisationsCountThroughTheStandardErrors) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CMarkerSegrDlg* dlg = Dlg(Open(*ViewOf(doc), doc));
    ASSERT_NE(dlg, nullptr);
    dlg->Choose(kTrait, dlg->FindExact(kTrait, "Height"));
    dlg->Choose(kMarker, dlg->FindExact(kMarker, "D1M1"));
    const orv::TraitChar& height = *Trait(doc, "Height");
    const orv::TraitChar& marker = *Trait(doc, "D1M1");
    dlg->Panel()->StoreParameters();
    orv::COptim start;
    ASSERT_TRUE(start.InitFromView(&ViewOf(doc)->m_staging));
    start.SetParameters(dlg->Panel()->m_settings);
    std::vector<int32_t> reported;
    // The panel's own progress handler is wrapped: each report is recorded, then forwarded, so the
    // window still updates its fields.
    const auto show = dlg->Panel()->m_onProgress;
    ASSERT_TRUE(show);
    dlg->Panel()->m_onProgress = [&reported, show](double lnL, int32_t iteration) {
        reported.push_back(iteration);
        show(lnL, iteration);
    };
    dlg->SendCommand(kRun);
    ASSERT_TRUE(WaitForEnd());
    Pump();
    ASSERT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CSegrModel::kMsgFinished});
    EXPECT_EQ(dlg->Panel()->m_pOptim->m_nRunType, orv::kRunMarkerSegrErr);
    // The first negative report marks the start of the error estimation. There must be
    // maximisation reports before it, and the last report must be negative.
    const auto errors = std::find_if(reported.begin(), reported.end(), [](int32_t i) { return i < 0; });
    ASSERT_NE(errors, reported.end()) << "no report of the error estimation";
    ASSERT_NE(errors, reported.begin()) << "no iteration of the maximisation";
    EXPECT_LT(reported.back(), 0);  // the last report is the error estimation's
    const orv::COptim& run = *dlg->Panel()->m_pOptim;
    // The library's own run on the same inputs gives the maximisation's count. The Iterations
    // field must show that count in FormatCount4 form, not any negative code.
    const OwnRun own = CallMarkerSegr(KitPedigrees(*doc, height, marker, dlg->factorGroups), start,
                                      dlg->Panel()->m_settings, run.m_inputs.covariateStats);
    ASSERT_EQ(own.result, 0);
    ASSERT_GT(own.iterations, 0);
    EXPECT_EQ(dlg->GetDlgItemText(kIteration), orv::FormatCount4(own.iterations));
    EXPECT_FALSE(dlg->GetDlgItemText(kLnL).empty());
}

}  // namespace
