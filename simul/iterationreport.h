// View/Statistics of a Simulation document without a screen: the tab-separated report of
// its serial analysis. How often each transmission-test model's tests and each likelihood-
// ratio test were significant at the chosen level (or the state of a simulated test's own
// critical-value runs), and every user statistic with its counts, means, variances,
// correlation and, for a value distribution, its critical values.
//
// Building the report recomputes the statistics from the stored iterations (not in a
// statistics-only analysis, whose iterations are not kept): the recomputed sums stay in
// the document. The caller makes sure no run works on the document meanwhile (the command
// is disabled then); the records are read under the document's records lock.
#pragma once
#include <array>
#include <string>

namespace orv {

class CSimulDoc;
class CValueDistrib;

// The tail probabilities whose critical values a value distribution of 10 points or more
// reports, in the order printed.
inline constexpr std::array<double, 9> kReportTailProbabilities = {0.01, 0.025, 0.05, 0.25, 0.5,
                                                                   0.75, 0.95, 0.975, 0.99};

// The critical value of each tail probability, by linear interpolation between the points
// of the distribution (ascending values with their weights) walked down from the largest.
// Needs at least two points; fewer give an empty result.
std::array<double, 9> ValueDistribCriticalValues(const CValueDistrib& distrib);

// Whether a P-value counts as significant at the level: 0 <= p <= level (a failed run's
// 99999999 never does). The level is the dialog's float.
bool PValueCounted(double p, float level);

// The report text at the level (statistics-only analyses use their own level: the caller
// passes it). Rewrites the statistics' sums (see above).
std::string BuildIterationReport(CSimulDoc& doc, float level);

}  // namespace orv
