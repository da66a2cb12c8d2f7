/*
 * Lists the document's curves in a picker. The row order matches m_curves, so a selected row maps
 * straight to its CGraphDat. Selection changes update selectedCurve and description, or
 * selectedTrait for the trait combo. The mode decides whether a trait-name edit (mode 1) or a
 * combo of traits with origin kind 2 (mode 2) is shown, and which caption and help page apply.
 * traitName moves through DoDataExchange.
 */
#include "graphs/ui/curveselectdlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "framework/core/msgbox.h"
#include "framework/ui/help.h"
#include "framework/ui/services.h"
#include "graphs/graphdat.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {
// The help contexts this file's windows open (every one has a page of its own).
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(CCurveSelectDlg::kHelpLoad, "curve picker, Load") &&
    RegisterHelpTopic(CCurveSelectDlg::kHelpAdjusted, "curve picker, adjusted traits");
}  // namespace

// Routes the list's selection change and the combo's selection change to their handlers.
BEGIN_COMMAND_MAP(CCurveSelectDlg, CDialog)
    ON_LBN_SELCHANGE(IDC_CURVES, OnSelchangeCurves)
    ON_CBN_SELCHANGE(IDC_TRAITS, OnSelendokTraits)
END_COMMAND_MAP()

CCurveSelectDlg::CCurveSelectDlg(CVesku1Doc* doc, int modeIn, QWidget* parent)
    : CDialog(IDD, parent), document(doc), mode(modeIn) {}

namespace {

// printf into a string of any length.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // A copy of the list is used for measuring, because a va_list consumed by one vsnprintf cannot
    // be reused for the second.
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // One extra byte for the terminator, trimmed again below. A formatting error (negative size)
    // gives an empty string.
    std::string text(static_cast<size_t>(std::max(size, 0)) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.resize(static_cast<size_t>(std::max(size, 0)));
    return text;
}

}  // namespace

std::string CCurveSelectDlg::ItemText(const CGraphDat& c) {
    // A likelihood at or below -9e9 counts as absent, and the LH part is left out. stats[2] is
    // shown as R.
    if (c.stats[4] > -9e9)
        return Format("%i. %s %s  R = %.4f LH= %.4f ", c.id, c.name.c_str(), c.caption.c_str(), c.stats[2], c.stats[4]);
    return Format("%i. %s %s  R = %.4f", c.id, c.name.c_str(), c.caption.c_str(), c.stats[2]);
}

std::string CCurveSelectDlg::Description(const CGraphDat& c) {
    return Format("%s\r\n %s  R = %.4f", c.name.c_str(), c.caption.c_str(), c.stats[2]);
}

void CCurveSelectDlg::BuildDialog() {
    const CRect client = MapDialogRect({0, 0, 356, 108});
    SetClientSize(client.Width(), client.Height());
    AddStatic("Load curve", MapDialogRect({7, 8, 120, 18}), IDC_LOAD_LABEL);
    // The label, the edit and the combo sit at the same place; OnInitDialog shows only the ones
    // the mode needs.
    AddStatic("Name of trait", MapDialogRect({7, 8, 60, 18}), IDC_NAME_LABEL)->hide();
    AddEdit(IDC_TRAIT_NAME, MapDialogRect({62, 6, 200, 18}))->hide();
    AddCombo(IDC_TRAITS, MapDialogRect({62, 6, 200, 18}))->hide();
    QListWidget* list = AddList(IDC_CURVES, MapDialogRect({7, 22, 349, 82}));
    // The keyboard moves the selection too; each change re-selects the curve.
    connect(list, &QListWidget::currentRowChanged, this, [this] { SendCommand(IDC_CURVES, LBN_SELCHANGE); });
    AddButton(IDOK, "OK", MapDialogRect({120, 87, 170, 101}), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({186, 87, 236, 101}));
}

bool CCurveSelectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    auto* list = qobject_cast<QListWidget*>(GetDlgItem(IDC_CURVES));
    {
        // Blocked so clearing and setting the first row send no selection command; the first curve
        // is selected directly instead.
        const QSignalBlocker block(list);
        list->clear();
        m_curves.clear();
        if (document != nullptr)
            for (const auto& c : document->m_curves.list) {
                m_curves.push_back(c.get());
                list->addItem(ToQt(ItemText(*c)));
            }
        // With no document or no curves, nothing is selected and selectedCurve stays null.
        selectedCurve = nullptr;
        if (!m_curves.empty()) {
            list->setCurrentRow(0);
            selectedCurve = m_curves[0];
            description = Description(*selectedCurve);
        }
    }
    if (mode == kCreateAdjusted || mode == kEditAdjusted) {
        GetDlgItem(IDC_LOAD_LABEL)->hide();
        // Hidden and disabled, since the name label takes its place in both adjusted-trait modes.
        EnableDlgItem(IDC_LOAD_LABEL, false);
        GetDlgItem(IDC_NAME_LABEL)->show();
    }
    if (mode == kCreateAdjusted) {
        GetDlgItem(IDC_TRAIT_NAME)->show();
        SetWindowText(kCaptionCreate);
    } else if (mode == kEditAdjusted) {
        auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_TRAITS));
        combo->show();
        const QSignalBlocker block(combo);
        combo->clear();
        m_traits.clear();
        if (document != nullptr)
            for (const auto& t : document->traitList)
                if (t->m_nOriginKind == 2) {
                    m_traits.push_back(t.get());
                    combo->addItem(ToQt(t->m_strName));
                }
        if (!m_traits.empty()) {
            combo->setCurrentIndex(0);
            // With no matching traits, selectedTrait keeps its earlier value.
            selectedTrait = m_traits[0];
        }
        SetWindowText(kCaptionEdit);
    } else {
        // Load mode uses an empty caption.
        SetWindowText(std::string());
    }
    return true;
}

void CCurveSelectDlg::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, IDC_TRAIT_NAME, traitName); }

void CCurveSelectDlg::OnSelchangeCurves() {
    const int row = GetCurSel(IDC_CURVES);
    // A row of -1 (no selection) or one outside the list leaves the selection unchanged.
    if (row < 0 || row >= static_cast<int>(m_curves.size())) return;
    selectedCurve = m_curves[static_cast<size_t>(row)];
    description = Description(*selectedCurve);
}

void CCurveSelectDlg::OnSelendokTraits() {
    const int i = GetCurSel(IDC_TRAITS);
    if (i >= 0 && i < static_cast<int>(m_traits.size())) selectedTrait = m_traits[static_cast<size_t>(i)];
}

bool CCurveSelectDlg::OnHelpInfo() {
    // Both adjusted-trait modes share one help page.
    ShowHelp(kHelpFile, mode == kLoad ? kHelpLoad : kHelpAdjusted);
    return true;
}

}  // namespace orv
