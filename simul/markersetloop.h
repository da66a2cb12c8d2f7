// Serial/Run of a marker set: instead of simulating a sample per iteration, the set turns its
// own sample into the next (marker, trait) case and runs its analysis models on it. Iteration
// i of the main serial analysis analyses marker i / T with trait i mod T (T the set's traits);
// when the set has per-trait models, one iteration per trait runs first into traitSeance.
// The counts of the two serial analyses say where a run resumes, so a stopped run goes on
// with the next case.
//
// The run follows the serial run's protocol (simul/serialrun.h): the token is taken before
// the worker starts; what the windows see of the document (its traits, their code lists and
// columns, the iteration lists) changes on the user-interface thread while the worker waits,
// the records under LockRecords(doc); messages, counters and repaints go through the host.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "simul/serialrun.h"

namespace orv {

class CMarkerSetDoc;

class CMarkerSetRun : public CSerialRun {
public:
    CMarkerSetRun(CMarkerSetDoc& set, RunHost& host);
    ~CMarkerSetRun() override;

    // ---- Serial/Run (user-interface thread)
    // What the run panel shows before a marker-set run: the iterations still to run (every
    // marker with every trait, one more round of the traits with per-trait models, less
    // those done) and those done.
    static int32_t RemainingIterations(const CMarkerSetDoc& set);
    static int32_t IterationsDone(const CMarkerSetDoc& set);
    // Serial/Run: refused while a run holds the token (kBusy), without a path, with nothing
    // left to run, while a model window maximises, or when the source sample cannot be found
    // again (RelinkSample); otherwise the source's serial-run mark is set and the worker
    // started for the remaining iterations.
    StartResult StartMarkerSet();

    // ---- The run's steps
    int32_t Execute() override;
    void OnSimulationDone(int reason) override;
    void PrepareSample(int kind) override;
    void StoreResult(const CComputeModel& model, bool failed) override;
    int SaveWithBackup() override;
    int32_t RunMarkerCovariateModel(CComputeModel& model) override;
    std::vector<int32_t> MarkerSetTwinCodes() override;
    int32_t IterationsTotal() const override { return IterationsDone(set); }

    // Whether the next iteration belongs to the per-trait stage.
    bool InPerTraitStage() const;
    // Loads marker m of the list into "Marker1" (with a "Marker2", marker m + 1 into it, the
    // two traits exchanging names and keys when marker m was the previous "Marker2"), counts
    // its minor alleles and rebuilds "Haplotype". User-interface thread.
    void LoadMarker(int32_t m);
    // Copies the set's trait t from the source into "Trait". User-interface thread.
    void CopyTrait(int32_t t);
    // The minor allele of "Marker1" and every individual's number of copies of it into the
    // set's minorAlleleCounts (twins sharing their counts when a zygosity trait is set).
    void CountMinorAlleles();
    // Fixes at 0 the variance rows the sample cannot inform (54 spouses, 55 household, 58
    // twins) in the staged rows, and builds the twin codes for a model with twins.
    void FixUninformativeVariances(const ModelSettings& settings);
    // Twin codes of the measured sibs of the loaded trait; the number of twin pairs.
    int32_t BuildTwinCodes();

    CMarkerSetDoc& set;
    // The marker "Marker1" holds in this run (-1 none yet).
    int32_t loadedMarker = -1;
    // The minor allele's name of the marker being analysed (markerValue is its frequency).
    std::string minorAllele;
    int32_t allSiblingsTwins = 0;
    int32_t coupleCount = 0;
    // The pause before the models of an iteration (milliseconds, through the host).
    static constexpr int kModelPauseMs = 100;

protected:
    bool MarkerSetRun() const override { return true; }
    // A start source that is not among the set's models may be one of its per-trait models:
    // its result for this iteration's trait is in the per-trait iteration of that trait (the
    // iteration being filled while the per-trait stage runs).
    const CResult* SourceResult(int32_t sourceId, const CIteration* iteration, const CComputeModel*& model) override;

private:
    // The marker-set meaning of a finished or stopped run of the base's end.
    int32_t EndRun(int reason);
    // The autosave of every 600 seconds.
    void Autosave();
};

}  // namespace orv
