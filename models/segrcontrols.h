// What the segregation dialog's logic needs of its controls: combo boxes with item data,
// texts, and the enabled and shown states. The dialog implements it over its Qt controls;
// CControlMap keeps the same state in memory, so the logic runs without a screen.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orv {

class ISegrControls {
public:
    virtual ~ISegrControls() = default;
    virtual void ResetContent(int id) = 0;
    // Appends an item; its index.
    virtual int AddItem(int id, const std::string& text, intptr_t data) = 0;
    virtual int ItemCount(int id) const = 0;
    virtual std::string ItemText(int id, int index) const = 0;
    virtual intptr_t ItemData(int id, int index) const = 0;
    virtual int GetSel(int id) const = 0;
    virtual void SetSel(int id, int index) = 0;
    virtual void Enable(int id, bool enable) = 0;
    virtual bool IsEnabled(int id) const = 0;
    virtual void Show(int id, bool show) = 0;
    virtual bool IsShown(int id) const = 0;
    virtual void SetText(int id, const std::string& text) = 0;
    virtual std::string GetText(int id) const = 0;

    // The index of the item whose text is exactly text (-1 none): a name that is the
    // beginning of another finds its own item.
    int FindExact(int id, const std::string& text) const;
    // Selects the item of that exact text; false (selection unchanged) when none has it.
    bool SelectExact(int id, const std::string& text);
    // The selected item's data; fallback when nothing is selected.
    intptr_t SelectedData(int id, intptr_t fallback = 0) const;
};

// The controls' state in memory.
class CControlMap : public ISegrControls {
public:
    struct Control {
        std::vector<std::pair<std::string, intptr_t>> items;
        int sel = -1;
        bool enabled = true;
        bool shown = true;
        std::string text;
    };
    void ResetContent(int id) override;
    int AddItem(int id, const std::string& text, intptr_t data) override;
    int ItemCount(int id) const override;
    std::string ItemText(int id, int index) const override;
    intptr_t ItemData(int id, int index) const override;
    int GetSel(int id) const override;
    void SetSel(int id, int index) override;
    void Enable(int id, bool enable) override;
    bool IsEnabled(int id) const override;
    void Show(int id, bool show) override;
    bool IsShown(int id) const override;
    void SetText(int id, const std::string& text) override;
    std::string GetText(int id) const override;

    std::map<int, Control> controls;

private:
    const Control* Find(int id) const;
};

}  // namespace orv
