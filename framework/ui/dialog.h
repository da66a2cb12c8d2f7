// Dialogs built in code on the class library's model: each control carries its id as its
// Qt object name ("1001"), buttons and control notifications reach the dialog's command
// map (ON_BN_CLICKED, ON_EN_CHANGE, ...; IDOK runs OnOK, IDCANCEL OnCancel), and
// DoDataExchange moves values between controls and members (framework/core/dataexchange.h).
// Modal dialogs run with DoModal (exec); modeless ones are made with Create and owned by
// their parent window. The control accessors may be called from a worker thread: the call
// is carried to the UI thread and waited for (the UI thread must not be waiting for that
// worker meanwhile).
#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <string>

#include "framework/core/cmdtarget.h"
#include "framework/core/dc.h"
#include "framework/core/dataexchange.h"
#include "framework/core/dialogcontrols.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class QScrollBar;

namespace orv {

inline constexpr int IDC_STATIC = -1;

// Before a command runs in a window, every edit that a dialog of the window keeps open ends
// as a click elsewhere ends it. Commands reach a window without moving the focus (a button's
// click(), a key, a menu), so the end cannot wait for the editor to lose the focus. The window
// of within: its MDI child frame, else its top-level window. False when a dialog refused its
// text: the command is not to run.
bool EndOpenEdits(QWidget* within);
// The window of within goes: its open edits end without a word. A finished number is taken
// as EndOpenEdits takes it; a text that is not one is dropped and its field keeps what it
// had, so that nothing typed can keep a window or the program from closing.
void DropOpenEdits(QWidget* within);

class CDialog : public QDialog, public CCmdTarget, public IDialogControls {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    explicit CDialog(uint32_t templateId = 0, QWidget* parent = nullptr);
    ~CDialog() override;

    // Modal: builds the controls (BuildDialog), runs OnInitDialog and returns the result
    // that ended the dialog (IDOK, IDCANCEL or EndDialog's value).
    int DoModal();
    // Modeless: builds the controls and runs OnInitDialog; shown when visible is true.
    bool Create(QWidget* parent, bool visible = true);
    // A modeless dialog that lives inside its parent as a panel (a child-style template).
    bool CreateAsChild(QWidget* parent, bool visible = true);
    bool IsModeless() const { return m_bModeless; }
    uint32_t GetTemplateId() const { return m_nIDTemplate; }

    // Puts the values into the controls (false) or takes and checks them (true); false
    // when a check failed (its message was shown and the control has the focus).
    bool UpdateData(bool saveAndValidate = true);

    void EndDialog(int result);

    // ---- Controls (positions in pixels of the client area)
    QWidget* AddControl(int id, QWidget* control, const CRect& r);
    // AddEdit and AddCombo place the given control (a subclass with drawing or keys of its
    // own) when there is one, else a plain one.
    QLineEdit* AddEdit(int id, const CRect& r, QLineEdit* control = nullptr);
    QPushButton* AddButton(int id, const QString& text, const CRect& r, bool isDefault = false);
    QLabel* AddStatic(const QString& text, const CRect& r, int id = IDC_STATIC);
    QCheckBox* AddCheck(int id, const QString& text, const CRect& r);
    QRadioButton* AddRadio(int id, const QString& text, const CRect& r);
    QComboBox* AddCombo(int id, const CRect& r, bool editable = false, QComboBox* control = nullptr);
    QListWidget* AddList(int id, const CRect& r);
    QGroupBox* AddGroup(const QString& text, const CRect& r);
    // An up-down control that steps: it rests in the middle and calls step with +1 for its up
    // arrow, -1 for its down arrow.
    QScrollBar* AddStepSpin(int id, const CRect& r, std::function<void(int)> step);
    // An up-down control over lo..hi whose buddy edit shows its value.
    QScrollBar* AddBuddySpin(int id, const CRect& r, int buddyId, int lo, int hi);
    void SetClientSize(int cx, int cy);
    // Dialog units (a quarter of the average character width, an eighth of the character
    // height of the dialog's font) to pixels, for layouts given in dialog units.
    CRect MapDialogRect(const CRect& dialogUnits) const;

    QWidget* GetDlgItem(int id) const;
    std::string GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const std::string& text);
    int GetDlgItemInt(int id, bool* translated = nullptr) const;
    void SetDlgItemInt(int id, int value);
    void CheckDlgButton(int id, int check);
    int IsDlgButtonChecked(int id) const;
    void EnableDlgItem(int id, bool enable);
    // A control that is often disabled but must stay legible: while disabled it keeps
    // black text on white (the dialog paints such combos with the white brush).
    void KeepWhiteWhenDisabled(int id);
    void SetWindowText(const std::string& text);

    // IDialogControls, over the controls of every dialog (combo and list boxes keep an
    // item's data beside its text)
    bool HasControl(int id) const override;
    std::string GetControlText(int id) const override;
    void SetControlText(int id, const std::string& utf8) override;
    int GetCheck(int id) const override;
    void SetCheck(int id, int state) override;
    void ResetContent(int id) override;
    int AddItem(int id, const std::string& text, intptr_t data) override;
    void DeleteItem(int id, int index) override;
    int ItemCount(int id) const override;
    std::string ItemText(int id, int index) const override;
    intptr_t ItemData(int id, int index) const override;
    int GetCurSel(int id) const override;
    void SetCurSel(int id, int index) override;
    void Enable(int id, bool enable) override;
    bool IsEnabled(int id) const override;
    void Show(int id, bool show) override;
    bool IsShown(int id) const override;
    void FocusControl(int id) override;
    void SetReadOnly(int id, bool readOnly) override;
    bool IsReadOnly(int id) const override;

    // A command or notification from control id (what a click sends); false when the
    // map has no handler for it. A command (a click, a choice; not OK, Cancel or an edit's
    // notification) first ends the open edits of its window (EndOpenEdits); when one is
    // refused the command does not run.
    bool SendCommand(int id, int notification = BN_CLICKED);
    // Whether the command may run: true, or the open edits of the window ended.
    bool CommandMayRun(int id, int notification);

    // What ending the open edits of a window asks of each of its dialogs: one that keeps an
    // editor open over its content (the parameter panel) ends it as a click elsewhere does.
    // False: its text was refused (the dialog has said so and keeps the editor open).
    virtual bool EndOpenEdit() { return true; }
    // What dropping the open edits of a window asks of each of its dialogs (DropOpenEdits):
    // the editor closes without a message; a text that is not a number is not stored.
    virtual void DropOpenEdit() {}

    virtual void OnOK();
    virtual void OnCancel();
    // F1 in the dialog: the default asks the application for the dialog's help context.
    virtual bool OnHelpInfo();

protected:
    // Creates the controls; called once, before OnInitDialog.
    virtual void BuildDialog() {}
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX) { (void)pDX; }

    void reject() override;
    void accept() override;
    // F1 asks for help; Esc is the dialog's Cancel (IDCANCEL) when TakesEscape.
    void keyPressEvent(QKeyEvent* event) override;
    // Whether Esc is this dialog's Cancel: always for a dialog of its own window; for one
    // embedded in a window (CreateAsChild) only when it has a Cancel button (IDCANCEL) of
    // its own, shown and enabled. Otherwise Esc passes on to the window around it.
    bool TakesEscape() const;

private:
    void EnsureBuilt();
    bool m_bBuilt = false;
    bool m_bModeless = false;
    bool m_bEnding = false;
    uint32_t m_nIDTemplate;
};

}  // namespace orv
