/*
 * Shows a trait's properties in three views picked by radio buttons: a default report with an
 * editable name and description, a distribution bar chart drawn over the report's place, and a
 * pair-correlation report. OnInitDialog creates a CBarChartDlg child on the report's rectangle,
 * and props loads the trait's data, feeds the chart and applies the name and description on OK. In
 * the distribution view OK and Cancel act as "Redraw/Copy" and "Scale", so OnOK and OnCancel
 * branch on viewMode. LayoutToSize keeps the chart and the report filling the width and moves the
 * bottom controls as the dialog resizes.
 */
#include "traits/ui/traitpropertiesdlg.h"

#include <QCloseEvent>
#include <algorithm>
#include <tuple>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "framework/core/text.h"
#include "framework/ui/waitcursor.h"
#include "graphs/ui/graphpropertiesdlg.h"
#include "sample/vesku1doc.h"
#include "traits/traitstatistics.h"
#include "traits/ui/barchartdlg.h"
#include "traits/ui/reportbox.h"

namespace orv {

BEGIN_COMMAND_MAP(CTraitPropertiesDlg, CDialog)
    ON_BN_CLICKED(CTraitPropertiesDlg::IDC_DEFAULT, OnViewMode)
    ON_BN_CLICKED(CTraitPropertiesDlg::IDC_DISTRIBUTION, OnViewMode)
    ON_BN_CLICKED(CTraitPropertiesDlg::IDC_ENHANCED, OnViewMode)
END_COMMAND_MAP()

namespace {

const int32_t* SexCodesAfterReload(CVesku1Doc& doc, bool reload, std::vector<int32_t>& fallback) {
    // The probability statistics are reloaded only when asked and when the work array covers as
    // many individuals as the sample; the sex codes come from SampleSexCodes either way.
    if (reload && doc.Work_Array && doc.Work_Array->m_nIndividuals == doc.m_nIndividuals)
        doc.Work_Array->LoadProbStat(doc);
    return SampleSexCodes(doc, fallback);
}

}  // namespace

CTraitPropertiesDlg::CTraitPropertiesDlg(QWidget* parent) : CDialog(IDD, parent) {}

CTraitPropertiesDlg::~CTraitPropertiesDlg() = default;

void CTraitPropertiesDlg::BuildDialog() {
    SetWindowText("Trait properties");
    auto at = [this](int x, int y, int w, int h) { return MapDialogRect({x, y, x + w, y + h}); };
    AddEdit(IDC_NAME, at(55, 2, 185, 12));
    AddStatic("Name", at(12, 2, 38, 12));
    m_pDescription = MakeReportBox(false);
    AddControl(IDC_DESCRIPTION, m_pDescription, at(8, 18, 262, 45));
    m_pReport = MakeReportBox(true);
    AddControl(IDC_REPORT, m_pReport, at(8, 66, 262, 144));
    AddButton(IDCANCEL, "Cancel", at(8, 215, 67, 14));
    AddButton(IDOK, "OK", at(8, 230, 67, 14));
    AddStatic("Intervals", at(78, 216, 41, 12), IDC_INTERVALS_LABEL)->hide();
    AddEdit(IDC_INTERVALS, at(78, 228, 41, 16))->hide();
    // The up-down control of the intervals field, at its right edge.
    auto* spin = new QWidget;
    auto* column = new QVBoxLayout(spin);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (auto [arrow, delta] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto* button = new QToolButton;
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(button, &QToolButton::clicked, this, [this, d = delta] { StepIntervals(d); });
        column->addWidget(button);
    }
    const CRect field = at(78, 228, 41, 16);
    // The spin control sits inside the intervals field, 13 pixels wide and 1 pixel in from its
    // right, top and bottom edges, hidden until the distribution view.
    AddControl(IDC_SPIN, spin, CRect{field.right - 14, field.top + 1, field.right - 1, field.bottom - 1})->hide();
    // The radio buttons as wide as their texts need in the font shown.
    for (auto [id, text, y] : {std::tuple{int{IDC_DEFAULT}, "Default", 214}, std::tuple{int{IDC_DISTRIBUTION}, "Distribution", 224},
                               std::tuple{int{IDC_ENHANCED}, "Enhanced statistic", 234}}) {
        QRadioButton* radio = AddRadio(id, text, at(132, y, 80, 10));
        // A radio button is widened to its size hint when its dialog-unit width is too small, and
        // never narrowed.
        radio->resize(std::max(radio->width(), radio->sizeHint().width()), radio->height());
    }
    const CRect size = MapDialogRect({0, 0, 277, 251});
    SetClientSize(size.right, size.bottom);
    setSizeGripEnabled(true);
}

const int32_t* CTraitPropertiesDlg::SexCodes() { return SampleSexCodes(*document, m_sexFallback); }

bool CTraitPropertiesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // No default push button: Enter does not close the dialog.
    for (int id : {IDOK, IDCANCEL})
        if (auto* b = qobject_cast<QPushButton*>(GetDlgItem(id))) {
            b->setDefault(false);
            b->setAutoDefault(false);
        }
    // The chart takes the report's rectangle; the report's left offset and the gap below OK are
    // kept for LayoutToSize.
    chart = new CBarChartDlg(this);
    chart->CreateAsChild(this, false);
    chart->notifyOwner = [this] { OnChartNotify(); };
    const QRect box = m_pReport->geometry();
    chart->setGeometry(box);
    m_nMargin = box.left();
    m_nBottomGap = height() - GetDlgItem(IDOK)->geometry().bottom();

    // Without a document or a trait the dialog ends as cancelled before anything is loaded.
    if (document == nullptr || trait == nullptr) {
        EndDialog(IDCANCEL);
        return true;
    }
    props.Load(*document, *trait, SexCodes());
    // Coded traits give the chart their category labels and count; other traits give none.
    chart->categoryLabels = trait->IsCoded() ? &props.labels : nullptr;
    chart->categoryCount = trait->IsCoded() ? static_cast<int>(props.labels.size()) : 0;
    viewMode = kDefault;
    CheckDlgButton(IDC_DEFAULT, 1);
    SetTabStops(*this, m_pReport, 56);
    UpdateData(false);
    SetBoxText(m_pReport, props.defaultReport);
    return true;
}

void CTraitPropertiesDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_NAME, props.name);
    if (pDX->m_bSaveAndValidate) {
        // Kept byte for byte while the user left it as shown.
        const std::string typed = GetBoxText(m_pDescription);
        // m_shownDescription is the text as read back after the box was filled, so an untouched
        // description keeps its stored bytes even where that round trip changes them, as with a
        // lone '\r'.
        if (typed != m_shownDescription) props.description = typed;
        viewMode = IsDlgButtonChecked(IDC_DISTRIBUTION) ? kDistribution
                   : IsDlgButtonChecked(IDC_ENHANCED)   ? kEnhanced
                                                        : kDefault;
        // A number of intervals outside 1 .. 1000 is not taken; the field shows the last one.
        int32_t intervals = 0;
        // A field that does not parse leaves the intervals unchanged.
        if (ParseDdxInt(GetDlgItemText(IDC_INTERVALS), intervals)) props.SetIntervals(intervals);
    } else {
        SetBoxText(m_pDescription, props.description);
        m_shownDescription = GetBoxText(m_pDescription);
        CheckDlgButton(IDC_DEFAULT, viewMode == kDefault);
        CheckDlgButton(IDC_DISTRIBUTION, viewMode == kDistribution);
        CheckDlgButton(IDC_ENHANCED, viewMode == kEnhanced);
        SetDlgItemInt(IDC_INTERVALS, props.intervals);
    }
}

void CTraitPropertiesDlg::StepIntervals(int delta) {
    if (trait == nullptr || trait->IsCoded()) return;  // the codes fix the intervals
    int32_t value = props.intervals;
    // The typed value is the base when it parses, else the stored count: 10 in the field and the
    // up arrow ask for 11, shown only if SetIntervals accepts it.
    ParseDdxInt(GetDlgItemText(IDC_INTERVALS), value);
    if (props.SetIntervals(value + delta)) SetDlgItemInt(IDC_INTERVALS, props.intervals);
}

void CTraitPropertiesDlg::ComputeDistribution() {
    if (document == nullptr || trait == nullptr || chart == nullptr) return;
    // The sex codes are reloaded only while no run works on them.
    const bool running = (maximizing != nullptr && maximizing->load() != 0) ||
                         (serialRunning != nullptr && serialRunning->load() != 0) || document->m_bMaximizing.load() != 0 ||
                         document->m_bSerialRunning.load() != 0;
    const int32_t* sexes = SexCodesAfterReload(*document, !running, m_sexFallback);
    // The chart's current pixel size is passed so the distribution fits the area it fills.
    props.ComputeDistribution(*document, *trait, sexes, *chart, chart->width(), chart->height());
    chart->update();
}

void CTraitPropertiesDlg::OnChartNotify() {
    // A negative selection means no bar is picked, and nothing changes.
    if (chart == nullptr || chart->selected < 0) return;
    // The picked bar's frequency text replaces the description and is shown at once.
    props.description = CTraitProperties::FrequencyText(*chart);
    UpdateData(false);
    update();
}

void CTraitPropertiesDlg::OnViewMode() {
    // The radio buttons are read first, so viewMode is the view just clicked.
    UpdateData(true);
    if (trait == nullptr) return;
    const bool coded = trait->IsCoded();
    auto show = [this](int id, bool visible) {
        if (QWidget* w = GetDlgItem(id)) w->setVisible(visible);
    };
    auto readOnly = [this](int id, bool value) {
        if (auto* e = qobject_cast<QLineEdit*>(GetDlgItem(id))) e->setReadOnly(value);
    };
    const bool distribution = viewMode == kDistribution;
    // The name and description are editable only in the default view; the intervals field is
    // read-only for coded traits.
    readOnly(IDC_NAME, viewMode != kDefault);
    m_pDescription->setReadOnly(viewMode != kDefault);
    for (int id : {IDC_INTERVALS, IDC_SPIN, IDC_INTERVALS_LABEL}) show(id, distribution);
    readOnly(IDC_INTERVALS, coded);
    // The enhanced view hides OK, leaving Cancel to close the dialog.
    show(IDOK, viewMode != kEnhanced);
    SetDlgItemText(IDOK, distribution ? "Redraw/Copy" : "OK");
    SetDlgItemText(IDCANCEL, distribution ? "Scale" : "Cancel");
    if (distribution) {
        ComputeDistribution();
        chart->show();
        chart->raise();
        m_pReport->hide();
        UpdateData(false);
    } else {
        chart->hide();
        m_pReport->show();
        if (viewMode == kDefault) {
            SetTabStops(*this, m_pReport, 56);
            SetBoxText(m_pReport, props.defaultReport);
            // Returning to the default view resets the description from the trait, replacing any
            // frequency text a bar click put there.
            props.description = CTraitProperties::TraitDescription(*trait);
        } else {
            // The pair-correlation report uses four fixed tab stops for its columns.
            SetTabStops(*this, m_pReport, {120, 165, 210, 255});
            SetBoxText(m_pReport, document->FormatPairCorrelations(trait->m_nNumber));
        }
        UpdateData(false);
    }
    update();
}

void CTraitPropertiesDlg::OnOK() {
    UpdateData(true);
    // In the distribution view OK recomputes, copies the chart to the clipboard and keeps the
    // dialog open.
    if (viewMode == kDistribution) {
        ComputeDistribution();
        chart->CopyToClipboard();
        return;
    }
    if (document != nullptr && trait != nullptr) {
        CWaitCursor wait;  // the sample's windows show the new name and description
        props.Apply(*document, *trait);
    }
    EndDialog(IDOK);
}

void CTraitPropertiesDlg::OnCancel() {
    if (viewMode != kDistribution) {
        EndDialog(IDCANCEL);
        return;
    }
    // "Scale": the axis bounds, which only widen the ranges.
    CGraphPropertiesDlg scale;
    // The scale dialog starts from the chart's current ranges and bar bounds, in both its
    // horizontal/vertical and x/y fields.
    scale.horzMax = scale.xMax = static_cast<float>(chart->rangeHigh);
    scale.horzMin = scale.xMin = static_cast<float>(chart->rangeLow);
    scale.vertMax = scale.yMax = static_cast<float>(chart->upperBarBound);
    scale.vertMin = scale.yMin = static_cast<float>(chart->lowerBarBound);
    scale.seriesCount = 0;
    if (scale.DoModal() != IDOK) return;
    // Only non-coded traits take new horizontal bounds; the bar bounds are taken for any trait
    // before the chart is recomputed.
    if (trait != nullptr && !trait->IsCoded()) {
        props.upperBound = scale.horzMax;
        props.lowerBound = scale.horzMin;
    }
    chart->upperBarBound = scale.vertMax;
    chart->lowerBarBound = scale.vertMin;
    ComputeDistribution();
}

void CTraitPropertiesDlg::closeEvent(QCloseEvent* event) {
    // The close command ends the dialog from any view.
    viewMode = kDefault;
    CheckDlgButton(IDC_DEFAULT, 1);
    CheckDlgButton(IDC_DISTRIBUTION, 0);
    CDialog::closeEvent(event);
}

void CTraitPropertiesDlg::resizeEvent(QResizeEvent* event) {
    CDialog::resizeEvent(event);
    LayoutToSize();
}

void CTraitPropertiesDlg::LayoutToSize() {
    if (chart == nullptr || m_pReport == nullptr) return;
    QWidget* ok = GetDlgItem(IDOK);
    QRect area = chart->geometry();
    area.setRight(width() - m_nMargin - 1);
    // d is how far OK must move to keep the saved gap to the dialog's bottom: growing the dialog
    // by 30 pixels gives d = 30.
    const int d = height() - m_nBottomGap - ok->geometry().bottom();
    // When d would bring the area's height to zero or below, neither the controls nor the area's
    // bottom move; only the width follows.
    if (d > -area.height()) {
        for (int id : {int{IDOK}, int{IDCANCEL}, int{IDC_INTERVALS_LABEL}, int{IDC_INTERVALS}, int{IDC_SPIN}, int{IDC_DEFAULT}, int{IDC_DISTRIBUTION},
                       int{IDC_ENHANCED}})
            if (QWidget* w = GetDlgItem(id)) w->move(w->x(), w->y() + d);
        area.setBottom(area.bottom() + d);
    }
    chart->setGeometry(area);
    // The chart and the report share one rectangle, and only one of them is shown at a time.
    m_pReport->setGeometry(area);
    update();
}

}  // namespace orv
