// Samples for the picture, printing and metafile tests: trios, nuclear families and a
// three-generation pedigree, built in memory with the work arrays' own build.
#pragma once
#include <QMdiSubWindow>

#include "app/strviev.h"
#include "framework/ui/print.h"
#include "sheet_fixture.h"
#include "res/resource.h"
#include "stats/kernel.h"

namespace orv_apptest {

using orv::smptest::AddPedigree;
using orv::smptest::AddPerson;

// A nuclear family: father "<code>f", mother "<code>m", children "<code>c1".. of the sexes.
inline void AddNuclear(orv::CVesku1Doc& doc, const std::string& code, const std::vector<int>& childSexes) {
    // The number handed to every member is one more than the entries already in sampleList, so the
    // first family added to an empty document gets 1 and a second call gets 2.
    const auto number = static_cast<int32_t>(doc.sampleList.size()) + 1;
    AddPerson(doc, code, code + "f", "", "", 1, 1, number, 1, 0, 0);
    AddPerson(doc, code, code + "m", "", "", 2, 1, number, 2, 0, 0);
    // Children take positions 3, 4, … after the father (1) and mother (2), and each names both
    // parents by code and by those positions; with childSexes {1, 2}, "Fc1" is at 3 and "Fc2" at
    // 4.
    for (size_t k = 0; k < childSexes.size(); ++k)
        AddPerson(doc, code, code + "c" + std::to_string(k + 1), code + "f", code + "m", childSexes[k], 1, number,
                  static_cast<int32_t>(k) + 3, 1, 2);
    // The pedigree's size is always the children plus the two parents; three children give 5.
    AddPedigree(doc, code, static_cast<int32_t>(childSexes.size()) + 2);
}

// 1 x 2 -> 3, 3 x 4 -> 5: grandparents, a son who marries, a grandson.
inline void AddThreeGenerations(orv::CVesku1Doc& doc, const std::string& code) {
    const auto number = static_cast<int32_t>(doc.sampleList.size()) + 1;
    AddPerson(doc, code, "1", "", "", 1, 1, number, 1, 0, 0);
    AddPerson(doc, code, "2", "", "", 2, 1, number, 2, 0, 0);
    // Person 3 is the link between generations: a child of 1 and 2 here, and below, with 4, the
    // parent of 5.
    AddPerson(doc, code, "3", "1", "2", 1, 1, number, 3, 1, 2);
    AddPerson(doc, code, "4", "", "", 2, 1, number, 4, 0, 0);
    AddPerson(doc, code, "5", "3", "4", 1, 1, number, 5, 3, 4);
    AddPedigree(doc, code, 5);
}

inline void Trios(orv::CVesku1Doc& doc, int sons, int daughters) {
    // One trio per child, sons first: Trios(doc, 2, 1) adds T1 and T2 with a son and T3 with a
    // daughter.
    for (int i = 0; i < sons + daughters; ++i) AddNuclear(doc, "T" + std::to_string(i + 1), {i < sons ? 1 : 2});
}

// The kernel's inconsistent-family list, as the list-printing commands fill it.
class ListedFamilies {
public:
    explicit ListedFamilies(const std::vector<std::pair<int32_t, int32_t>>& rows) {
        // Frees any list left by an earlier object or command before the globals are pointed at
        // new buffers.
        orv::ReleaseErrorLists();
        // At least one element is allocated, so an empty list still gets buffers while the count
        // stays 0.
        const size_t n = std::max<size_t>(rows.size(), 1);
        orv::g_pErrorFathers = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
        orv::g_pErrorMothers = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
        for (size_t i = 0; i < rows.size(); ++i) orv::g_pErrorFathers[i] = rows[i].first, orv::g_pErrorMothers[i] = rows[i].second;
        orv::g_nErrorCount = static_cast<int32_t>(rows.size());
    }
    // The lists live only as long as this object; leaving its scope releases them.
    ~ListedFamilies() { orv::ReleaseErrorLists(); }
};

// Text drawn on a recorded page.
inline std::vector<std::string> TextsOf(const std::vector<orv::DcOp>& ops) {
    std::vector<std::string> out;
    for (const auto& op : ops)
        if (op.name == "TextOut") out.push_back(op.text);
    return out;
}
// Keeps the order of the recording and the ops' full ToString form, not just their text.
inline std::vector<std::string> OpsNamed(const std::vector<orv::DcOp>& ops, const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const auto& op : ops)
        if (std::find(names.begin(), names.end(), op.name) != names.end()) out.push_back(op.ToString());
    return out;
}
inline int Count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}

class PictureTest : public SheetTest {
protected:
    // BuildStructure runs inside the OpenSample callback, after fill, so the view opens on a
    // document whose structure is already built.
    orv::CVesku1View* OpenBuilt(const std::function<void(orv::CVesku1Doc&)>& fill) {
        return OpenSample([&](orv::CVesku1Doc& doc) {
            fill(doc);
            orv::smptest::BuildStructure(doc);
        });
    }
    // Looks for the structure view among the children of the view's frame; null when the frame is
    // not a QWidget or holds no such view.
    static orv::CSTrViev* TreeOf(orv::CVesku1View* view) {
        auto* frame = dynamic_cast<QWidget*>(view->GetParentFrame());
        return frame != nullptr ? frame->findChild<orv::CSTrViev*>() : nullptr;
    }
};

}  // namespace orv_apptest
