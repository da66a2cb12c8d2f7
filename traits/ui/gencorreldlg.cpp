/*
 * Runs the genetic-correlation dialog. Two sorted lists hold TraitItem entries that point at the
 * document's traits, and the arrow buttons move entries between them. Compute appends the report
 * for the chosen list to reportText and shows it in the report box. Fill clears both lists before
 * filling one, so reset puts every eligible trait in the available list and choose-all puts them
 * all in the chosen list. The items hold raw pointers to the traits, which stay valid only while
 * the document keeps those traits.
 */
#include "traits/ui/gencorreldlg.h"

#include <QListWidget>
#include <QPlainTextEdit>

#include "framework/core/msgbox.h"
#include "framework/core/text.h"
#include "framework/ui/waitcursor.h"
#include "sample/vesku1doc.h"
#include "traits/geneticcorrelation.h"
#include "traits/ui/reportbox.h"

namespace orv {

namespace {

// A list entry: a trait's name carrying the trait. The lists sort as the system's list
// boxes do, without regard to case.
class TraitItem : public QListWidgetItem {
public:
    explicit TraitItem(const TraitChar* trait)
        : QListWidgetItem(QString::fromStdString(DisplayText(trait->m_strName))), m_trait(trait) {}
    const TraitChar* Trait() const { return m_trait; }
    // Compares case-blind first, then case-sensitive as a tie-break. For example, "bw" sorts
    // before "BX", and "BW" sorts before "bw" because 'B' has the lower code.
    bool operator<(const QListWidgetItem& other) const override {
        const int c = text().compare(other.text(), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : text() < other.text();
    }

private:
    const TraitChar* m_trait;
};

QListWidget* MakeList() {
    auto* list = new QListWidget;
    // With sorting on, each added item goes to its place by TraitItem's operator<, so the list
    // order is not the document's order.
    list->setSortingEnabled(true);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return list;
}

}  // namespace

BEGIN_COMMAND_MAP(CGenCorrelDlg, CDialog)
    ON_BN_CLICKED(CGenCorrelDlg::IDC_RESET, OnResetLists)
    ON_BN_CLICKED(CGenCorrelDlg::IDC_CHOOSE_ALL, OnChooseAll)
    ON_BN_CLICKED(CGenCorrelDlg::IDC_CHOOSE, OnChoose)
    ON_BN_CLICKED(CGenCorrelDlg::IDC_UNCHOOSE, OnUnchoose)
    ON_BN_CLICKED(CGenCorrelDlg::IDC_COMPUTE, OnCompute)
END_COMMAND_MAP()

CGenCorrelDlg::CGenCorrelDlg(QWidget* parent) : CDialog(IDD, parent) {}

void CGenCorrelDlg::BuildDialog() {
    SetWindowText("Genetic correlation");
    auto at = [this](int x, int y, int w, int h) { return MapDialogRect({x, y, x + w, y + h}); };
    m_pAvailable = MakeList();
    AddControl(IDC_AVAILABLE, m_pAvailable, at(7, 8, 61, 70));
    m_pSelected = MakeList();
    AddControl(IDC_SELECTED, m_pSelected, at(84, 8, 60, 70));
    AddButton(IDC_CHOOSE, ">", at(71, 9, 10, 11));
    AddButton(IDC_UNCHOOSE, "<", at(71, 23, 10, 11));
    AddButton(IDC_RESET, "<<", at(71, 37, 10, 11));
    AddButton(IDC_CHOOSE_ALL, ">>", at(71, 51, 10, 11));
    AddButton(IDC_COMPUTE, "Compute", at(150, 7, 50, 14));
    AddButton(IDCANCEL, "Cancel", at(150, 25, 50, 14));
    m_pReport = MakeReportBox(true);
    m_pReport->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    AddControl(IDC_REPORT, m_pReport, at(7, 85, 200, 124));
    const CRect size = MapDialogRect({0, 0, 214, 216});
    SetClientSize(size.right, size.bottom);
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(true);
}

bool CGenCorrelDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    OnResetLists();
    SetTabStops(*this, m_pReport, 56);
    return true;
}

void CGenCorrelDlg::Fill(QListWidget* list) {
    m_pAvailable->clear();
    m_pSelected->clear();
    if (document != nullptr)
        for (const auto& t : document->traitList)
            if (IsGeneticCorrelationTrait(*t)) list->addItem(new TraitItem(t.get()));
}

void CGenCorrelDlg::OnResetLists() {
    Fill(m_pAvailable);
    if (m_pAvailable->count() > 0) m_pAvailable->setCurrentRow(0);
}

void CGenCorrelDlg::OnChooseAll() { Fill(m_pSelected); }

void CGenCorrelDlg::Move(QListWidget* from, QListWidget* to) {
    if (from->count() == 0) return;
    // With no current row, the top item is moved.
    if (from->currentRow() < 0) from->setCurrentRow(0);
    auto* item = static_cast<TraitItem*>(from->takeItem(from->currentRow()));
    // A fresh copy goes into the target and the taken item is deleted, because takeItem hands
    // ownership to the caller.
    to->addItem(new TraitItem(item->Trait()));
    delete item;
}

void CGenCorrelDlg::OnChoose() { Move(m_pAvailable, m_pSelected); }
void CGenCorrelDlg::OnUnchoose() { Move(m_pSelected, m_pAvailable); }

std::vector<const TraitChar*> CGenCorrelDlg::ListTraits(int id) const {
    const QListWidget* list = id == IDC_SELECTED ? m_pSelected : m_pAvailable;
    std::vector<const TraitChar*> out;
    // The static_cast relies on every item in both lists being a TraitItem, which holds while only
    // Fill and Move add items.
    for (int i = 0; i < list->count(); ++i) out.push_back(static_cast<const TraitItem*>(list->item(i))->Trait());
    return out;
}

void CGenCorrelDlg::OnCompute() {
    const std::vector<const TraitChar*> traits = ListTraits(IDC_SELECTED);
    if (traits.empty()) {
        // An empty chosen list is refused with a message before the document is even checked.
        MessageBox(kMsgEmptyTraitsList, kProgramCaption, MB_OK);
        return;
    }
    if (document == nullptr) return;
    {
        // Every pair of relatives of the sample, for every pair of traits.
        CWaitCursor wait;
        // Reports accumulate: each Compute appends to reportText rather than replacing it, and the
        // whole text is shown and scrolled to its end.
        reportText += FormatGeneticCorrelation(*document, traits);
    }
    SetBoxText(m_pReport, reportText);
    ShowEnd(m_pReport);
}

void CGenCorrelDlg::resizeEvent(QResizeEvent* event) {
    CDialog::resizeEvent(event);
    if (m_pReport == nullptr) return;
    QRect r = m_pReport->geometry();
    // Keeps the report box's top-left corner where the layout put it and stretches its right and
    // bottom edges to 10 pixels inside the dialog. QRect's right and bottom are inclusive, hence
    // the extra 1.
    r.setRight(width() - 10 - 1);
    r.setBottom(height() - 10 - 1);
    m_pReport->setGeometry(r);
}

}  // namespace orv
