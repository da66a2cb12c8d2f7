/*
 * Implements the Simulation window's document commands: reading the facts the enable rules use,
 * adding a likelihood-ratio test, clearing iterations, and deleting a tree object. Add and Delete
 * first check the running mark and refuse with a message while a run is busy. Changes to records a
 * run reads are made under the recursive records lock from LockRecords. Models, tests and
 * statistics live in lists of owning pointers; Delete finds objects by address, and Add refuses
 * duplicates by name. A simulated test is also recorded in doc.simulatedTest and
 * doc.simulatedTestLoaded, which Add and Delete keep in step.
 */
#include "simul/simcommands.h"

#include <algorithm>
#include <type_traits>

#include "framework/core/msgbox.h"
#include "serial/jointdistrib.h"
#include "serial/lhratio.h"
#include "serial/statvalue.h"
#include "simul/markersetdoc.h"
#include "simul/simuldoc.h"

namespace orv {

// A running mark of exactly 1 means busy; the mark is read with an atomic load.
bool SimDocumentBusy(const CSimulDoc& doc) { return doc.runningMark.load() == 1; }

SimDocFacts ReadSimFacts(const CSimulDoc& doc) {
    SimDocFacts f;
    f.busy = SimDocumentBusy(doc);
    {
        // The lock covers only the iteration check; the other facts are read without it.
        auto lock = LockRecords(doc);
        f.hasIterations = !doc.seance.iterations.empty();
    }
    f.hasModels = !doc.computeModels.empty();
    // A linkage model builds on a segregation model: a study's own, or in a marker set one of
    // the set's per-trait models (the models its linkage window offers).
    const auto* markerSet = dynamic_cast<const CMarkerSetDoc*>(&doc);
    // In a marker set, the per-trait model list is searched instead of the analysis-model list.
    for (const auto& m : markerSet != nullptr ? markerSet->traitModelList : doc.computeModels)
        f.hasSegregationModel |= m->kind == 0;
    f.numericColumns = doc.m_nIntColumns + doc.m_nRealColumns;
    f.traits = static_cast<int32_t>(doc.traitList.size());
    f.simulatedTraits = doc.simulModel.nTraits;
    f.hasIndividuals = doc.m_nIndividuals > 0;
    return f;
}

std::unique_lock<std::recursive_mutex> LockRecords(const CSimulDoc& doc) {
    return std::unique_lock<std::recursive_mutex>(doc.recordsMutex);
}

// ---------------------------------------------------------------------------------------
// New LH Ratio

std::string LHRatioName(const CSimulDoc& doc, const LHRatioChoice& choice) {
    const CComputeModel* free = doc.FindModel(choice.freeModelId);
    const CComputeModel* limited = doc.FindModel(choice.limitedModelId);
    std::string name = (free != nullptr ? free->GetName() : std::string()) + "/" +
                       (limited != nullptr ? limited->GetName() : std::string());
    // The "(S)" suffix lets a simulated test and a plain test of the same two models have
    // different names, so both pass the duplicate check.
    if (choice.simulate != 0) name += "(S)";
    return name;
}

CLHRatio* AddLHRatio(CSimulDoc& doc, const LHRatioChoice& choice) {
    if (SimDocumentBusy(doc)) {
        MessageBox(kMsgRunInProgress, std::string(), MB_OK);
        return nullptr;
    }
    const std::string name = LHRatioName(doc, choice);
    for (const auto& t : doc.lhRatioTests)
        if (t->name == name) {
            MessageBox(kMsgLHRatioExists, std::string(), MB_OK);
            return nullptr;
        }
    std::unique_ptr<CLHRatio> test;
    if (choice.simulate != 0) {
        // Only one simulated test is allowed per document.
        if (doc.simulatedTestLoaded == 1) {
            MessageBox(kMsgSimulatedLHRatioExists, std::string(), MB_OK);
            return nullptr;
        }
        auto simulated = std::make_unique<CSimulLHRatio>();
        simulated->relError = choice.relError;
        // The raw pointer stays valid after ownership moves into lhRatioTests, because moving the
        // unique_ptr does not move the object.
        doc.simulatedTestLoaded = 1;
        doc.simulatedTest = simulated.get();
        test = std::move(simulated);
    } else {
        test = std::make_unique<CLHRatio>();
        test->df = choice.df;
    }
    const CComputeModel* free = doc.FindModel(choice.freeModelId);
    test->freeModelId = choice.freeModelId;
    test->limitedModelId = choice.limitedModelId;
    test->id = doc.nextTestId++;
    test->name = name;
    // The test takes the free model's kind, or 0 when that model is not found.
    test->kind = free != nullptr ? free->kind : 0;
    CLHRatio* added = test.get();
    // Only the append is done under the records lock; the checks before it run without it.
    auto lock = LockRecords(doc);
    doc.lhRatioTests.push_back(std::move(test));
    return added;
}

// ---------------------------------------------------------------------------------------
// Clear Iterations

namespace {

template <class T, size_t N>
void Zero(T (&a)[N]) {
    for (auto& x : a) {
        // Recursion resets nested arrays element by element, so two-dimensional accumulators are
        // fully value-initialised.
        if constexpr (std::is_array_v<T>)
            Zero(x);
        else
            x = T{};
    }
}

// Every accumulator, counter and the done flag of a simulated test; its settings (names,
// models, df, relative error) stay.
void ResetSimulatedTest(CSimulLHRatio& t) {
    t.effDf = t.nAll = t.nDf = t.nRuns = 0;
    t.lrObserved = t.lrSimulated = 0.0;
    Zero(t.runsByDf), Zero(t.doneByDf), Zero(t.exceed05), Zero(t.exceed01);
    t.done = 0;
    Zero(t.runMean), Zero(t.runMeanSq), Zero(t.avgMean), Zero(t.avgVar), Zero(t.avgMeanSq);
    Zero(t.avgNAll), Zero(t.avgNDf), Zero(t.avgNAllSq), Zero(t.avgNDfSq);
    Zero(t.nullEffect), Zero(t.nullCorrel);
    t.nullResidSD = t.nullAlleleFreq = 0.0;
}

}  // namespace

void ClearIterations(CSimulDoc& doc) {
    {
        // Everything is cleared under one lock, so a reader holding the lock never sees a
        // half-cleared state.
        auto lock = LockRecords(doc);
        // A marker set's filter, per-trait iterations and LD tables go too.
        if (auto* markerSet = dynamic_cast<CMarkerSetDoc*>(&doc)) markerSet->ClearMarkerSetIterations();
        doc.seance.ClearIterations();
        doc.statisticsOnly = 0;
        for (const auto& s : doc.statValues) {
            s->count = 0;
            s->nSeen = 0;
            s->sum1 = s->sum2 = s->sumSq1 = s->sumSq2 = s->sumProd = 0.0;
            // Only value-distribution statistics have a distribution to empty.
            if (auto* d = dynamic_cast<CValueDistrib*>(s.get())) d->distribution.clear();
        }
        for (const auto& t : doc.lhRatioTests) {
            auto* s = dynamic_cast<CSimulLHRatio*>(t.get());
            if (s == nullptr) continue;
            ResetSimulatedTest(*s);
        }
    }
    // The modified flag and display mode are set after the lock is released.
    doc.SetModifiedFlag(true);
    doc.requestedDisplayMode = 0;
}

// ---------------------------------------------------------------------------------------
// Delete

bool DeleteSimObject(CSimulDoc& doc, const CObject* object) {
    // A null object counts as success, since there is nothing to delete.
    if (object == nullptr) return true;
    // What a run uses must not be freed under it.
    if (SimDocumentBusy(doc)) {
        MessageBox(kMsgRunInProgress, std::string(), MB_OK);
        return false;
    }
    auto lock = LockRecords(doc);
    // A model of the analysis list, or (a marker set) one of the set's per-trait models.
    auto* markerSet = dynamic_cast<CMarkerSetDoc*>(&doc);
    // Up to two lists are searched; the null entry stands for a document that is not a marker set
    // and is skipped.
    for (auto* list : {&doc.computeModels, markerSet != nullptr ? &markerSet->traitModelList : nullptr}) {
        if (list == nullptr) continue;
        const auto it = std::find_if(list->begin(), list->end(), [object](const auto& m) { return m.get() == object; });
        if (it == list->end()) continue;
        // A model cannot go while iterations exist, or while any test names it as its free or
        // limited model.
        if (!doc.seance.iterations.empty()) {
            MessageBox(kMsgIterationsNotZero, kProgramCaption, MB_OK);
            return false;
        }
        const int32_t id = (*it)->modelId;
        for (const auto& t : doc.lhRatioTests)
            if (t->freeModelId == id || t->limitedModelId == id) {
                MessageBox(std::string(kMsgModelInTest) + t->name + " !", kProgramCaption, MB_OK);
                return false;
            }
        list->erase(it);
        // The active model is cleared whichever model was deleted.
        doc.activeModel = nullptr;
        return true;
    }
    for (auto it = doc.lhRatioTests.begin(); it != doc.lhRatioTests.end(); ++it) {
        if (it->get() != object) continue;
        // Deleting the simulated test clears the document's pointer and flag, so neither refers to
        // the freed test.
        if (dynamic_cast<const CSimulLHRatio*>(it->get()) != nullptr) {
            doc.simulatedTestLoaded = 0;
            doc.simulatedTest = nullptr;
        }
        // The loop returns right after erase, so the invalidated iterator is never advanced.
        doc.lhRatioTests.erase(it);
        return true;
    }
    for (auto it = doc.statValues.begin(); it != doc.statValues.end(); ++it) {
        if (it->get() != object) continue;
        // A marker set's filter is removed before its statistic goes.
        if (auto* markerSet = dynamic_cast<CMarkerSetDoc*>(&doc)) markerSet->StatValueDeleting(it->get());
        doc.statValues.erase(it);
        return true;
    }
    // Nothing of the document's: nothing was removed.
    return false;
}

}  // namespace orv
