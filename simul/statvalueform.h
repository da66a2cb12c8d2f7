// The logic of the statistic-value dialog "Add Value for Statistics" of a Simulation
// document: what it proposes, which controls the familial-correlation mode shows or locks,
// and what OK builds and puts into the document's statistics list. The window
// (simul/ui/statvaluedlg.*) moves these fields to and from its controls.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

class CMarkerSetDoc;
class CSimulDoc;
class CStatValue;

inline constexpr const char* kMsgEnterName = "Enter the name !";
inline constexpr const char* kMsgNoDistributionValue = "Value for distribution not defined !";
inline constexpr const char* kParentOffspringTitle = "Parent-Offspring Correl";
inline constexpr const char* kSibsTitle = "Sibs Correl";
inline constexpr const char* kMsgNoDisplayValue = "Value for display is not defined !";
inline constexpr const char* kMsgNoDisplayTrait = "Trait for display is not defined !";
inline constexpr const char* kDistanceTitle = "Distance";

class CStatValueForm {
public:
    // Creating (edited null) or editing a statistic of the document.
    CStatValueForm(CSimulDoc& doc, CStatValue* edited);

    // The data the controls show and give back.
    std::string title;  // the window's title
    std::string name, filter, value1, value2;
    int32_t distribution = 0;
    int32_t familial = 0;
    std::string trait;                // the combo's text
    std::vector<std::string> traits;  // the document's real traits, in trait-list order

    // What the controls look like.
    bool nameShown = true;
    bool distributionShown = true;
    bool familialShown = true;
    bool comboShown = false;
    bool valuesEnabled = true;

    // Filter mode of a MarkerSet document (a statistic with a filter formula only): "New
    // Filter" named "Filter %i", or "Update Filter" of the edited one; no values, no
    // distribution, no familial box; the apply-filter button shown.
    void SetFilterMode();
    bool filterMode = false;
    bool valuesShown = true;
    bool applyFilterShown = false;
    // Set by the apply-filter button: OK then makes the new statistic the document's filter.
    int32_t applyFilter = 0;
    // A MarkerSet document's statistic (outside filter mode): the set's traits in the combo,
    // shown with "DISPLAY", which opens the statistic's serial graphs for the chosen trait;
    // no distribution box; the familial box becomes "Distance" (the graphs by map distance)
    // when every marker has a map position, else it is hidden. The familial flag then is
    // the distance flag.
    bool markerSet = false;
    bool displayShown = false;
    bool distanceBox = false;
    // Set by "DISPLAY": OK then opens the serial graphs of the new statistic.
    int32_t display = 0;
    // The help context of the dialog in this document and mode.
    uint32_t HelpContext() const;

    // The look of the familial flag (at the start of an edit and after each click).
    void ApplyFamilialState();
    // The two check boxes were clicked (their new states).
    void OnDistributionClicked(int32_t checked);
    void OnFamilialClicked(int32_t checked);
    // OK: builds the statistic; false (after a message) when the dialog stays open. On
    // success the document holds the statistic, is modified and its views are the caller's
    // to update.
    bool OnOK();

    CSimulDoc& document;
    CStatValue* editedStat;

private:
    void SetMarkerSetLook(const CMarkerSetDoc& set);
};

}  // namespace orv
