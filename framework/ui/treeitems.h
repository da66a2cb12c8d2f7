// Depth-first search of a tree widget's items (the navigators find the item of a node).
#pragma once
#include <QTreeWidget>

namespace orv {

// The first item, top level first and each item before its children, for which match holds;
// null when none does.
template <class Match>
QTreeWidgetItem* FindTreeItem(const QTreeWidget& tree, const Match& match) {
    struct Search {
        const Match& match;
        QTreeWidgetItem* In(QTreeWidgetItem* it) const {
            if (match(it)) return it;
            for (int i = 0; i < it->childCount(); ++i)
                if (QTreeWidgetItem* f = In(it->child(i))) return f;
            return nullptr;
        }
    };
    const Search search{match};
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        if (QTreeWidgetItem* f = search.In(tree.topLevelItem(i))) return f;
    return nullptr;
}

}  // namespace orv
