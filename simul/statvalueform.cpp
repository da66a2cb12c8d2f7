/*
 * The statistic-value dialog's logic: the constructor proposes a title, name, formulas and trait,
 * either from the edited statistic or for a new one, and gives a MarkerSet document its own look.
 * SetFilterMode is called afterwards to override that look for filters. The click handlers and
 * ApplyFamilialState keep the distribution and familial boxes exclusive and lock or free the value
 * fields. OnOK validates, builds a CStatValue, CValueDistrib or CFamilCorrel, compiles it and
 * swaps it into the document's list under the records lock.
 */
#include "simul/statvalueform.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/msgbox.h"
#include "framework/core/text.h"
#include "sample/traitchar.h"
#include "serial/statvalue.h"
#include "simul/markersetdoc.h"
#include "simul/simcommands.h"
#include "simul/simuldoc.h"

namespace orv {

namespace {

// Strips only spaces and tabs at both ends; an all-blank string gives an empty one.
std::string Trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The title's rest after the prefix, e.g. "Value : x+1" gives "x+1"; a title that does not start
// with the prefix gives an empty string, so its text is not proposed.
std::string Without(const std::string& title, const char* prefix) {
    const std::string p(prefix);
    return title.compare(0, p.size(), p) == 0 ? title.substr(p.size()) : std::string();
}

}  // namespace

// A MarkerSet document offers its own trait entries; any other document offers only its
// real-valued traits.
CStatValueForm::CStatValueForm(CSimulDoc& doc, CStatValue* edited) : document(doc), editedStat(edited) {
    if (const auto* set = dynamic_cast<const CMarkerSetDoc*>(&doc)) {
        SetMarkerSetLook(*set);
    } else {
        for (const auto& t : doc.traitList)
            if (t->m_nType == TraitChar::kReal) traits.push_back(t->m_strName);
    }
    if (edited != nullptr && markerSet) {
        // A set's statistic is a plain one: its formulas come back, no familial state; its
        // trait is the one chosen for it last, while it is still a trait of the set.
        title = "Edit Stat Value";
        name = edited->name;
        filter = Without(edited->GetFilterTitle(), "Filter : ");
        value1 = Without(edited->GetValueTitle(0), "Value : ");
        value2 = Without(edited->GetValueTitle(1), "Value : ");
        const auto& remembered = static_cast<const CMarkerSetDoc&>(doc).statisticTraits;
        const auto chosen = remembered.find(edited->id);
        // The remembered trait is proposed only while it is still in the set's list; otherwise the
        // first trait is, and with no traits the combo stays empty.
        if (chosen != remembered.end() && std::find(traits.begin(), traits.end(), chosen->second) != traits.end())
            trait = chosen->second;
        else if (!traits.empty())
            trait = traits.front();
    } else if (edited != nullptr) {
        title = "Edit Stat Value";
        name = edited->name;
        filter = Without(edited->GetFilterTitle(), "Filter : ");
        value1 = Without(edited->GetValueTitle(0), "Value : ");
        value2 = Without(edited->GetValueTitle(1), "Value : ");
        // The dynamic type of the edited statistic decides which box starts checked.
        distribution = dynamic_cast<CValueDistrib*>(edited) != nullptr ? 1 : 0;
        familial = dynamic_cast<CFamilCorrel*>(edited) != nullptr ? 1 : 0;
        if (familial != 0) {
            bool listed = false;
            // A familial statistic is named after its trait, so its name picks the combo entry
            // when that trait is still listed.
            for (const auto& t : traits) listed |= t == edited->name;
            trait = listed ? edited->name : (traits.empty() ? std::string() : traits.front());
        }
        ApplyFamilialState();
    } else {
        title = "Add Value for Statistics";
        char buf[48];
        // With three statistics in the document the proposal is "StatValue 3"; nothing checks it
        // against names already used.
        std::snprintf(buf, sizeof buf, "StatValue %i", static_cast<int>(doc.statValues.size()));
        name = buf;
        if (!traits.empty()) trait = traits.front();
    }
}

void CStatValueForm::SetMarkerSetLook(const CMarkerSetDoc& set) {
    markerSet = true;
    for (const auto& t : set.traitEntries) traits.push_back(t ? t->m_strName : std::string());
    distributionShown = false;
    comboShown = true;
    displayShown = true;
    distanceBox = !set.markerList.empty();
    // The Distance box needs at least one marker, and each marker must exist and have a position
    // above 0.
    for (const auto& m : set.markerList) distanceBox = distanceBox && m && m->m_dPosition > 0;
    familialShown = distanceBox;
}

// Meant to run after the constructor, since it overrides the controls the constructor set. It
// empties both value formulas, so a filter keeps only its filter formula.
void CStatValueForm::SetFilterMode() {
    filterMode = true;
    comboShown = false;
    displayShown = false;
    familialShown = false;
    distributionShown = false;
    valuesShown = false;
    applyFilterShown = true;
    value1.clear();
    value2.clear();
    if (editedStat != nullptr) {
        title = "Update Filter";
    } else {
        title = "New Filter";
        char buf[48];
        std::snprintf(buf, sizeof buf, "Filter %i", static_cast<int>(document.statValues.size()));
        name = buf;
    }
}

uint32_t CStatValueForm::HelpContext() const {
    if (dynamic_cast<const CMarkerSetDoc*>(&document) == nullptr) return 131549;
    return filterMode ? 24 : 25;
}

// With the familial flag, both value fields hold the two correlation titles and are locked.
// Without it, a field is cleared only when it still holds one of those titles, so user formulas
// survive. A checked distribution box hides the familial box.
void CStatValueForm::ApplyFamilialState() {
    if (familial != 0) {
        distributionShown = false;
        nameShown = false;
        value1 = kParentOffspringTitle;
        value2 = kSibsTitle;
        valuesEnabled = false;
        comboShown = true;
        if (trait.empty() && !traits.empty()) trait = traits.front();
    } else {
        nameShown = true;
        if (value1 == kParentOffspringTitle || value1 == kSibsTitle) value1.clear();
        if (value2 == kParentOffspringTitle || value2 == kSibsTitle) value2.clear();
        valuesEnabled = true;
        comboShown = false;
        familialShown = true;
        distributionShown = true;
        if (distribution != 0) familialShown = false;
    }
}

void CStatValueForm::OnDistributionClicked(int32_t checked) {
    distribution = checked;
    // The two boxes exclude each other: checking distribution unchecks familial.
    if (checked != 0) familial = 0;
    ApplyFamilialState();
}

void CStatValueForm::OnFamilialClicked(int32_t checked) {
    familial = checked;
    // In a marker set the box is "Distance": nothing else changes.
    if (markerSet) return;
    if (checked != 0) distribution = 0;
    ApplyFamilialState();
}

bool CStatValueForm::OnOK() {
    name = Trimmed(name);
    // A familial statistic is named after its trait; a marker set's box is "Distance",
    // which names nothing: its statistics always need a name.
    if (name.empty() && (familial == 0 || markerSet)) {
        MessageBox(kMsgEnterName, std::string(), MB_OK);
        // A refused OK drops the DISPLAY request, so a later OK does not open graphs unless the
        // button is pressed again.
        display = 0;
        return false;
    }
    // DISPLAY needs at least one value formula and a trait, because the graphs are drawn per
    // trait.
    if (markerSet && !filterMode && display != 0) {
        if (Trimmed(value1).empty() && Trimmed(value2).empty()) {
            MessageBox(kMsgNoDisplayValue, std::string(), MB_OK);
            display = 0;
            return false;
        }
        if (Trimmed(trait).empty()) {
            MessageBox(kMsgNoDisplayTrait, std::string(), MB_OK);
            display = 0;
            return false;
        }
    }
    // What a run uses must not change under it.
    if (SimDocumentBusy(document)) {
        MessageBox(kMsgRunInProgress, std::string(), MB_OK);
        return false;
    }
    std::unique_ptr<CStatValue> made;
    if (familial == 0 || markerSet) {
        const std::string v1 = Trimmed(value1), v2 = Trimmed(value2);
        // A distribution needs at least one of the two value formulas; an ordinary statistic may
        // have both empty.
        if (distribution != 0) {
            if (v1.empty() && v2.empty()) {
                MessageBox(kMsgNoDistributionValue, std::string(), MB_OK);
                return false;
            }
            made = std::make_unique<CValueDistrib>();
        } else {
            made = std::make_unique<CStatValue>();
        }
        made->name = name;
        made->SetValueFormula(std::make_unique<CMathForm>(v1), 0);
        made->SetValueFormula(std::make_unique<CMathForm>(v2), 1);
    } else {
        made = std::make_unique<CFamilCorrel>();
        made->name = trait;
    }
    // Each kind of statistic gets the filter formula, including a familial correlation.
    made->SetFilter(std::make_unique<CMathForm>(Trimmed(filter)));
    const bool compiled = made->Compile(&document) != 0;
    // A familial correlation is kept even when Compile fails; any other kind that fails leaves the
    // dialog open and adds nothing to the list.
    if (!compiled && dynamic_cast<CFamilCorrel*>(made.get()) == nullptr) return false;

    auto lock = LockRecords(document);
    auto& list = document.statValues;
    // Taken before made is moved; it stays valid after the move because the list then owns the
    // object.
    CStatValue* result = made.get();
    auto* set = dynamic_cast<CMarkerSetDoc*>(&document);
    if (editedStat != nullptr) {
        // The replacement keeps the old id, so entries keyed by id, such as statisticTraits, keep
        // matching it.
        made->id = editedStat->id;
        const CStatValue* old = editedStat;
        for (auto& s : list)
            if (s.get() == editedStat) {
                s = std::move(made);
                break;
            }
        if (made) list.push_back(std::move(made));  // the edited statistic was gone
        editedStat = nullptr;
        // A marker set's filter follows its statistic to the new object.
        if (set != nullptr) set->StatValueReplaced(old, result);
    } else {
        // A new statistic takes the next id from the document's counter, which then moves on by
        // one.
        made->id = document.nextTestId++;
        list.push_back(std::move(made));
    }
    // Remembered per id so that the next edit of this statistic proposes the same trait.
    if (set != nullptr && !filterMode) set->statisticTraits[result->id] = trait;
    if (set != nullptr && applyFilter != 0) set->ApplyFilter(result);
    if (set != nullptr && display != 0 && !filterMode) {
        // The graph windows read the document's records: they open after the lock.
        lock.unlock();
        set->OpenSerialGraphs(result, trait, familial);
    }
    display = 0;
    document.SetModifiedFlag(true);
    return true;
}

}  // namespace orv
