// The allele-group dialog's logic (template 434, "Factorize Marker") over its controls: the
// alleles of group "A" in list 1142 and of group "a" in list 1094, each list sorted by name
// with the allele's code as item data; ">" (1127) and "<" (1128) move one allele across,
// "<<" (1129) puts every allele into "A", OK writes the groups back. It knows nothing of
// the marker: it works on allele codes and the names it is given.
#pragma once
#include <array>
#include <string>

#include "framework/core/dialogcontrols.h"
#include "models/markerfactor.h"

namespace orv {

namespace factorize_ids {
inline constexpr int kGroupA = 1142;
inline constexpr int kGroupa = 1094;
inline constexpr int kMoveToa = 1127;
inline constexpr int kMoveToA = 1128;
inline constexpr int kAllToA = 1129;
}  // namespace factorize_ids

class CFactorizeMarker {
public:
    static constexpr uint32_t kTemplateId = 434;
    static constexpr uint32_t kHelpTopic = 0x20000 + kTemplateId;  // 131506

    explicit CFactorizeMarker(IDialogControls& controls) : m_controls(controls) {}

    // Filled by the caller before Init.
    FactorGroups alleleGroups{};
    std::array<std::string, kFactorGroupSize> alleleNames;  // by code; index 0 ""
    int alleleCount = 0;

    // The two lists from the groups.
    void Init();
    // ">": the selected allele of "A" (none selected: the first of the list) to "a";
    // nothing when "A" is empty. "<" the same the other way.
    void OnMoveToa();
    void OnMoveToA();
    // "<<": every allele of "a" back to "A".
    void OnAllToA();
    // OK: the groups from the lists, each in its list's (name) order.
    void OnOK();

    // The sorted position of a name among a list's items (where the sorted list box puts it).
    static bool SortsBefore(const std::string& a, const std::string& b);

private:
    void Move(int from, int to);
    void Insert(int list, const std::string& name, intptr_t code);
    IDialogControls& m_controls;
};

}  // namespace orv
