// Serial/Markers/Genotyping errors without a screen: the process-wide switch, number of
// markers and cumulative thresholds that the sample window's trait-model simulation reads
// (its marker passes and their disturbance, simul/traitmodel.h), and the rules of the
// "Simulate Genotyping Errors" dialog that sets them.
#pragma once
#include <cstdint>

#include "simul/traitmodel.h"

namespace orv {

inline constexpr const char* kMsgErrorMarkersUndefined = "Number of Markers for simulation was not defined!";
inline constexpr const char* kMsgIncompatibleFractions = "Incompatible fraction matrix!";
inline constexpr int32_t kMaxErrorMarkers = 100;
// Shown where the switch acts (the trait-model dialog, the run panel) while it is on.
inline constexpr const char* kGenotypingErrorsOnNote = "Genotyping errors are on";

// The settings in force for the whole program: all zero at start. Only the user-interface
// thread reads or writes them (the command and the trait-model command it feeds).
GenotypingErrorSettings& GenotypingErrors();

// The dialog's members: the number of markers and the six off-diagonal fractions in the
// order of its edits (1/1 read as 1/2, 1/1 as 2/2, 1/2 as 1/1, 1/2 as 2/2, 2/2 as 1/1,
// 2/2 as 1/2).
struct GenotypingErrorFractions {
    int32_t markers = 0;
    float fraction[6] = {};
};

// What OK finds wrong with values already inside their ranges.
enum class ErrorFractionsCheck { kOk, kNoMarkers, kIncompatible };
// No markers first; then a row of the matrix whose two fractions add up to more than 1.
ErrorFractionsCheck CheckErrorFractions(const GenotypingErrorFractions& f);

// Switched on with the dialog's values: the number of markers and the cumulative thresholds
// (a row's first fraction, then the sum of its two).
void SwitchOnGenotypingErrors(const GenotypingErrorFractions& f, GenotypingErrorSettings& s);

}  // namespace orv
