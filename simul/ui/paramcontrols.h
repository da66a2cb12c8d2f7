// The two owner-drawn controls that show parameter symbols: CParamHeaderCtrl, the header
// of the Simulation view's iterations and correlation tables (its owner writes the label
// table), and CParamListBox, a parameter list of the result-expression editor (a key and a
// label per item). Their drawing is simul/paramlabeldraw.h.
#pragma once
#include <QListWidget>
#include <string>
#include <vector>

#include "framework/ui/headerctrl.h"
#include "optim/records.h"

namespace orv {

class CParamHeaderCtrl : public CHeaderCtrl {
    Q_OBJECT
public:
    explicit CParamHeaderCtrl(QWidget* parent = nullptr);
    // The labels of the items by position (the owner's table; 300 entries), or null.
    const ParamLabel* labels = nullptr;
    int labelCount = 0;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

class CParamListBox : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kEntries = 300;
    explicit CParamListBox(QWidget* parent = nullptr);

    // Empties the list, or adds an item with its key and label (up to 300 items).
    void ResetContent();
    int AddEntry(const std::string& key, const ParamLabel& label);
    // The key of the selected item; empty with none.
    std::string SelectedKey() const;

    std::vector<ParamLabel> labels;  // by item position
    std::vector<std::string> keys;
};

}  // namespace orv
