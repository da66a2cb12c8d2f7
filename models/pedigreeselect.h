// The pedigree selection behind the model dialogs' "List of pedigrees" button: the list of
// the sample's pedigrees with their sizes and measured members, the pedigrees the model
// leaves out shown selected, and on OK the selection written into the pedigree mask of the
// model's work arrays (a selected row leaves its pedigree out).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

class CVesku1Doc;
class CWorkArrays;

class CPedigreeSelection {
public:
    // Owner kinds: 0 segregation family, 1 linkage dialog, 2 bivariate run pane,
    // 3 bi-cross-sectional dialog.
    int32_t mode = 0;
    const CVesku1Doc* doc = nullptr;
    CWorkArrays* work = nullptr;  // the owner's work arrays, whose mask is shown and written
    std::string trait1, trait2;   // names
    int32_t key1 = 0, key2 = 0;   // trait keys for the counts

    struct Row {
        std::string pedigree;     // the pedigree's code
        std::string individuals;  // " %3d"
        std::string measured1;    // "%3d"
        std::string measured2;    // modes 2 and 3
        std::string measuredBoth; // modes 2 and 3
        std::string probands;     // twelve blanks
        bool selected = false;
    };

    bool TwoTraits() const { return mode == 2 || mode == 3; }
    std::string Title() const;
    std::vector<std::string> Columns() const;
    // Width of each column for a list of that client width.
    int ColumnWidth(int clientWidth) const;
    // One row a pedigree of the work arrays, in the pedigree list's order.
    std::vector<Row> Rows() const;
    // OK: a selected pedigree is left out; an unselected one is taken in unless its mask
    // copy (the structural and measurement checks) leaves it out.
    void Apply(const std::vector<bool>& selected) const;
};

}  // namespace orv
