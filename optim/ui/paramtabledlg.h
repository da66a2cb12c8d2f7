// The parameter panel that every model dialog embeds (template 563): a child dialog that
// draws the panel's rows through the drawing interface under a header of five columns
// (control 1000), edits a number in place with the hidden edit control 1357, shows each
// row's long name as its tooltip, scrolls its rows and opens the constraint menu (commands
// 32784-32788) as an owner-drawn popup. The logic lives in CParamTable.
#pragma once
#include <QWidget>
#include <vector>

#include "framework/ui/dialog.h"
#include "optim/paramtable.h"

class QHeaderView;
class QLineEdit;
class QScrollBar;
class QStandardItemModel;

namespace orv {

class CParamTableDlg;

// The constraint menu: one item per label, 25 pixels high, drawn like a grid cell; the item
// under the mouse is framed in blue. The items are 32 pixels wide, or as wide as the widest
// label needs, so that "=" with a symbol keeps its subscript and superscript and the items
// stay apart. Each item is also an action of the menu, whose text is the label's
// (ParamLabelText) and whose trigger chooses it.
class CParamMenu : public QWidget {
    Q_OBJECT
public:
    CParamMenu(CParamTableDlg* owner, std::vector<ParamLabel> items);
    static constexpr int kItemWidth = 32;  // the narrowest item
    static constexpr int kItemHeight = 25;
    int ItemCount() const { return static_cast<int>(m_items.size()); }
    int ItemWidth() const { return m_nItemWidth; }
    CRect ItemRect(int i) const { return CRect{0, i * kItemHeight, m_nItemWidth, (i + 1) * kItemHeight}; }
    // Where the label of item i is drawn (the button inside the item's frame).
    CRect LabelCell(int i) const;
    const std::vector<ParamLabel>& Items() const { return m_items; }
    // Chooses item i (0-based): the panel carries out command 32784 + i.
    void Choose(int i);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    CParamTableDlg* m_owner;
    std::vector<ParamLabel> m_items;
    int m_nItemWidth = kItemWidth;
    int m_nSelected = -1;
};

class CParamTableDlg : public CDialog, public CParamTable {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t kTemplateId = 563;
    static constexpr int kHeaderId = 1000;
    static constexpr int kEditId = 1357;

    explicit CParamTableDlg(QWidget* parent = nullptr);
    ~CParamTableDlg() override;

    // Creates the panel as a child of the model dialog.
    bool CreatePanel(QWidget* parent);

    // CParamTable
    void Repaint() override;
    void HideEdit() override;
    bool CommitEdit() override;
    // CDialog: a command of the window ends the open edit as a click elsewhere does. While
    // the panel's own run goes on its rows are the run's: an editor opened meanwhile just
    // closes, so that nothing typed there can hold up Cancel.
    bool EndOpenEdit() override;
    // CDialog: the window goes. A number typed is taken as above; a text that is not one is
    // dropped without a message, and the cell (with the rows linked to it) keeps the value it
    // had when the edit opened.
    void DropOpenEdit() override;

    // Mouse input in client coordinates (what a click does; the tests call it directly).
    void ClickAt(CPoint p);
    // The vertical scroll bar's requests.
    void OnLineUp();
    void OnLineDown();
    void OnThumb(int position);

    QHeaderView* Header() const { return m_header; }
    QLineEdit* Edit() const { return m_edit; }
    QScrollBar* ScrollBar() const { return m_scroll; }
    CParamMenu* Menu() const { return m_menu; }
    std::string HeaderText(int column) const;
    int HeaderWidth(int column) const;
    // The tooltip of a point, empty when none.
    std::string ToolTipAt(CPoint p) const;

    double m_dEditValue = 0.0;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    // Esc in the editor cancels the edit (CancelEdit); the panel itself has no other keys.
    void keyPressEvent(QKeyEvent* e) override;
    // The editor's own keys. Enter (Return, or Enter of the keypad) ends the edit as a click
    // elsewhere does: a number is taken, with the rows equal to the cell, and the editor
    // closes; a text that is no number is refused with the message and stays for a
    // correction. The key goes no further, so nothing around the panel takes it as its
    // default button. Tab and Shift+Tab end the edit in the same way and then move the focus
    // on, so that no editor is left over a cell that no longer has the keyboard.
    bool eventFilter(QObject* watched, QEvent* e) override;

    void OnEditChange();

    // A press of a mouse button anywhere in the panel's window while the editor shows (the
    // application's filter sees it before the widget under the mouse): outside the editor it
    // ends the edit as Enter does, so that no editor is left over its cell when another
    // field, button or cell (of this panel or of another pane) takes the keys, and a window
    // never shows two editors. A refused text keeps the editor and the keys, and the press
    // goes no further. True when the press is not to be delivered.
    bool OnPressInWindow(QWidget* target);

private:
    void UpdateHeader(bool resized);
    void SyncScrollBar();
    void MoveEditToCell();
    void OpenMenu(int row, std::vector<ParamLabel> items);
    void OnHeaderResized(int section, int oldSize, int newSize);

    QHeaderView* m_header = nullptr;
    QStandardItemModel* m_headerModel = nullptr;
    QLineEdit* m_edit = nullptr;
    QScrollBar* m_scroll = nullptr;
    CParamMenu* m_menu = nullptr;
    QObject* m_pressWatch = nullptr;  // the application's filter while the editor shows
    bool m_bInitialised = false;
    bool m_bSettingEdit = false;
    bool m_bAdjustingHeader = false;
};

}  // namespace orv
