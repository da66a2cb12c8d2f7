/*
 * Holds the program's single set of genotyping-error settings, along with the dialog's check and
 * conversion: CheckErrorFractions vets the fractions first, then SwitchOnGenotypingErrors turns
 * each matrix row into cumulative thresholds and sets the switch.
 */
#include "simul/genotypingerrors.h"

namespace orv {

GenotypingErrorSettings& GenotypingErrors() {
    static GenotypingErrorSettings settings;
    return settings;
}

ErrorFractionsCheck CheckErrorFractions(const GenotypingErrorFractions& f) {
    if (f.markers == 0) return ErrorFractionsCheck::kNoMarkers;
    // Sums in double: two floats that add up to exactly 1 (0.5 + 0.5, 0.3 + 0.7) stay at 1.
    for (int row = 0; row < 3; ++row)
        if (static_cast<double>(f.fraction[2 * row]) + static_cast<double>(f.fraction[2 * row + 1]) > 1.0 + 1e-7)
            return ErrorFractionsCheck::kIncompatible;
    return ErrorFractionsCheck::kOk;
}

void SwitchOnGenotypingErrors(const GenotypingErrorFractions& f, GenotypingErrorSettings& s) {
    s.markers = f.markers;
    for (int row = 0; row < 3; ++row) {
        s.thresholds[2 * row] = f.fraction[2 * row];
        // Fractions 0.1 and 0.2 in a row give thresholds 0.1 and 0.3, summed in float.
        s.thresholds[2 * row + 1] = f.fraction[2 * row] + f.fraction[2 * row + 1];
    }
    s.on = 1;
}

}  // namespace orv
