// The window side of Serial/Run and Serial/Cancel: the host through which a run's worker
// reaches the Simulation view (messages and the program-path question wait for the
// user-interface thread, counters and repaints are queued to it), and the commands the view
// routes to a run.
//
// The view owns one CSerialRunCommands next to its run panel; destroying it cancels the run
// in progress and waits for its worker, so a view or frame closes only after the run ended.
//
// How a Simulation view uses it: it creates its CSimulRunDlg as a child (CreateAsChild) at
// its first update and then one CSerialRunCommands(doc, view, panel); it sets Host().onRepaint
// (its own repaint) and Host().onClose (the close of its frame, asked for after a stop on a
// corrupted file). Serial/Run (32809): display mode 1 with the panel shown, then OnSerialRun;
// its update rule is OnUpdateSerialRun; Serial/Cancel (32841): OnSerialCancel. The frame
// refuses to close with "Simulation in progress !" while IsRunning(); the view's destructor
// clears the two callbacks and calls CancelAndWait before its panel goes. The correlation
// matrix the view draws is Run().correlationMatrix (Run().ComputeCorrelationStatistics() at
// the first update); the column titles of a model's table come from SetModelColumns.
#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "simul/serialrun.h"

class QWidget;

namespace orv {

class CSimulRunDlg;

class CQtRunHost : public RunHost {
public:
    // view: the Simulation view (owner of the program-path dialog); panel: its run panel.
    CQtRunHost(QWidget* view, CSimulRunDlg* panel);
    ~CQtRunHost() override;

    // What the view does when the run asks for a repaint, and for the close of its frame
    // after a stop on a corrupted file.
    std::function<void()> onRepaint;
    std::function<void()> onClose;

    void CloseWindow() override;

protected:
    bool DoAskProgramPath(std::string& path) override;
    void DoShowCounters(const SerialCounters& counters) override;
    void DoRepaint() override;
    void DoSetDocumentPath(CSimulDoc& doc, const std::string& path) override;
    bool DoTakeFileToWrite(CSimulDoc& doc, const std::string& path, CDocumentFileLock& hold) override;
    void Wake() override;

private:
    QPointer<QWidget> m_view;
    QPointer<CSimulRunDlg> m_panel;
    // Queued wake-ups are delivered to this object; they die with it.
    std::unique_ptr<QObject> m_wake;
};

class CSerialRunCommands {
public:
    CSerialRunCommands(CSimulDoc& doc, QWidget* view, CSimulRunDlg* panel);
    ~CSerialRunCommands();

    // Serial/Run (32809): the panel's values read, the run started (or refused with its
    // message). True when a run started; false also when the run token is held by another
    // run, in which case the view is only repainted.
    bool OnSerialRun();
    // Enabled exactly when the document has analysis models.
    bool OnUpdateSerialRun() const;
    // Serial/Cancel (32841), always enabled: stops the run at its next check.
    void OnSerialCancel();
    // Whether this view's run works (its frame refuses to close meanwhile).
    bool IsRunning() const;
    // Cancels a working run and waits for its end (the window is closing).
    void CancelAndWait();

    CQtRunHost& Host() { return m_host; }
    CSerialRun& Run() { return *m_run; }

private:
    CSimulDoc& m_doc;
    CSimulRunDlg* m_panel;
    CQtRunHost m_host;
    std::unique_ptr<CSerialRun> m_run;
};

}  // namespace orv
