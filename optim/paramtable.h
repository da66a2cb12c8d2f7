// The parameter panel's logic, without a screen: the 107 rows of the model, which of them
// the model shows, their constraints (fixed, equal to another row, additive, computed),
// the in-place editing of their numbers, the exchange of rows with the owner dialog and the
// sample view's staging rows, and the run that the panel owns (status word, running flag,
// optimiser). CParamTableDlg (optim/ui) draws it and feeds it the mouse.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/dc.h"
#include "optim/records.h"
#include "optim/runinputs.h"
#include "optim/runprotocol.h"

namespace orv {

class COptim;
struct CModelStaging;

// Constraint-menu commands: items 1 to 5.
inline constexpr int kMenuFirstCommand = 32784;
inline constexpr int kMenuLastCommand = 32788;

class CParamTable;

// Which rows a model shows, and in which order, is the model family's own knowledge: each
// family registers its layout for its analysis codes. A layout appends rows (AppendRow,
// AddRows), may mark rows computed and restore the staged constraints; it reads the
// settings (m_settings) and the staged model (m_pStaging). atCreation: the panel's first
// selection, before any rebuild.
using RowLayout = void (*)(CParamTable& table, bool atCreation);
void RegisterRowLayout(int32_t code, RowLayout layout);

class CParamTable : public IRunObserver {
public:
    static constexpr int kRowHeight = 26;
    static constexpr int kHeaderHeight = 26;
    static constexpr int kFirstColumnWidth = 82;
    static constexpr int kColumns = 5;
    // The first row's top when not scrolled: under the header as it is made (26 pixels).
    static constexpr int kFirstRowTop = kHeaderHeight + 1;

    static constexpr const char* kMsgMaximizedFixed = "The maximized parameter cannot be fixed !";
    static constexpr const char* kMsgNoWorkArrays =
        "The pedigree data of this sample cannot be used for a maximization !";

    CParamTable();
    ~CParamTable() override;
    CParamTable(const CParamTable&) = delete;
    CParamTable& operator=(const CParamTable&) = delete;

    // ---- Owner and settings
    void SetSettings(const ModelSettings& settings) { m_settings = settings; }
    int32_t Code() const { return m_settings.Code(); }

    // ---- Rows (constraints, exchange)
    void ResetParameters();
    void LoadParameters();
    void ReloadValues();
    void StoreParameters();
    void RestoreConstraints();
    void ApplyTransmissionCode(bool keepValues);
    // "Parameters:" and one line per shown row; every listed row's step becomes 0.
    const std::string& FormatParameters();
    // Saves the model as a variant through the save hook (its owner's Save in Table), then
    // re-enables Run; the optimiser goes once the variant is stored, and stays for a later
    // Save when nothing was stored (Save in Table cancelled). True when stored.
    bool SaveVariant();

    // ---- Row selection
    // The initialisation of the panel's rows (what its creation does before any rebuild).
    void InitRows();
    // After a change of settings: the rows are reset and selected again.
    void RebuildRows();
    // Shows a row at the next display position (once); flag 1 marks a row outside the
    // segregation block. AddRows: n consecutive rows from first.
    void AppendRow(int row, int flag);
    void AddRows(int first, int n, int flag);
    // A row whose value the model computes (or no longer computes) from the others.
    void MarkComputed(int row, bool computed);
    int ShownCount() const { return static_cast<int>(m_shown.size()); }
    // Row number at a display position, -1 outside.
    int RowAt(int position) const;

    // ---- Constraints by mouse
    // Click on the symbol half of a row: fixes at once, or returns the menu to show (its
    // items are commands 32784.. in order). Empty: nothing to show.
    std::vector<ParamLabel> OnSymbolClick(int row);
    void OnMenuCommand(int command);
    // Click on the constraint half: releases the row's constraint when it has one.
    void OnConstraintClick(int row);
    // Fixes a row at once (refused for the maximised principal-phenotype component).
    void FixRow(int row);
    // Click on the "Step" header.
    void OnStepHeader();
    // Position in its group (0-7) and menu kind (-1 to 8) of a row.
    static int GroupPosition(int row);
    static int MenuKind(int row);

    // ---- Geometry, scrolling and editing
    // The panel's client size: column widths at creation (resized: true after a resize).
    void LayOut(int clientWidth, int clientHeight, bool resized = false);
    int ColumnLeft(int column) const;
    CRect CellRect(int position, int column) const;
    // Hit test: display position (-1 above the rows, ShownCount() or more below) and
    // column (0 symbol half, 5 constraint half, 1-4 numbers).
    void HitTest(CPoint p, int& position, int& column) const;
    int MaxScrollPosition() const;
    void ScrollTo(int position);  // clamps to what still fits
    void ScrollLines(int delta);
    int ScrollPosition() const { return m_nScrollPos; }
    // Starts editing a number cell; false when the cell is missing or empty.
    struct EditState {
        bool shown = false;
        bool readOnly = false;
        double value = 0.0;
        CRect rect;
    };
    EditState BeginEdit(int position, int column);
    void EndEdit();
    // Writes an edited number into the active cell (and the rows linked to it).
    void SetEditValue(double value);
    // The edit's text after a change by the user: a whole number goes into the cell at once;
    // the beginning of one ("-", ".", "", "1e-") or any other text waits, without a message,
    // for the end of the edit.
    void TypeEdit(const std::string& text);
    // The end of the edit (a click elsewhere in the panel, the start of a run): a text the
    // user changed must be a number, which the cell keeps; otherwise "Please enter a
    // number." is shown, the cell gets back the value it had when the edit opened, and the
    // result is false (the edit stays open for a correction).
    bool FinishEdit(const std::string& text);
    // FinishEdit on the open edit's text; true when no edit is open.
    virtual bool CommitEdit() { return true; }
    // The end of an open edit before a command of the window (Run, Save, an option, a menu
    // command, the window's close): the text is taken as a click elsewhere takes it and the
    // editor closes, so that the cell shows its row's number again and no text left in an
    // editor can later overwrite what a run found. False, with the editor left open for a
    // correction, when the text is refused; true when no edit is open.
    bool CloseEdit();
    // Esc in the editor: what was typed is dropped and the editor closes; the cell (and the
    // rows equal to it) show the number they had when the edit opened. While the panel's
    // run goes on its rows are the run's, and the editor just closes.
    void CancelEdit();
    // Number of a cell: column 1 value, 2 step, 3 upper, 4 lower.
    static double& CellNumber(ParamRow& row, int column);
    static double CellValue(const ParamRow& row, int column) { return CellNumber(const_cast<ParamRow&>(row), column); }

    // ---- The run
    // Start of a run: refuses while another runs; otherwise stores the rows, builds the
    // optimiser (which takes the run's inputs over; without them it copies the sample's
    // work arrays) and starts its worker. PrepareRun leaves the start event for ReleaseRun.
    bool StartRun(std::optional<RunInputs> inputs = std::nullopt);
    bool PrepareRun(std::optional<RunInputs> inputs = std::nullopt);
    void ReleaseRun();
    // Cancel: while the panel runs, asks the run to stop. True when it acted.
    bool StopRun();
    int32_t Status() const;
    bool IsRunning() const { return m_bRunning != 0; }
    // Worker reports, delivered on the user-interface thread.
    void ApplyProgress(const std::vector<double>& values, const std::vector<double>& steps, double lnL,
                       int32_t iteration) override;
    void OnRunEnd(RunChannel* channel, int wParam) override;
    // Deletes the optimiser (clearing g_pCurrentOptim when it is the same one).
    void DeleteOptim();
    // Whether the optimiser is one a run of this panel made (not one that only described
    // the rows).
    bool HoldsRun() const { return m_pOptim != nullptr && m_runOptim.lock() == m_pOptim; }
    // A run started with steps it set itself (one that only evaluates the rows): at the
    // next Run, rows whose step still reads as this run leaves it start from these.
    void RestartNextRunFrom(const std::array<double, kParamRows>& steps);
    // Whether the last run held a row through its start step (too small for the maximiser
    // to move it at the given tolerance), whatever its estimate flag said.
    bool HeldByStepAtRunStart(int row, double tolerance) const;

    // ---- What the owner dialog and the window fill in
    virtual void Repaint() {}
    virtual void RepaintRow(int /*row*/) { Repaint(); }
    virtual void HideEdit() {}
    std::function<void(int wParam, int32_t status)> m_onRunEnd;   // the dialog's end handler
    std::function<void(double lnL, int32_t iteration)> m_onProgress;
    std::function<void(bool running)> m_onRunState;  // disable / enable Run and Save
    std::function<void()> m_onCancelDisabled;       // segregation owners disable Cancel
    std::function<bool()> m_saveHook;               // Save in Table of the owner; false: nothing stored

    // ---- Members
    std::array<ParamRow, kParamRows> m_rows;
    std::array<ParamRow, kParamRows>* m_pOwnerRows = nullptr;
    std::vector<int> m_shown;        // row numbers by display position
    int32_t m_bRunning = 0;
    CModelStaging* m_pStaging = nullptr;
    ModelSettings m_settings;
    double m_lnL = 0.0;
    int32_t m_nIteration = 0;
    std::shared_ptr<COptim> m_pOptim;
    std::weak_ptr<COptim> m_runOptim;  // the optimiser of the last run started here
    std::shared_ptr<RunChannel> m_channel;
    CRect m_rcHeader;
    int m_nHeaderHeight = kHeaderHeight;
    double m_dFirstRowTop = kHeaderHeight + 1;
    std::array<int, kColumns> m_colWidths{kFirstColumnWidth, 80, 80, 80, 80};
    int m_nClientWidth = 0, m_nClientHeight = 0;
    int m_nScrollPos = 0;
    int m_nActivePos = -1, m_nActiveCol = -1;
    CRect m_rcActive;
    double m_dEditStart = 0.0;   // the active cell's number when its edit opened
    bool m_bEditTyped = false;   // the user changed the edit's text
    int32_t m_nOwnerKind = 0;   // 0 segregation, 1 other segregation-family owner, 2 variance components
    int32_t m_nRunType = 0;
    std::array<ParamLabel, 3> m_menuLabels;
    std::vector<int> m_menuCommands;  // meaning of the open menu's items
    std::string m_strText;
    int m_nClickedRow = 0;            // row + 1
    // The header texts.
    std::array<std::string, kColumns> HeaderTexts(bool resized) const;

private:
    // The start of a run: rows whose step is still the one the last run left start from
    // the step that run started from.
    void RestartConvergedSteps();
    struct RunStart {
        double value = 0.0;
        double step = 0.0;
    };
    std::array<RunStart, kParamRows> m_runStart{};  // each row's value and step as the last run started
    std::array<double, kParamRows> m_runEndSteps{};  // and the steps it left
    bool m_bRunStepsKept = false;
    void SelectRows(bool atCreation);
    void SetMarks();
    void ApplyConstraint(int row, int kind, int target);
    bool StillReferenced(int row) const;
};

}  // namespace orv
