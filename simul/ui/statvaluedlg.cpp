/*
 * Runs the "Add Value for Statistics" window over its CStatValueForm, which holds the field values
 * and the look flags. BuildDialog lays out every control. OnInitDialog fills the trait list,
 * re-lays the top row and the familial box for a marker set, and watches the three formula edits
 * for focus. Every change then follows one path: UpdateData(true) copies the controls into the
 * form, the form reacts, and ApplyLook shows, hides or enables controls from its flags and writes
 * the values back. OK, DISPLAY and APPLY FILTER all close through OnOK, which lets the form
 * decide.
 */
#include "simul/ui/statvaluedlg.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>

#include "framework/ui/help.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/winapp.h"
#include "simul/simuldoc.h"
#include "simul/ui/resultexprdlg.h"

namespace orv {

namespace {
// The registrations run once at static initialisation; because of &&, a false return from one
// registration skips the ones after it.
[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(0x20000 + CStatValueDlg::IDD, "statistic value dialog") &&
                                          RegisterHelpTopic(24, "marker-set filter dialog") &&
                                          RegisterHelpTopic(25, "marker-set statistic value dialog");
}  // namespace

BEGIN_COMMAND_MAP(CStatValueDlg, CDialog)
    ON_BN_CLICKED(CStatValueDlg::IDC_DISTRIBUTION, OnDistribution)
    ON_BN_CLICKED(CStatValueDlg::IDC_FAMILIAL, OnFamilial)
    ON_BN_CLICKED(CStatValueDlg::IDC_EXPRESSION, OnExpression)
    ON_BN_CLICKED(CStatValueDlg::IDC_APPLY_FILTER, OnApplyFilter)
    ON_BN_CLICKED(CStatValueDlg::IDC_DISPLAY, OnDisplay)
END_COMMAND_MAP()

CStatValueDlg::CStatValueDlg(CSimulDoc& doc, CStatValue* edited, QWidget* parent)
    : CDialog(IDD, parent), form(doc, edited) {}

void CStatValueDlg::BuildDialog() {
    SetWindowText("Add Value for Statistics");
    AddStatic("Name", MapDialogRect({7, 9, 40, 17}));
    AddEdit(IDC_NAME, MapDialogRect({45, 7, 160, 19}));
    AddStatic("Trait", MapDialogRect({165, 9, 200, 17}), IDC_TRAIT_LABEL)->hide();
    AddStatic("Filter", MapDialogRect({7, 26, 40, 34}));
    AddEdit(IDC_FILTER, MapDialogRect({45, 24, 226, 36}));
    AddStatic("Vaue1", MapDialogRect({7, 43, 40, 51}), IDC_VALUE1_LABEL);
    AddEdit(IDC_VALUE1, MapDialogRect({45, 41, 226, 53}));
    AddStatic("Value2", MapDialogRect({7, 60, 40, 68}), IDC_VALUE2_LABEL);
    AddEdit(IDC_VALUE2, MapDialogRect({45, 58, 226, 70}));
    AddCheck(IDC_DISTRIBUTION, "Save distribution", MapDialogRect({7, 76, 100, 86}));
    AddCheck(IDC_FAMILIAL, "Familial correlations", MapDialogRect({110, 76, 226, 86}));
    // The trait list lies over the name edit (its own height) and shows in familial mode.
    const CRect name = MapDialogRect({45, 7, 160, 19});
    // The list keeps the name edit's left, top and right edges, with a height of 12 dialog units.
    AddCombo(IDC_COMBO_TRAIT, {name.left, name.top, name.right, name.top + MapDialogRect({0, 0, 0, 12}).bottom})->hide();
    AddButton(IDC_EXPRESSION, "Expression", MapDialogRect({7, 96, 60, 110}));
    // APPLY FILTER and DISPLAY both start at x = 65 and both begin hidden; ApplyLook shows
    // whichever ones the form flags ask for.
    AddButton(IDC_APPLY_FILTER, "A P P L Y   F I L T E R", MapDialogRect({65, 96, 140, 110}))->hide();
    AddButton(IDC_DISPLAY, "DISPLAY", MapDialogRect({65, 96, 110, 110}))->hide();
    AddButton(IDOK, "OK", MapDialogRect({120, 96, 170, 110}), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({176, 96, 226, 110}));
    const CRect size = MapDialogRect({0, 0, 233, 118});
    SetClientSize(size.right, size.bottom);
}

bool CStatValueDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Replaces the generic caption set in BuildDialog with the form's own title.
    SetWindowText(form.title);
    ResetContent(IDC_COMBO_TRAIT);
    // Must come before the marker-set layout, which measures the item texts to size the list.
    for (const std::string& t : form.traits) AddItem(IDC_COMBO_TRAIT, t, 0);
    if (form.markerSet) {
        // The set's trait list stands beside its label, right of the name; "Distance" takes
        // half the familial box's width.
        auto place = [this](int id, const CRect& units) {
            const CRect r = MapDialogRect(units);
            if (QWidget* w = GetDlgItem(id)) w->setGeometry(r.left, r.top, r.Width(), r.Height());
        };
        place(IDC_TRAIT_LABEL, {165, 9, 184, 17});
        auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_COMBO_TRAIT));
        QWidget* label = GetDlgItem(IDC_TRAIT_LABEL);
        QWidget* name = GetDlgItem(IDC_NAME);
        if (combo != nullptr && label != nullptr && name != nullptr) {
            // The list is as wide as its longest trait with its frame and arrow, and ends where
            // the edits below end; its label and the name edit give up the room it takes.
            const CRect r = MapDialogRect({185, 7, 226, 19});
            int text = 0;
            for (int i = 0; i < combo->count(); ++i)
                text = std::max(text, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
            QStyleOptionComboBox option;
            option.initFrom(combo);
            const int needed =
                combo->style()
                    ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(text, combo->fontMetrics().height()), combo)
                    .width();
            // The right edge stays at r.right and the list grows to the left: if r is 60 pixels
            // wide and the longest item needs 90, the list spans r.right - 90 to r.right.
            const int width = std::max(r.Width(), needed);
            combo->setGeometry(r.right - width, r.top, width, combo->height());
            const int gap = MapDialogRect({0, 0, 1, 0}).right;
            const int labelWidth = std::max(label->width(), label->sizeHint().width());
            // The label ends one dialog unit left of the list and keeps at least its preferred
            // width.
            label->setGeometry(combo->x() - gap - labelWidth, label->y(), labelWidth, label->height());
            const int nameRight = label->x() - MapDialogRect({0, 0, 5, 0}).right;
            // The name edit stops 5 units before the label; max(0, ...) keeps the width from going
            // negative when the label reaches past the edit's left edge.
            name->resize(std::max(0, nameRight - name->x()), name->height());
        }
        place(IDC_FAMILIAL, {110, 76, 168, 86});
        SetDlgItemText(IDC_FAMILIAL, kDistanceTitle);
    }
    for (int id : {IDC_FILTER, IDC_VALUE1, IDC_VALUE2})
        if (QWidget* w = GetDlgItem(id)) w->installEventFilter(this);
    ApplyLook();
    FocusControl(IDC_FILTER);
    lastFormulaEdit = IDC_FILTER;
    return false;
}

void CStatValueDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_NAME, form.name);
    DDX_Text(pDX, IDC_FILTER, form.filter);
    DDX_Text(pDX, IDC_VALUE1, form.value1);
    DDX_Text(pDX, IDC_VALUE2, form.value2);
    // The check states pass through int locals because DDX_Check binds an int, and they are copied
    // back into the form afterwards.
    int distribution = form.distribution, familial = form.familial;
    DDX_Check(pDX, IDC_DISTRIBUTION, distribution);
    DDX_Check(pDX, IDC_FAMILIAL, familial);
    form.distribution = distribution, form.familial = familial;
    if (pDX->m_bSaveAndValidate) {
        // On load, the item whose text equals form.trait is selected; with no match the selection
        // is unchanged, and with duplicate texts the last match wins.
        form.trait = GetControlText(IDC_COMBO_TRAIT);
    } else if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_COMBO_TRAIT))) {
        for (int i = 0; i < combo->count(); ++i)
            if (ItemText(IDC_COMBO_TRAIT, i) == form.trait) combo->setCurrentIndex(i);
    }
}

void CStatValueDlg::ApplyLook() {
    Show(IDC_NAME, form.nameShown);
    Show(IDC_DISTRIBUTION, form.distributionShown);
    Show(IDC_FAMILIAL, form.familialShown);
    Show(IDC_COMBO_TRAIT, form.comboShown);
    Show(IDC_TRAIT_LABEL, form.comboShown);
    Enable(IDC_VALUE1, form.valuesEnabled);
    Enable(IDC_VALUE2, form.valuesEnabled);
    for (int id : {IDC_VALUE1, IDC_VALUE2, IDC_VALUE1_LABEL, IDC_VALUE2_LABEL}) Show(id, form.valuesShown);
    Show(IDC_APPLY_FILTER, form.applyFilterShown);
    Show(IDC_DISPLAY, form.displayShown);
    // Runs after the show and enable calls so the controls display the form's current values.
    UpdateData(false);
    update();
}

void CStatValueDlg::OnDistribution() {
    // Reads the controls first so the form sees the new check state and the other edits before it
    // changes its flags.
    UpdateData(true);
    form.OnDistributionClicked(form.distribution);
    ApplyLook();
}

void CStatValueDlg::OnFamilial() {
    UpdateData(true);
    form.OnFamilialClicked(form.familial);
    ApplyLook();
}

bool CStatValueDlg::eventFilter(QObject* watched, QEvent* event) {
    // Only FocusIn on one of the three formula edits is recorded; every event still goes on to the
    // base filter.
    if (event->type() == QEvent::FocusIn)
        for (int id : {IDC_FILTER, IDC_VALUE1, IDC_VALUE2})
            if (watched == GetDlgItem(id)) lastFormulaEdit = id;
    return CDialog::eventFilter(watched, event);
}

void CStatValueDlg::OnExpression() {
    UpdateData(true);
    CResultExprDlg editor(form.document);
    // Any value other than the two value edits selects the filter formula.
    std::string& target = lastFormulaEdit == IDC_VALUE1 ? form.value1 : lastFormulaEdit == IDC_VALUE2 ? form.value2 : form.filter;
    editor.m_strExpression = target;
    // The formula is replaced only when the editor ends with OK; UpdateData(false) then puts the
    // form's formulas back into the edits.
    if (RunModal(editor) == IDOK) target = editor.m_strExpression;
    UpdateData(false);
}

void CStatValueDlg::OnOK() {
    UpdateData(true);
    // When form.OnOK refuses, the dialog stays open with the user's entries intact.
    if (form.OnOK()) EndDialog(IDOK);
    // The request flags are cleared whichever way the form decided, so a later plain OK starts
    // without them.
    form.applyFilter = 0;
    form.display = 0;
}

void CStatValueDlg::OnDisplay() {
    // Set before OnOK so that form.OnOK sees the display request.
    form.display = 1;
    OnOK();
}

void CStatValueDlg::OnApplyFilter() {
    form.applyFilter = 1;
    OnOK();
}

bool CStatValueDlg::OnHelpInfo() {
    // The help context comes from the form; the application's help is used when an app object
    // exists, otherwise the help file is opened directly.
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(form.HelpContext(), HELP_CONTEXT);
    else
        ShowHelp(kHelpFile, form.HelpContext());
    return true;
}

}  // namespace orv
