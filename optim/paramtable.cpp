/*
 * Keeps a fixed array of kParamRows parameter rows and the list m_shown of those the panel shows,
 * in display order. Each row's held, free, referenced, link, estimate and constraintCode fields
 * together encode how it is estimated or constrained. Rows are reset, chosen by a layout function
 * registered per model code, exchanged with the owner's rows, and written to the staging
 * parameters a run reads. Symbol and constraint clicks build constraint menus and apply or release
 * constraints, and one number cell at a time is edited through BeginEdit, TypeEdit, FinishEdit and
 * CloseEdit or CancelEdit. PrepareRun and ReleaseRun start a COptim on a detached thread;
 * ApplyProgress writes its reports into the rows, and OnRunEnd stores the result and clears the
 * shared maximising flags.
 */
#include "optim/paramtable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "archive/formatnumber.h"
#include "framework/core/dataexchange.h"
#include "framework/core/msgbox.h"
#include "framework/core/typednumber.h"
#include "optim/optim.h"
#include "optim/runprotocol.h"
#include "optim/staging.h"
#include "sample/vesku1doc.h"

namespace orv {

CParamTable::CParamTable() {
    // Each row's slot is set here already, so a table maps rows to slots before ResetParameters or
    // LoadParameters first runs.
    for (int r = 0; r < kParamRows; ++r) m_rows[r].slot = SlotOfRow(r);
}

CParamTable::~CParamTable() {
    if (m_channel) {
        if (m_bRunning != 0) {
            // The window goes while its run is on: ask the run to stop and give the flags
            // back, since no end handler will clear them.
            std::atomic_ref<int32_t>(m_channel->status).store(1);
            g_bMaximizing.store(0);
            if (m_pStaging != nullptr && m_pStaging->doc != nullptr) m_pStaging->doc->m_bMaximizing.store(0);
        }
        // The channel is detached on every destruction, whether or not a run is on.
        m_channel->Detach();
    }
    DeleteOptim();
    // Staging stops naming this table as its active panel, so it does not keep a pointer to a
    // table that is gone.
    if (m_pStaging != nullptr && m_pStaging->activePanel == this) m_pStaging->activePanel = nullptr;
}

// ---------------------------------------------------------------------------
// Rows

void CParamTable::ResetParameters() {
    // Every row, shown or not, goes back to hidden (position -1), free, not held, not referenced
    // and not estimated, with an empty constraint and link -1.
    for (int r = 0; r < kParamRows; ++r) {
        ParamRow& p = m_rows[r];
        p.position = -1;
        p.constraintCode = 0;
        p.slot = SlotOfRow(r);
        p.cell = CRect{0, 0, 42, 0};
        p.referenced = 0;
        p.free = 1;
        p.held = 0;
        p.constraint = EmptyLabel();
        p.symbol.pressed = 0;
        p.aux = 0;
        p.link = -1;
        p.estimate = 0;
    }
    if (Code() == kCodeTdt) {
        // Marking rows 50 to 70 as referenced makes OnSymbolClick refuse them, so no constraint
        // menu opens on the TDT rows.
        for (int r = 50; r <= 70; ++r) m_rows[r].referenced = 1;
        m_rows[50].held = 0;
        m_rows[51].held = 0;
    }
    // With every position at -1 and the list empty, AppendRow can show rows afresh.
    m_shown.clear();
}

namespace {

// A row's value, step and limits with their defaults: what every exchange of rows
// between the owner dialog and the panel carries.
void CopyRowNumbers(const ParamRow& from, ParamRow& to) {
    to.value = from.value;
    to.step = from.step;
    to.upper = from.upper;
    to.lower = from.lower;
    to.defValue = from.defValue;
    to.defStep = from.defStep;
    to.defUpper = from.defUpper;
    to.defLower = from.defLower;
}

}  // namespace

void CParamTable::LoadParameters() {
    if (m_pOwnerRows == nullptr) return;
    // For variance-component codes, rows below 50 keep their reset state and are not copied from
    // the owner.
    const int first = IsVarianceComponentCode(Code()) ? 50 : 0;
    for (int r = first; r < kParamRows; ++r) {
        const ParamRow& o = (*m_pOwnerRows)[r];
        ParamRow& p = m_rows[r];
        p.link = o.link;
        p.estimate = o.estimate;
        p.aux = o.aux;
        CopyRowNumbers(o, p);
        p.slot = o.slot;
        p.longName = o.longName;
        p.symbol = o.symbol;
        p.constraint = o.constraint;
    }
    // These overrides run after the copy, so for these model codes they replace whatever names,
    // labels, steps and defaults the owner held for these rows.
    if (Code() == kCodeTwoLocus) {
        ParamRow& q15 = m_rows[15];
        q15.longName = "Recombination fraction";
        q15.symbol.kind = 1;
        q15.symbol.text = "Q";
        q15.step = q15.defStep = 0.1;
        q15.defValue = 0.5;
        q15.defLower = 0.0;
        q15.defUpper = 0.5;
        ParamRow& w16 = m_rows[16];
        w16.longName = "individual traits residual correlation";
        w16.symbol.kind = 1;
        w16.symbol.text = "w";
        ParamRow& q17 = m_rows[17];
        q17.longName = "Frequency of A1(locus 2)";
        q17.symbol.kind = 0;
        q17.symbol.text = "q";
        q17.step = q17.defStep = 0.2;
        q17.defValue = 0.3;
        q17.defLower = 0.0;
        ParamRow& d18 = m_rows[18];
        d18.longName = "Disequilibrium parameter";
        d18.symbol.kind = 1;
        d18.symbol.text = "d";
    } else if (Code() == kCodeBiCross) {
        ParamRow& w = m_rows[49];
        w.longName = "Self correlation";
        w.upper = w.defUpper = 1.0;
        w.lower = w.defLower = -1.0;
        w.defValue = 0.0;
        w.step = w.defStep = 0.1;
    }
}

void CParamTable::ReloadValues() {
    if (m_pOwnerRows == nullptr) return;
    // Only the numbers and their defaults come back; the links, labels and constraint state stay
    // as the panel has them.
    for (int r = 0; r < kParamRows; ++r) {
        const ParamRow& o = (*m_pOwnerRows)[r];
        ParamRow& p = m_rows[r];
        CopyRowNumbers(o, p);
    }
}

void CParamTable::StoreParameters() {
    if (m_pStaging == nullptr) return;
    // Every row is written, hidden ones included, and their position of -1 marks them as not
    // shown. PrepareRun relies on this, because the optimiser is built from staging.
    for (int r = 0; r < kParamRows; ++r) {
        const ParamRow& p = m_rows[r];
        ParamDef& d = m_pStaging->params[r];
        d.position = p.position;
        d.link = p.link;
        d.estimate = p.estimate;
        d.aux = p.aux;
        d.value = p.value;
        d.step = p.step;
        d.upper = p.upper;
        d.lower = p.lower;
        d.slot = p.slot;
        d.constraintCode = p.constraintCode;
    }
}

void CParamTable::RestoreConstraints() {
    if (m_pOwnerRows != nullptr) {
        // The owner's links, estimate flags and numbers for the segregation rows come back first,
        // so the constraints below are rebuilt from the saved links.
        for (int r = 0; r < kSegregationRows; ++r) {
            const ParamRow& o = (*m_pOwnerRows)[r];
            ParamRow& p = m_rows[r];
            p.link = o.link;
            p.estimate = o.estimate;
            CopyRowNumbers(o, p);
        }
    }
    for (int r : m_shown) {
        if (r >= kSegregationRows) continue;
        ParamRow& p = m_rows[r];
        // Only shown segregation rows that are not estimated are rebuilt. The link picks the
        // constraint: -3 is a sum with both neighbours marked, -2 or -1 becomes Fix with the link
        // normalised to -2, and a row index is an equality. For example, link 5 gives the label
        // "=" plus row 5's symbol, code 5, and row 5 marked. Any other link leaves the label as it
        // was, but the row is held.
        if (p.estimate != 0) continue;
        p.symbol.pressed = 1;
        p.held = 1;
        p.referenced = 1;
        p.free = 0;
        p.step = kHeldStep;
        if (p.link == -3) {
            p.constraint = AddLabel();
            p.constraintCode = -1;
            if (r > 0) m_rows[r - 1].referenced = 1;
            if (r + 1 < kParamRows) m_rows[r + 1].referenced = 1;
        } else if (p.link == -2 || p.link == -1) {
            p.link = -2;
            p.constraint = FixLabel();
            p.constraintCode = -2;
        } else if (p.link >= 0 && p.link < kParamRows) {
            p.constraint = EqualsLabel(m_rows[p.link].symbol);
            p.constraintCode = p.link;
            m_rows[p.link].referenced = 1;
        }
    }
}

void CParamTable::ApplyTransmissionCode(bool keepValues) {
    ParamRow* t[3] = {&m_rows[37], &m_rows[38], &m_rows[39]};
    // The transmission setting sets rows 37 to 39 as one group. An unknown value returns before
    // any row changes.
    const int32_t w8 = m_settings.Segr().transmission;
    std::array<ParamLabel, 3> labels;
    std::array<bool, 3> held{};
    std::array<double, 3> values{1.0, 0.5, 0.0};
    std::array<double, 3> steps{kHeldStep, kHeldStep, kHeldStep};
    switch (w8) {
        case 0:
            labels = {FixLabel(), FixLabel(), FixLabel()};
            held = {true, true, true};
            break;
        // Both outer rows equal the middle one, all three start at 0.5, and only the middle row is
        // estimated, with its default step.
        case -1:
            labels = {EqualsLabel(t[1]->symbol), EmptyLabel(), EqualsLabel(t[1]->symbol)};
            held = {true, false, true};
            values = {0.5, 0.5, 0.5};
            steps[1] = t[1]->defStep;
            break;
        case 1:
            labels = {EmptyLabel(), EmptyLabel(), EmptyLabel()};
            steps = {t[0]->defStep, t[1]->defStep, t[2]->defStep};
            break;
        case 2:
            labels = {EmptyLabel(), ConLabel(), EmptyLabel()};
            held = {false, true, false};
            // The middle row is held, and both outer rows take the middle row's default step.
            steps = {t[1]->defStep, kHeldStep, t[1]->defStep};
            break;
        case 3:
            labels = {ConLabel(), ConLabel(), ConLabel()};
            held = {true, true, true};
            // All three rows are held at row 0's current value.
            values = {m_rows[0].value, m_rows[0].value, m_rows[0].value};
            break;
        default:
            return;
    }
    for (int i = 0; i < 3; ++i) {
        ParamRow& p = *t[i];
        p.constraint = labels[i];
        p.held = held[i] ? 1 : 0;
        // keepValues leaves the values alone; InitRows passes true so a loaded variant's values
        // survive while its labels and flags are rebuilt.
        if (!keepValues) p.value = values[i];
        p.step = steps[i];
        // Held rows get code -1 and estimated rows 0, matching the pressed symbol button.
        p.constraintCode = held[i] ? -1 : 0;
        p.symbol.pressed = held[i] ? 1 : 0;
        p.free = 1;  // never releasable
        p.referenced = 1;
    }
}

const std::string& CParamTable::FormatParameters() {
    // A sorted copy lists the rows in row order without reordering the panel. Each listed row's
    // step is set to zero as a side effect, and a row with no long name gets an empty name. The
    // returned reference stays valid until the next call.
    std::vector<int> rows = m_shown;
    std::sort(rows.begin(), rows.end());
    m_strText = "Parameters:";
    for (int r : rows) {
        ParamRow& p = m_rows[r];
        m_strText += "\r\n";
        m_strText += p.longName != nullptr ? p.longName : "";
        m_strText += " = ";
        m_strText += FormatNumber(p.value);
        p.step = 0.0;
    }
    return m_strText;
}

bool CParamTable::SaveVariant() {
    // With no save hook, saved is false.
    const bool saved = m_saveHook && m_saveHook();
    if (m_nOwnerKind == 0 && m_onRunState) m_onRunState(false);
    // A cancelled Save in Table keeps the run: a later Save still stores it, with its
    // log-likelihood, instead of a model built from the rows. An optimiser that only
    // described the rows goes either way.
    if (saved || !HoldsRun()) DeleteOptim();
    return saved;
}

// ---------------------------------------------------------------------------
// Row selection

int CParamTable::RowAt(int position) const {
    // Converts a display position to a row index, with -1 for a position outside the shown rows.
    if (position < 0 || position >= ShownCount()) return -1;
    return m_shown[static_cast<size_t>(position)];
}

void CParamTable::AppendRow(int row, int flag) {
    // An out-of-range row, or one already shown, is ignored, so AddRows may overlap rows shown
    // before.
    if (row < 0 || row >= kParamRows || m_rows[row].position >= 0) return;
    const int32_t code = Code();
    ParamRow& p = m_rows[row];
    const int count = ShownCount() + 1;
    p.position = count - 1;
    m_shown.push_back(row);
    // The cell bottom counts count row heights down from the truncated first-row offset, so the
    // new row sits just below the last shown one.
    const int bottom = kRowHeight * count + static_cast<int>(m_dFirstRowTop);
    p.cell.top = bottom - kRowHeight;
    p.cell.bottom = bottom;
    if (flag == 1) p.constraintCode = 1;
    // Every appended row is estimated except linkage rows below 50.
    if (!(code == kCodeLinkage && row < 50)) p.estimate = 1;
    if (code == kCodeTdt) {
        // Rows 50 and 51 get held 2, which BeginEdit leaves editable in the value column only;
        // every other TDT row gets held 1 and is read-only.
        p.held = (row == 50 || row == 51) ? 2 : 1;
    } else {
        // Rows 37 to 39 fall outside this range; ApplyTransmissionCode sets them.
        const bool segRange = row <= 36 || (row >= 40 && row <= 49);
        if (p.estimate == 1 && (segRange || IsVarianceComponentCode(code))) {
            p.held = 0;
            p.constraintCode = 0;
        }
        // The assignments run in sequence, so the last that applies wins. Link -3 keeps -1 for
        // rows in the range, any other link gives -2, and a valid target index then replaces it.
        // For example, link 4 gives -2, then 4.
        if (code == kCodeLinkage && row < 50 && p.estimate == 0) {
            if (segRange) p.constraintCode = -1;
            if (p.link != -3) p.constraintCode = -2;
            if (p.link >= 0) p.constraintCode = p.link;
        }
    }
    if (!IsVarianceComponentCode(code) && row >= 50) {
        // For rows from 50, link 0 means no equality outside the variance-component codes, as
        // SetEditValue also assumes.
        p.link = 0;
        p.estimate = 0;
    }
}

void CParamTable::MarkComputed(int row, bool computed) {
    ParamRow& p = m_rows[row];
    // A computed row is held under the Con label with link -3. It stays free, so OnConstraintClick
    // does not release it. Clearing the mark makes the row estimated again from its default step.
    if (computed) {
        p.constraint = ConLabel();
        p.held = 1;
        p.free = 1;
        p.link = -3;
        p.estimate = 0;
        p.constraintCode = -2;
        p.symbol.pressed = 1;
        p.step = kHeldStep;
    } else {
        p.constraint = EmptyLabel();
        p.held = 0;
        p.estimate = 1;
        p.link = -1;
        p.constraintCode = 0;
        p.symbol.pressed = 0;
        p.step = p.defStep;
    }
}

namespace {
std::map<int32_t, RowLayout>& RowLayouts() {
    // Function-local statics are built on first use, so a registration made during static
    // initialisation finds the map ready. One mutex guards registration and lookup.
    static std::map<int32_t, RowLayout> layouts;
    return layouts;
}
std::mutex& RowLayoutsMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

void RegisterRowLayout(int32_t code, RowLayout layout) {
    std::lock_guard<std::mutex> lock(RowLayoutsMutex());
    // A second registration for the same code replaces the first.
    RowLayouts()[code] = layout;
}

void CParamTable::SelectRows(bool atCreation) {
    m_shown.clear();
    RowLayout layout = nullptr;
    {
        // The function is copied out under the lock and called after the lock is released, so a
        // layout that registers another layout does not block on the mutex.
        std::lock_guard<std::mutex> lock(RowLayoutsMutex());
        auto it = RowLayouts().find(Code());
        if (it != RowLayouts().end()) layout = it->second;
    }
    // A code no model family registered shows no rows: nothing can be estimated for it.
    if (layout != nullptr) layout(*this, atCreation);
}

void CParamTable::AddRows(int first, int n, int flag) {
    // Shows n consecutive rows from first; AppendRow skips any of them that are out of range or
    // already shown.
    for (int i = 0; i < n; ++i) AppendRow(first + i, flag);
}

void CParamTable::SetMarks() {
    const int32_t code = Code();
    // Only links above 0 mark their target here, so a link of 0 never marks row 0.
    for (int r : m_shown)
        if (r < kSegregationRows && m_rows[r].link > 0 && m_rows[r].link < kParamRows)
            m_rows[m_rows[r].link].referenced = 1;
    if (code == kCodeLinkage || code == kCodeTdt) {
        // For linkage and TDT, fewer than two genotypes (or TDT sampling below 2) holds every
        // shown row below 40. Every shown segregation row is marked so its symbol click is
        // refused, and every shown row stays free so its constraint click does nothing.
        const int32_t genotypes = code == kCodeTdt ? m_settings.Tdt().sampling : m_settings.Linkage().genotypes;
        for (int r : m_shown) {
            if (r < 40 && genotypes < 2) m_rows[r].held = 1;
            if (r < kSegregationRows) m_rows[r].referenced = 1;
            m_rows[r].free = 1;
        }
    }
}

void CParamTable::InitRows() {
    // The order matters: rows are reset, scrolled to the top, chosen and marked before a loaded
    // variant's constraints are laid over them.
    ResetParameters();
    m_dFirstRowTop = kFirstRowTop;
    m_nScrollPos = 0;
    SelectRows(true);
    SetMarks();
    if (m_pStaging != nullptr && m_pStaging->variantLoaded != 0) {
        RestoreConstraints();
        if (Code() != kCodeMarkerSegregation7) ApplyTransmissionCode(true);
        // Clearing the flag applies a loaded variant's constraints only once.
        m_pStaging->variantLoaded = 0;
    }
}

void CParamTable::RebuildRows() {
    // The editor closes first, because the positions it refers to are about to change.
    HideEdit();
    EndEdit();
    ResetParameters();
    m_nScrollPos = 0;
    m_dFirstRowTop = kFirstRowTop;
    SelectRows(false);
    SetMarks();
    Repaint();
    // A rebuild drops any loaded variant that was still waiting, so a later InitRows does not
    // restore it.
    if (m_pStaging != nullptr) m_pStaging->variantLoaded = 0;
}

// ---------------------------------------------------------------------------
// Constraints

int CParamTable::GroupPosition(int row) {
    // Rows come in triples; a row's place in its triple gives 1 to 3. For example, row 20 in 19 to
    // 24 gives (20 - 19) % 3 + 1 = 2.
    auto inTriples = [row](std::initializer_list<std::pair<int, int>> ranges) {
        for (auto [a, b] : ranges)
            if (row >= a && row <= b) return (row - a) % 3 + 1;
        return 0;
    };
    if (int p = inTriples({{3, 8}, {12, 14}, {19, 24}, {28, 33}, {40, 45}}); p != 0) return p;
    // The second family of ranges gives 4 to 6; for example, row 47 in 46 to 48 gives 2 + 3 = 5.
    // The listed single rows give 7, and any other row gives 0.
    if (int p = inTriples({{9, 11}, {25, 27}, {34, 36}, {46, 48}}); p != 0) return p + 3;
    switch (row) {
        case 52: case 62: case 65: case 68: case 71: case 74: case 77: case 80: case 83: case 86:
            return 7;
        default:
            return 0;
    }
}

int CParamTable::MenuKind(int row) {
    // Rows 37 to 39 get no menu kind. Rows 9 to 11 are special-cased before their group position
    // is used.
    if (row >= 37 && row <= 39) return -1;
    if (row == 9 || row == 11) return 6;
    if (row == 10) return 3;
    const int pos = GroupPosition(row);
    if (pos == 1 || pos == 3) return 1;
    if (pos == 2) return 2;
    if (pos == 4 || pos == 6) return 4;
    if (pos == 5) return 5;
    if (pos == 7) return row >= 80 ? 8 : 7;
    return 0;
}

void CParamTable::ApplyConstraint(int row, int kind, int target) {
    ParamRow& p = m_rows[row];
    p.symbol.pressed = 1;
    p.held = 1;
    p.referenced = 1;
    p.free = 0;
    // Kind 0 fixes the row at its current value and step. Kind 1 copies the target's value and
    // limits and marks the target. Any other kind averages the two neighbours, which needs row - 1
    // and row + 1 in range; callers use it only for the middle row of a triple. For example,
    // neighbour values 0.2 and 0.6 give 0.4.
    if (kind == 0) {
        p.constraint = FixLabel();
        p.constraintCode = -2;
        p.estimate = 0;
        p.link = -2;
    } else if (kind == 1) {
        const ParamRow& t = m_rows[target];
        p.constraint = EqualsLabel(t.symbol);
        m_rows[target].referenced = 1;
        p.value = t.value;
        p.upper = t.upper;
        p.lower = t.lower;
        p.link = target;
        p.estimate = 0;
        p.step = kHeldStep;
        p.constraintCode = target;
    } else {
        ParamRow& a = m_rows[row - 1];
        ParamRow& b = m_rows[row + 1];
        p.constraint = AddLabel();
        a.referenced = 1;
        b.referenced = 1;
        p.value = (a.value + b.value) / 2.0;
        p.upper = (a.upper + b.upper) / 2.0;
        p.lower = (a.lower + b.lower) / 2.0;
        p.estimate = 0;
        p.link = -3;
        p.step = kHeldStep;
        p.constraintCode = -1;
    }
    p.constraint.pressed = 0;
    RepaintRow(row);
}

void CParamTable::FixRow(int row) {
    if (row < 0 || row >= kParamRows) return;
    // This one principal row cannot be fixed; the user gets a message and the row is unchanged.
    if (Code() == kCodePrincipal && row == 50 + m_settings.Vc().covariates) {
        MessageBox(kMsgMaximizedFixed, kProgramCaption, MB_OK);
        return;
    }
    if (IsLinkageCode(Code())) {
        // A linkage row's constraint word is its maximise flag, which reaches the library's
        // linkage flags: a fixed row is held at the value shown (flag 0), not estimated
        // under a "Fix" label. Its link is -1, as the results tables mark a fixed row.
        ApplyConstraint(row, 0, 0);
        m_rows[row].constraintCode = 0;
        m_rows[row].link = -1;
    } else {
        ApplyConstraint(row, 0, 0);
    }
}

std::vector<ParamLabel> CParamTable::OnSymbolClick(int row) {
    // Referenced rows, whether targets of other rows or marked by the model code, get no menu. The
    // stored row + 1 is what OnMenuCommand reads back.
    if (row < 0 || row >= kParamRows || m_rows[row].referenced != 0) return {};
    m_nClickedRow = row + 1;
    if (IsLinkageCode(Code())) {
        FixRow(row);
        return {};
    }
    const int pos = GroupPosition(row);
    const int kind = MenuKind(row);
    // The first two menu labels are equalities with the triple's other two rows, in row order. For
    // example, row 20 at position 2 gives first = 19, so the labels are "=" row 19 and "=" row 21.
    if (pos >= 1 && pos <= 6) {
        const int p = pos > 3 ? pos - 3 : pos;
        const int first = row - (p - 1);
        int k = 0;
        for (int i = 0; i < 3; ++i)
            if (first + i != row) m_menuLabels[k++] = EqualsLabel(m_rows[first + i].symbol);
    }
    // Positions 4 to 6 also offer the matching row three above, and position 7 offers the row just
    // above.
    if (pos >= 4 && pos <= 7) m_menuLabels[2] = EqualsLabel(m_rows[pos == 7 ? row - 1 : row - 3].symbol);
    for (ParamLabel& l : m_menuLabels) l.pressed = 0;

    // When the male and female dependence settings differ, kinds 4 and 5 leave out the
    // cross-triple equality, and kind 8 fixes the row at once.
    const bool typesDiffer = m_settings.Segr().maleDependence != m_settings.Segr().femaleDependence;
    const ParamLabel& l1 = m_menuLabels[0];
    const ParamLabel& l2 = m_menuLabels[1];
    const ParamLabel& l3 = m_menuLabels[2];
    // The order of items in each list is the order OnMenuCommand maps item numbers back by
    // position, so the two must change together.
    switch (kind) {
        case 0:
            // The two-locus "q" row is offered only an equality with row 0 or Fix.
            if (Code() == kCodeTwoLocus && m_rows[row].symbol.text == "q" && m_rows[row].symbol.kind == 0) {
                ParamLabel eq = EqualsLabel(m_rows[0].symbol);
                eq.pressed = 0;
                return {eq, FixLabel()};
            }
            FixRow(row);
            return {};
        case 1: return {l1, l2, FixLabel()};
        case 2: return {l1, l2, AddLabel(), FixLabel()};
        case 3: return {l1, l2, AddLabel(), FixLabel(), l3};
        case 4: return typesDiffer ? std::vector<ParamLabel>{l1, l2, FixLabel()}
                                   : std::vector<ParamLabel>{l1, l2, FixLabel(), l3};
        case 5: return typesDiffer ? std::vector<ParamLabel>{l1, l2, AddLabel(), FixLabel()}
                                   : std::vector<ParamLabel>{l1, l2, AddLabel(), FixLabel(), l3};
        case 6: return {l1, l2, FixLabel(), l3};
        case 7: return {l3, FixLabel()};
        case 8:
            if (typesDiffer) {
                FixRow(row);
                return {};
            }
            return {l3, FixLabel()};
        default:
            return {};
    }
}

void CParamTable::OnMenuCommand(int command) {
    const int row = m_nClickedRow - 1;
    if (row < 0 || row >= kParamRows) return;
    // The item is the command's offset from the first menu command and must be 0 to 4.
    const int item = command - kMenuFirstCommand;
    if (item < 0 || item > 4) return;
    ParamRow& p = m_rows[row];
    // The row stops being free and estimated before its item is matched.
    p.free = 0;
    p.estimate = 0;
    enum { kNone = -1, kFix = 0, kEqual = 1, kAdd = 2 };
    int kind = kNone, target = 0;
    auto equal = [&](int t) {
        kind = kEqual;
        target = t;
    };
    const int pos = GroupPosition(row);
    switch (pos) {
        case 0:
            if (item == 0) equal(0);
            else if (item == 1) kind = kFix;
            break;
        case 1: case 4:
            if (item == 0) equal(row + 1);
            else if (item == 1) equal(row + 2);
            else if (item == 2) kind = kFix;
            else if (item == 3 && pos == 4) equal(row - 3);
            break;
        case 2: case 5:
            if (item == 0) equal(row - 1);
            else if (item == 1) equal(row + 1);
            else if (item == 2) kind = kAdd;
            else if (item == 3) kind = kFix;
            else if (item == 4 && pos == 5) equal(row - 3);
            break;
        case 3: case 6:
            if (item == 0) equal(row - 2);
            else if (item == 1) equal(row - 1);
            else if (item == 2) kind = kFix;
            else if (item == 3 && pos == 6) equal(row - 3);
            break;
        case 7:
            if (item == 0) equal(row - 1);
            else if (item == 1) kind = kFix;
            break;
        default:
            break;
    }
    if (kind == kFix) {
        FixRow(row);
    } else if (kind != kNone) {
        ApplyConstraint(row, kind, target);
    }
}

bool CParamTable::StillReferenced(int row) const {
    // A target stays marked while it is constrained itself, or while any shown segregation row
    // still links to it.
    if (m_rows[row].free == 0) return true;  // constrained itself
    for (int r = 0; r < kSegregationRows; ++r)
        if (m_rows[r].position >= 0 && m_rows[r].link == row) return true;
    return false;
}

void CParamTable::OnConstraintClick(int row) {
    if (row < 0 || row >= kParamRows) return;
    ParamRow& p = m_rows[row];
    // Only a constrained row, one with free 0, is released.
    if (p.free != 0) return;
    const int32_t old = p.constraintCode;
    p.link = -1;
    p.constraintCode = 0;
    p.constraint = EmptyLabel();
    p.symbol.pressed = 0;
    p.referenced = 0;
    p.free = 1;
    p.held = 0;
    // Releasing a sum (code -1) unmarks both neighbours; the loop below marks them again if
    // another link still targets them.
    if (old == -1) {
        if (row > 0) m_rows[row - 1].referenced = 0;
        if (row + 1 < kParamRows) m_rows[row + 1].referenced = 0;
    }
    p.value = p.defValue;
    p.step = p.defStep;
    p.upper = p.defUpper;
    p.lower = p.defLower;
    p.estimate = 1;
    p.aux = 0;
    // Marks are re-derived for every link above 0, so a row that stays a target keeps its mark.
    for (int r = 0; r < kParamRows; ++r)
        if (m_rows[r].link > 0 && m_rows[r].link < kParamRows) m_rows[m_rows[r].link].referenced = 1;
    if (IsLinkageCode(Code())) {
        // Linkage rows are released to link 0 with code 1, the maximise flag FixRow describes.
        p.link = 0;
        p.constraintCode = 1;
    } else if (old >= 0 && old < kParamRows && !StillReferenced(old)) {
        // A target that another row still equals, or that is constrained itself, keeps
        // its mark: a menu on it would let a chain of constraints form.
        m_rows[old].referenced = 0;
    }
    RepaintRow(row);
}

void CParamTable::OnStepHeader() {
    const int32_t code = Code();
    if (IsLinkageCode(code)) {
        for (int r : m_shown) {
            ParamRow& p = m_rows[r];
            // Linkage rows that are not held get their default step back, if they are segregation
            // rows or carry flag 1.
            if (p.held != 0) continue;
            if (r < kSegregationRows || p.constraintCode == 1) p.step = p.defStep;
        }
    } else {
        for (int r : m_shown) {
            ParamRow& p = m_rows[r];
            if (p.constraintCode != 0) continue;
            // Each unconstrained row's default step becomes 5% of its range. For example, upper 1
            // and lower -1 give a step of 0.1. Principal rows from 60 measure their range from
            // 0.001 instead of from the lower limit.
            const double range = (code == kCodePrincipal && r >= 60) ? p.upper - 0.001 : p.upper - p.lower;
            p.defStep = 0.05 * range;
            p.step = p.defStep;
        }
        // With total variance on, rows 53 to 58 take a step of 0.5, whatever their constraint.
        if ((code == kCodeQuasiVC || code == kCodeQuasiVCBivariate) && m_settings.Vc().totalVariance == 1)
            for (int r = 53; r <= 58; ++r) m_rows[r].step = 0.5;
    }
    Repaint();
}

// ---------------------------------------------------------------------------
// Geometry, scrolling, editing

std::array<std::string, CParamTable::kColumns> CParamTable::HeaderTexts(bool resized) const {
    if (Code() == kCodeTdt) return {"Par/Fraction", "Free Levels", "30%", "20%", "10%"};
    // The resized header texts drop the trailing spaces.
    if (resized) return {"Par.    Con.", "Value", "Step", "Max", "Min"};
    return {"Par.    Con.", "Value", "Step ", "Max  ", "Min  "};
}

void CParamTable::LayOut(int clientWidth, int clientHeight, bool resized) {
    m_nClientWidth = clientWidth;
    m_nClientHeight = clientHeight;
    m_nHeaderHeight = resized ? kHeaderHeight - 1 : kHeaderHeight;
    m_rcHeader = CRect{0, 0, clientWidth, m_nHeaderHeight};
    // The first column keeps its width and the other four share the rest. Unresized, the shared
    // width counts from 106; for example, a client width of 506 gives (506 - 106) / 4 = 100.
    const int other = resized ? (clientWidth - kFirstColumnWidth) / 4 : (clientWidth - 106) / 4;
    m_colWidths = {kFirstColumnWidth, other, other, other, other};
    // Only an unresized layout recomputes the first-row offset from the scroll position.
    if (!resized) m_dFirstRowTop = kFirstRowTop - kRowHeight * m_nScrollPos;
}

int CParamTable::ColumnLeft(int column) const {
    int x = 0;
    // The widths of the preceding columns are summed, capped at kColumns, so ColumnLeft(kColumns)
    // is the whole table's width.
    for (int c = 0; c < column && c < kColumns; ++c) x += m_colWidths[c];
    return x;
}

CRect CParamTable::CellRect(int position, int column) const {
    // The floor matches the one in DrawPanelRows, so hit rectangles and drawn cells agree. column
    // must be below kColumns.
    const int top = static_cast<int>(std::floor(m_dFirstRowTop)) + kRowHeight * position;
    const int left = ColumnLeft(column);
    return CRect{left, top, left + m_colWidths[column], top + kRowHeight};
}

void CParamTable::HitTest(CPoint p, int& position, int& column) const {
    // A point above the first row gives position -1. A position past the shown rows is also
    // possible, and RowAt turns it into -1.
    if (p.y < m_dFirstRowTop)
        position = -1;
    else
        position = static_cast<int>(std::floor((p.y - m_dFirstRowTop) / kRowHeight));
    if (p.x < kFirstColumnWidth) {
        // In the first column, the left half is column 0 (symbol) and the right half is 5
        // (constraint). Past the last column boundary the point counts as column 4.
        column = p.x < kFirstColumnWidth / 2 ? 0 : 5;
        return;
    }
    column = 4;
    for (int c = 1; c < kColumns; ++c)
        if (p.x < ColumnLeft(c + 1)) {
            column = c;
            break;
        }
}

int CParamTable::MaxScrollPosition() const {
    // For example, if 10 rows fit below the first row's top and 14 are shown, the largest scroll
    // position is 4. It is never negative.
    const int fit = std::max(0, (m_nClientHeight - (kFirstRowTop)) / kRowHeight);
    return std::max(0, ShownCount() - fit);
}

void CParamTable::ScrollTo(int position) {
    position = std::clamp(position, 0, MaxScrollPosition());
    m_nScrollPos = position;
    m_dFirstRowTop = kFirstRowTop - kRowHeight * position;
    for (int i = 0; i < ShownCount(); ++i) {
        ParamRow& p = m_rows[m_shown[static_cast<size_t>(i)]];
        // Each shown row's cell follows the new offset, and an open editor's rectangle moves with
        // its cell.
        p.cell.top = static_cast<int>(m_dFirstRowTop) + kRowHeight * i;
        p.cell.bottom = p.cell.top + kRowHeight;
    }
    if (m_nActivePos >= 0) m_rcActive = CellRect(m_nActivePos, m_nActiveCol);
}

void CParamTable::ScrollLines(int delta) { ScrollTo(m_nScrollPos + delta); }

double& CParamTable::CellNumber(ParamRow& row, int column) {
    // The returned reference lets callers write through it into the row. Column 1, or any column
    // other than 2 to 4, means the value.
    switch (column) {
        case 2: return row.step;
        case 3: return row.upper;
        case 4: return row.lower;
        default: return row.value;
    }
}

CParamTable::EditState CParamTable::BeginEdit(int position, int column) {
    EditState e;
    const int r = RowAt(position);
    if (r < 0 || column < 1 || column > 4) return e;
    ParamRow& p = m_rows[r];
    const double v = CellNumber(p, column);
    // A missing value opens no editor.
    if (v >= kMissingDouble) return e;
    e.shown = true;
    e.value = v;
    // The read-only rule matches the one SetEditValue applies, so a read-only editor can never
    // write a value.
    e.readOnly = p.held == 1 || (p.held == 2 && column != 1);
    e.rect = CellRect(position, column);
    m_nActivePos = position;
    m_nActiveCol = column;
    m_rcActive = e.rect;
    // The start value is kept for FinishEdit and CancelEdit to restore, and the typed flag starts
    // false, so closing an editor nobody typed in changes nothing.
    m_dEditStart = v;
    m_bEditTyped = false;
    return e;
}

void CParamTable::EndEdit() {
    m_nActivePos = -1;
    m_nActiveCol = -1;
    m_bEditTyped = false;
}

void CParamTable::TypeEdit(const std::string& text) {
    if (m_nActivePos < 0) return;
    m_bEditTyped = true;
    double v = 0.0;
    // Only text that reads as a complete number is written live; a partial entry leaves the row as
    // it was.
    if (ReadTypedDouble(text, v) == TypedNumber::Complete) SetEditValue(v);
}

bool CParamTable::FinishEdit(const std::string& text) {
    if (m_nActivePos < 0 || !m_bEditTyped) return true;
    double v = 0.0;
    if (ParseDdxDouble(text, v)) {
        SetEditValue(v);
        return true;
    }
    // Text that cannot be parsed restores the start value, repaints, and warns; false keeps the
    // editor open.
    SetEditValue(m_dEditStart);
    Repaint();
    MessageBox(kDdxNumberMessage, std::string(), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool CParamTable::CloseEdit() {
    // The editor stays open when CommitEdit fails.
    if (!CommitEdit()) return false;
    if (m_nActivePos >= 0) {
        HideEdit();
        EndEdit();
        Repaint();
    }
    return true;
}

void CParamTable::CancelEdit() {
    if (m_nActivePos < 0) return;
    // While a run is on, the run writes the rows, so cancelling does not write the start value
    // back over them.
    if (m_bEditTyped && !IsRunning()) SetEditValue(m_dEditStart);
    HideEdit();
    EndEdit();
    Repaint();
}

void CParamTable::SetEditValue(double value) {
    const int r = RowAt(m_nActivePos);
    if (r < 0) return;
    ParamRow& p = m_rows[r];
    // Held rows ignore the write, and held-2 rows accept only the value column.
    if (p.held == 1 || (p.held == 2 && m_nActiveCol != 1)) return;
    CellNumber(p, m_nActiveCol) = value;
    if (m_nActiveCol == 1) {
        // Rows equal to the edited one show its value at once. The linkage and test rows
        // from 50 carry link 0 as "none", not as an equality with row 0.
        const bool upperRowsLink = IsVarianceComponentCode(Code());
        for (int s : m_shown) {
            if (s == r || m_rows[s].link != r) continue;
            if (s >= kSegregationRows && !upperRowsLink) continue;
            m_rows[s].value = value;
            RepaintRow(s);
        }
    }
}

// ---------------------------------------------------------------------------
// The run

int32_t CParamTable::Status() const {
    // With no channel the status is 0. StopRun sets it to 1 to ask the run to stop.
    return m_channel ? std::atomic_ref<int32_t>(m_channel->status).load() : 0;
}

bool CParamTable::PrepareRun(std::optional<RunInputs> inputs) {
    // A number still being typed belongs to the run: it starts from what the user typed, or
    // not at all while the text is not a number. The editor closes with it: the run's values
    // show in the cell, and its text cannot come back over them.
    if (!CloseEdit()) return false;
    if (LibraryBusy()) {
        MessageBox(kMsgMaximizationRunning, kProgramCaption, MB_OK);
        return false;
    }
    // Steps are restarted before the start snapshot, so the snapshot holds the steps this run
    // really starts from.
    RestartConvergedSteps();
    // RestartConvergedSteps and HeldByStepAtRunStart read this snapshot after the run.
    for (int r = 0; r < kParamRows; ++r) {
        m_runStart[r].value = m_rows[r].value;
        m_runStart[r].step = m_rows[r].step;
    }
    // The rows go to staging before InitFromView, which builds the optimiser from staging.
    StoreParameters();
    auto optim = std::make_shared<COptim>();
    if (m_pStaging == nullptr || !optim->InitFromView(m_pStaging)) {
        MessageBox(kMsgNoWorkArrays, kProgramCaption, MB_OK);
        return false;
    }
    // The first run from this table claims staging's active panel if no table holds it.
    if (m_pStaging->activePanel == nullptr) m_pStaging->activePanel = this;
    auto channel = std::make_shared<RunChannel>();
    const int32_t t = m_nRunType;
    // The linkage runs report the 57 linkage values with their iterations.
    const bool linkage = IsLinkageCode(Code()) && t == kRunTamsel;
    // The run type, or a linkage run, chooses between the two report sizes.
    channel->reportSlots = (t == 5 || t == 9 || t == 10 || t == 14 || t == 15 || t == 18 || linkage) ? 60 : 30;
    channel->status = 0;
    optim->SetParameters(m_settings);
    optim->SetModel(m_settings, &RunChannel::Progress, channel.get(), m_nRunType, &channel->status);
    if (inputs) optim->SetInputs(std::move(*inputs));

    // The old optimiser and channel are dropped only after the new ones are built, so a failure
    // above leaves the previous run's state as it was.
    DeleteOptim();
    if (m_channel) m_channel->Detach();
    channel->Attach(this);
    m_channel = channel;
    m_pOptim = optim;
    m_runOptim = optim;
    // The global pointer has no ownership; DeleteOptim clears it only while it still names this
    // table's optimiser.
    g_pCurrentOptim.store(optim.get());
    m_bRunning = 1;
    g_bMaximizing.store(1);
    if (m_pStaging->doc != nullptr) m_pStaging->doc->m_bMaximizing.store(1);
    if (m_onRunState) m_onRunState(true);
    // The cancel event is reset before the thread starts, so a cancel left from an earlier run
    // does not stop this one.
    g_evOptimCancel.Reset();
    // The thread gets its own shared pointers, so the optimiser and the channel outlive this table
    // if it is destroyed mid-run.
    std::thread(linkage ? LinkageThreadProc : SegrOptimThreadProc, optim, channel).detach();
    return true;
}

void CParamTable::ReleaseRun() { g_evOptimStart.Set(); }

bool CParamTable::StartRun(std::optional<RunInputs> inputs) {
    if (!PrepareRun(std::move(inputs))) return false;
    // Starting the run in two steps lets a caller do work between PrepareRun and the start event.
    ReleaseRun();
    return true;
}

bool CParamTable::StopRun() {
    // Has no effect, and returns false, when no run is on.
    if (m_bRunning == 0 || !m_channel) return false;
    g_evOptimCancel.Set();
    std::atomic_ref<int32_t>(m_channel->status).store(1);
    if ((m_nOwnerKind == 0 || m_nOwnerKind == 1) && m_onCancelDisabled) m_onCancelDisabled();
    return true;
}

void CParamTable::ApplyProgress(const std::vector<double>& values, const std::vector<double>& steps, double lnL,
                                int32_t iteration) {
    m_lnL = lnL;
    m_nIteration = iteration;
    const int32_t code = Code();
    // A variance-component row the run holds keeps the step it showed: the standard-error
    // runs report their errors in the steps' place, with -1 for every held slot.
    const bool keepHeldSteps = IsVarianceComponentCode(code);
    // An index past the end of either vector leaves that number unchanged.
    auto put = [&](int row, size_t index) {
        ParamRow& p = m_rows[row];
        if (index < values.size()) p.value = values[index];
        if (index < steps.size() && !(keepHeldSteps && p.estimate == 0)) p.step = steps[index];
    };
    for (int r : m_shown) {
        // The model code picks how rows map to report indices. Codes 9, 14, 15 and 18 count from
        // row 50, or row 60 for 18; for example, code 18 row 63 reads index 3. Codes 11 and 17 map
        // rows 87 to 106 to indices 0 to 19. Linkage reports before the first iteration fill
        // segregation rows by slot, and later ones fill rows from 50. Otherwise segregation rows
        // use their slot, except the bi-cross row 49, which reads index 30.
        if (code == 9 || code == 14 || code == 15 || code == 18) {
            const int s = r - 50 - (code == 18 ? 10 : 0);
            if (s >= 0) put(r, static_cast<size_t>(s));
        } else if (code == 11 || code == 17) {
            if (r >= 87 && r < 107) put(r, static_cast<size_t>(r - 87));
        } else if (IsLinkageCode(code)) {
            if (iteration < 0 && r < kSegregationRows) put(r, static_cast<size_t>(m_rows[r].slot));
            if (iteration >= 0 && r >= kSegregationRows) put(r, static_cast<size_t>(r - 50));
        } else if (r < kSegregationRows) {
            put(r, static_cast<size_t>(code == kCodeBiCross && r == 49 ? 30 : m_rows[r].slot));
        }
    }
    if (m_onProgress) m_onProgress(lnL, iteration);
    Repaint();
}

void CParamTable::OnRunEnd(RunChannel* channel, int wParam) {
    // An end from a channel this table has replaced, or arriving after the run was already closed,
    // is ignored.
    if (channel != m_channel.get() || m_bRunning == 0) return;
    // Every cell shows what the run left in its row: an editor opened meanwhile closes, its
    // text unused (the run has written over whatever it typed).
    HideEdit();
    EndEdit();
    // The steps as the run left them are saved, so RestartConvergedSteps can tell them from steps
    // the user changed later.
    for (int r = 0; r < kParamRows; ++r) m_runEndSteps[r] = m_rows[r].step;
    m_bRunStepsKept = true;
    // What every end handler does first: the rows as the run left them go to the view, and
    // the optimiser's parameter set is loaded from them again for saving.
    Repaint();
    StoreParameters();
    if (m_pOptim) m_pOptim->SetParameters(m_settings);
    m_bRunning = 0;
    g_bMaximizing.store(0);
    if (m_pStaging != nullptr && m_pStaging->doc != nullptr) m_pStaging->doc->m_bMaximizing.store(0);
    if (m_onRunState) m_onRunState(false);
    if (m_onRunEnd) m_onRunEnd(wParam, Status());
}

void CParamTable::RestartConvergedSteps() {
    if (!m_bRunStepsKept) return;
    // A run leaves its steps shrunk to the tolerance: started from them, the maximiser
    // takes every row as converged and stops after one iteration wherever it starts. A
    // step that still reads as the last run left it was not the user's choice; the row
    // starts again from the step that run started from (its default, or what was typed).
    // A fixed row keeps whatever step it has (the checks before a run may have fixed it at
    // zero with a zero step).
    for (int r : m_shown) {
        ParamRow& p = m_rows[r];
        if (p.link == -2) continue;
        // For example, a row that started at step 0.1 and was left at 1e-6 goes back to 0.1 if it
        // still reads 1e-6. A step of 0.05 typed since then is kept.
        if (p.step == m_runEndSteps[r] && p.step != m_runStart[r].step) p.step = m_runStart[r].step;
    }
}

void CParamTable::RestartNextRunFrom(const std::array<double, kParamRows>& steps) {
    // Replaces the start steps that RestartConvergedSteps restores after the next run ends.
    for (int r = 0; r < kParamRows; ++r) m_runStart[r].step = steps[static_cast<size_t>(r)];
}

bool CParamTable::HeldByStepAtRunStart(int row, double tolerance) const {
    if (row < 0 || row >= kParamRows) return false;
    // The maximiser retires a row whose step is at most the tolerance times its value, or
    // 1e-9, before it moves it: such a row is held at its start value.
    const double step = std::fabs(m_runStart[row].step);
    // For example, with tolerance 1e-4, start value 2 and step 1e-4, the step is at most 2e-4, so
    // the row counts as held.
    return step <= 1e-9 || step <= std::fabs(tolerance * m_runStart[row].value);
}

void CParamTable::DeleteOptim() {
    if (!m_pOptim) return;
    COptim* p = m_pOptim.get();
    // The compare-exchange clears the global pointer only if it still names this optimiser,
    // leaving another table's run in place. m_runOptim is not reset here.
    g_pCurrentOptim.compare_exchange_strong(p, nullptr);
    m_pOptim.reset();
}

}  // namespace orv
