// A dialog's controls addressed by id, as a dialog's logic and the data exchange see them:
// texts, check boxes and radio buttons, combo and list boxes with item data, and the
// enabled and shown states. Every CDialog implements it over its Qt controls; CControlMap
// keeps the same state in memory, so a dialog's logic runs and is tested without a screen.
//
// Texts are UTF-8 as the control shows them. Setting a selection or adding an item sends no
// notification (as the class library's messages did not): only the user's choice does.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orv {

class IDialogControls {
public:
    virtual ~IDialogControls() = default;
    virtual bool HasControl(int id) const = 0;

    // ---- Text of an edit, a label, a button or a combo's current item
    virtual std::string GetControlText(int id) const = 0;
    virtual void SetControlText(int id, const std::string& utf8) = 0;

    // ---- Check boxes and radio buttons: 0 clear, 1 checked, 2 indeterminate
    virtual int GetCheck(int id) const = 0;
    virtual void SetCheck(int id, int state) = 0;

    // ---- Combo and list boxes
    virtual void ResetContent(int id) = 0;
    // Appends an item; its index (-1 when there is no such control). The selection stays.
    virtual int AddItem(int id, const std::string& text, intptr_t data) = 0;
    // Removes one item of a combo or list box (the selection moves with the items after it;
    // removing the selected item leaves nothing selected).
    virtual void DeleteItem(int id, int index) = 0;
    virtual int ItemCount(int id) const = 0;
    virtual std::string ItemText(int id, int index) const = 0;
    virtual intptr_t ItemData(int id, int index) const = 0;
    // Index of the selected item (-1 none); an index outside the items selects none.
    virtual int GetCurSel(int id) const = 0;
    virtual void SetCurSel(int id, int index) = 0;

    // ---- State (a control that does not exist reads as enabled and shown)
    virtual void Enable(int id, bool enable) = 0;
    virtual bool IsEnabled(int id) const = 0;
    virtual void Show(int id, bool show) = 0;
    virtual bool IsShown(int id) const = 0;
    virtual void FocusControl(int id) = 0;
    // An edit made read-only stays enabled: its text shows as usual and can be selected,
    // but not changed (controls that are not edits ignore it and read as writable).
    virtual void SetReadOnly(int id, bool readOnly) = 0;
    virtual bool IsReadOnly(int id) const = 0;

    // The index of the item whose text is exactly text (-1 none): a name that is the
    // beginning of another finds its own item.
    int FindExact(int id, const std::string& text) const;
    // Selects the item of that exact text; false (selection unchanged) when none has it.
    bool SelectExact(int id, const std::string& text);
    // The selected item's data; fallback when nothing is selected.
    intptr_t SelectedData(int id, intptr_t fallback = 0) const;
};

// The controls' state in memory. A control comes into being when it is first written.
class CControlMap : public IDialogControls {
public:
    struct Control {
        std::vector<std::pair<std::string, intptr_t>> items;
        int sel = -1;
        int check = 0;
        bool enabled = true;
        bool shown = true;
        bool readOnly = false;
        std::string text;
    };
    bool HasControl(int id) const override { return Find(id) != nullptr; }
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
    void FocusControl(int id) override { focused = id; }
    void SetReadOnly(int id, bool readOnly) override { controls[id].readOnly = readOnly; }
    bool IsReadOnly(int id) const override {
        const Control* c = Find(id);
        return c != nullptr && c->readOnly;
    }

    std::map<int, Control> controls;
    int focused = 0;  // the control last focused (0 none)

private:
    const Control* Find(int id) const;
};

}  // namespace orv
