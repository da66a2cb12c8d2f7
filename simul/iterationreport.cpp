/*
 * Builds the tab-separated text report of a simulation document's iterations. BuildIterationReport
 * locks the records and then appends, in order, a block for each transmission-test model, each
 * likelihood-ratio test and each statistic value. When the document keeps statistics only, counts
 * come from its stored counters; otherwise they are counted from the stored iterations at the
 * given P-value level. In that case statistic values other than familial correlations and joint
 * distributions are recomputed before printing. ValueDistribCriticalValues interpolates the tail
 * values printed for distributions of more than nine points.
 */
#include "simul/iterationreport.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "serial/analysismodels.h"
#include "serial/jointdistrib.h"
#include "serial/lhratio.h"
#include "serial/models.h"
#include "serial/records.h"
#include "serial/statvalue.h"
#include "simul/simcommands.h"
#include "simul/simuldoc.h"

namespace orv {

namespace {

// printf into a string; the numbers are printed in the "C" locale the program keeps.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // A first vsnprintf with no buffer measures the length; args is copied because a va_list can
    // be walked only once.
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    // One byte extra for the terminating null that vsnprintf writes, trimmed off afterwards; an
    // empty or failed format gives an empty string.
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<size_t>(n));
    }
    va_end(args);
    return out;
}

std::string FN(double v) { return FormatNumber(v); }
// Keeps the first seven characters of the formatted number, cut off rather than rounded.
std::string FN7(double v) { return FormatNumber(v).substr(0, 7); }

// count x 100 / n, or 0 without iterations.
double Percent(int32_t count, int32_t n) { return n > 0 ? count * 100.0 / n : 0.0; }

// Texts for test kinds 0 to 2; any other kind prints nothing.
const char* LHRatioKindText(int32_t kind) {
    switch (kind) {
        case 0: return "Segregation";
        case 1: return "Linkage";
        case 2: return "Marker Segregation";
        default: return "";
    }
}

double ResultValue(const CResult* r, int32_t i) {
    // With no result, a negative index, or an index past nValues or past the stored vector, the
    // value is the missing double.
    if (r == nullptr || i < 0 || i >= r->nValues || static_cast<size_t>(i) >= r->values.size()) return kMissingDouble;
    return r->values[static_cast<size_t>(i)];
}

int32_t Counter(const CObligStat* c, int32_t i) {
    // The same bounds apply to counters, which give 0 instead.
    if (c == nullptr || i < 0 || i >= c->nCounts || static_cast<size_t>(i) >= c->counts.size()) return 0;
    return c->counts[static_cast<size_t>(i)];
}

// A transmission-test model whose source is -1: the three tests at 15 gap values.
void TdtGapReport(const CSimulDoc& doc, const CComputeModel& m, bool statisticsOnly, float level, int32_t& n,
                  std::string& out) {
    // counts[t][j] holds test t (T, 2*2, F) at gap column j.
    int32_t counts[3][15] = {};
    if (statisticsOnly) {
        const CObligStat* c = doc.seance.FindObligStat(m.modelId);
        // Counters are stored three per gap, at index 3j + t.
        for (int j = 0; j < 15; ++j)
            for (int t = 0; t < 3; ++t) counts[t][j] = Counter(c, 3 * j + t);
    } else {
        // n becomes the number of stored iterations; since it is passed by reference, this also
        // holds for every later block of the report.
        n = static_cast<int32_t>(doc.seance.iterations.size());
        for (const auto& it : doc.seance.iterations) {
            const CResult* r = it->FindResult(m.modelId);
            // Iterations without this model's result add nothing, yet they still count in n.
            if (r == nullptr) continue;
            // Results hold four values per gap, and the tests are read at 4j + t, so the F-test at
            // gap 2 is value 10.
            for (int j = 0; j < 15; ++j)
                for (int t = 0; t < 3; ++t)
                    if (PValueCounted(ResultValue(r, 4 * j + t), level)) ++counts[t][j];
        }
    }
    out += Format("Model\t %s\r\nP-value\t %.3f\r\n", m.GetName().c_str(), static_cast<double>(level));
    out += "\tGap Val\t50%\t47%\t44%\t41%\t38%\t35%\t32%\t29%\t26%\t23%\t20%\t17%\t14%\t11%\t8%\r\n";
    // Each test after the first begins with a line break, which closes the previous Percent row.
    const char* titles[3] = {"T-test", "\r\n2*2-test", "\r\nF-test"};
    for (int t = 0; t < 3; ++t) {
        out += titles[t];
        out += "\tNumber";
        for (int j = 0; j < 15; ++j) out += Format("\t%i", counts[t][j]);
        out += "\r\n\tPercent";
        // 12 of 200 iterations prints 6.00.
        for (int j = 0; j < 15; ++j) out += Format("\t%.2f", Percent(counts[t][j], n));
    }
    out += "\r\n";
}

// Any other transmission-test model: the three tests once, at the values whose parameter
// is 12 (T-test), 13 (2*2-test) and 19 (F-test).
void TdtReport(const CSimulDoc& doc, const CComputeModel& m, bool statisticsOnly, float level, int32_t& n,
               std::string& out) {
    int32_t counts[3] = {};
    if (statisticsOnly) {
        const CObligStat* c = doc.seance.FindObligStat(m.modelId);
        for (int t = 0; t < 3; ++t) counts[t] = Counter(c, t);
    } else {
        // The P-values sit where the model's parameter map lists parameters 12, 13 and 19; the
        // first match is used, and a parameter missing from the map leaves its test at zero.
        const int32_t parameter[3] = {12, 13, 19};
        int32_t position[3] = {-1, -1, -1};
        for (int t = 0; t < 3; ++t)
            for (int32_t i = 0; i < m.nMap && i < CComputeModel::kMaxValues; ++i)
                if (m.paramMap[i] == parameter[t]) {
                    position[t] = i;
                    break;
                }
        // As in the gap report, n is replaced here for the rest of the report.
        n = static_cast<int32_t>(doc.seance.iterations.size());
        for (const auto& it : doc.seance.iterations) {
            const CResult* r = it->FindResult(m.modelId);
            if (r == nullptr) continue;
            for (int t = 0; t < 3; ++t)
                if (position[t] >= 0 && PValueCounted(ResultValue(r, position[t]), level)) ++counts[t];
        }
    }
    // Each test line gives the percentage first and then the count.
    out += Format("Model\t %s\r\nP-value\t %.3f\r\nT-test\t %.2f\t %i\r\n2*2-test\t %.2f\t %i\r\nF-test\t %.2f\t %i\r\n",
                  m.GetName().c_str(), static_cast<double>(level), Percent(counts[0], n), counts[0],
                  Percent(counts[1], n), counts[1], Percent(counts[2], n), counts[2]);
}

// A simulated test: the state of its internal simulation.
void SimulatedTestReport(const CSimulLHRatio& t, std::string& out) {
    out += Format("LH Ratio\t %s %s\r\nP-value\r\nInternal Simulation\r\n", t.name.c_str(), LHRatioKindText(t.kind));
    // Variances are the mean of squares minus the squared mean, so runMean 2 with runMeanSq 5
    // prints 1.
    out += Format("DF\t%i\tIterNumb\t%i\tTrueDF\t%i\r\nMean\tVar\r\n%s\t%s\r\n%s\t%s\r\n", t.df, t.nAll, t.nDf,
                  FN(t.runMean[0]).c_str(), FN(t.runMeanSq[0] - t.runMean[0] * t.runMean[0]).c_str(),
                  FN(t.runMean[1]).c_str(), FN(t.runMeanSq[1] - t.runMean[1] * t.runMean[1]).c_str());
    // The requested relative error, next to the value RelativeError() returns now.
    out += Format("Error Level\t%s\t%s\r\n", FN(t.relError).c_str(), FN(t.RelativeError()).c_str());
    if (t.nFailed > 0) out += Format("Failed fits\t%i\r\n", t.nFailed);
    if (t.nBelow > 0) out += Format("Free below limited\t%i\r\n", t.nBelow);
    out += "DF\tNumber\tISimul\tIterN\tRItN\tINVar\tMean\tVar\tMeanV\tLevel\tReject\tFract\r\n";
    // A rejection fraction is count over runs, or 0 when either is zero.
    auto fraction = [](int32_t count, int32_t runs) { return FN(count != 0 && runs != 0 ? static_cast<double>(count) / runs : 0.0); };
    // Prints the 0.05 and 0.01 rows; the second starts with nine empty cells so that it lines up
    // under the first.
    auto levels = [&out, &fraction](int32_t c05, int32_t c01, int32_t runs) {
        out += Format("%s\t%i\t%s\r\n", "0.05", c05, fraction(c05, runs).c_str());
        out += " \t \t \t \t \t \t \t \t \t";
        out += Format("%s\t%i\t%s\r\n", "0.01", c01, fraction(c01, runs).c_str());
    };
    // One block for each of degrees of freedom 1 to 3, with two rows each (i 0 and 1); the second
    // row is padded with six empty cells.
    for (int d = 0; d < 3; ++d) {
        out += Format("%i\t%i\t%i\t%s\t%s\t%s\t", d + 1, t.runsByDf[d], t.doneByDf[d], FN(t.avgNAll[d]).c_str(),
                      FN(t.avgNDf[d]).c_str(), FN(t.avgNAllSq[d] - t.avgNAll[d] * t.avgNAll[d]).c_str());
        for (int i = 0; i < 2; ++i) {
            if (i == 1) out += " \t \t \t \t \t \t";
            out += Format("%s\t%s\t%s\t", FN(t.avgMean[d][i]).c_str(),
                          FN(t.avgMeanSq[d][i] - t.avgMean[d][i] * t.avgMean[d][i]).c_str(), FN(t.avgVar[d][i]).c_str());
            levels(t.exceed05[d][i], t.exceed01[d][i], t.runsByDf[d]);
        }
    }
    // The All row sums runs, completed runs and exceed counts over the three degrees of freedom,
    // and its fractions use the summed runs.
    int32_t runs = 0, done = 0;
    for (int d = 0; d < 3; ++d) {
        runs += t.runsByDf[d];
        done += t.doneByDf[d];
    }
    out += Format("All\t%i\t%i\t \t \t \t", runs, done);
    for (int i = 0; i < 2; ++i) {
        if (i == 1) out += " \t \t \t \t \t \t";
        // Three more empty cells stand where the per-df rows print Mean, Var and MeanV.
        out += " \t \t \t";
        int32_t c05 = 0, c01 = 0;
        for (int d = 0; d < 3; ++d) {
            c05 += t.exceed05[d][i];
            c01 += t.exceed01[d][i];
        }
        levels(c05, c01, runs);
    }
}

// A plain test: how many iterations it found significant. The statistic is the test's own,
// missing when either run failed, so a failed run (log-likelihood 99999999) never counts.
// The iterations whose free model ended below the limited one (scored P = 1) and those
// without a statistic are counted too, each line shown when there are any.
void LHRatioReport(const CSimulDoc& doc, const CLHRatio& t, bool statisticsOnly, float level, int32_t n,
                   std::string& out) {
    int32_t significant = 0, below = 0, failed = 0;
    if (statisticsOnly) {
        const CObligStat* c = doc.seance.FindObligStat(t.id);
        significant = Counter(c, kLHRatioSignificant);
        below = Counter(c, kLHRatioBelow);
        failed = Counter(c, kLHRatioFailed);
    } else {
        // n here is the value left by any transmission-test block before it.
        for (const auto& it : doc.seance.iterations) {
            // P is compared with the level inclusively, and a missing P never counts.
            const double lr = t.Statistic(*it);
            const double p = t.PValue(lr);
            if (!IsMissing(p) && p <= static_cast<double>(level)) ++significant;
            // A missing statistic counts as failed, and only otherwise can it count as below, so
            // the two tallies never overlap.
            if (IsMissing(lr)) ++failed;
            else if (FreeBelowLimited(lr)) ++below;
        }
    }
    out += Format("LH Ratio\t %s %s\r\nP-value\t %.3f\r\n", t.name.c_str(), LHRatioKindText(t.kind),
                  static_cast<double>(level));
    // The significant share is a fraction of n rather than a percentage: 30 of 200 prints 0.15.
    out += Format("Significant\t %.2f\t %i \r\n", n > 0 ? static_cast<double>(significant) / n : 0.0, significant);
    if (below > 0) out += Format("Free below limited\t %i\r\n", below);
    if (failed > 0) out += Format("Failed fits\t %i\r\n", failed);
}

// The statistic recomputed from the stored iterations.
void Recompute(CSimulDoc& doc, CStatValue& s) {
    // Every accumulator is cleared and a value distribution drops its points before the rebuild,
    // so a second report does not count the rows twice.
    s.count = 0;
    s.nSeen = 0;
    s.sum1 = s.sum2 = s.sumSq1 = s.sumSq2 = s.sumProd = 0.0;
    if (auto* d = dynamic_cast<CValueDistrib*>(&s)) d->distribution.clear();
    // Compiled against the document before any row is evaluated.
    s.Compile(&doc);
    const auto rows = static_cast<int32_t>(doc.seance.iterations.size());
    // A negative mode accumulates nothing, but nSeen is still set to the row count.
    if (s.mode >= 0) {
        for (int32_t row = 0; row < rows; ++row)
            if (s.mode % 2 != 0 || s.EvalFilter(row) != 0) s.Accumulate(row);
    }
    s.nSeen = rows;
}

void StatValueReport(const CStatValue& s, std::string& out) {
    // A negative mode prints no summary, only the distribution below if there is one.
    if (s.mode >= 0) {
        out += Format("\r\n%s\r\n%s\t%s\t %s\r\n", s.name.c_str(), s.GetFilterTitle().c_str(), s.GetValueTitle(0).c_str(),
                      s.GetValueTitle(1).c_str());
        // Even, filtered modes add the Count and Fraction headings.
        if (s.mode % 2 == 0) out += "Count\tFraction\t";
        const std::string count = FN7(s.count);
        // Without iterations the fraction is 0, not a missing value.
        const std::string fraction = FN7(s.nSeen > 0 ? s.GetProportion() : 0.0);
        // kFilterOnly prints count and fraction; the one-value modes print mean and variance, the
        // filtered one preceded by count and fraction; every other mode prints two means, two
        // variances and the correlation.
        switch (s.mode) {
            case CStatValue::kFilterOnly:
                out += Format("\r\n%s\t%s\r\n", count.c_str(), fraction.c_str());
                break;
            case CStatValue::kOneValue:
            case CStatValue::kFilterOneValue:
                out += "Mean\tVariance\r\n";
                if (s.mode == CStatValue::kFilterOneValue) out += Format("%s\t%s\t", count.c_str(), fraction.c_str());
                out += Format("%s\t%s\r\n", FN7(s.GetMean(0)).c_str(), FN7(s.GetVariance(0)).c_str());
                break;
            default:
                out += "Mean V1\tMean V2\tVarian1\tVarian2\tCorrel.\r\n";
                // %10s right-aligns count and fraction in ten characters, in this row only.
                if (s.mode == CStatValue::kFilterTwoValues) out += Format("%10s\t%10s\t", count.c_str(), fraction.c_str());
                out += Format("%s\t%s\t%s\t%s\t%s\r\n", FN7(s.GetMean(0)).c_str(), FN7(s.GetMean(1)).c_str(),
                              FN7(s.GetVariance(0)).c_str(), FN7(s.GetVariance(1)).c_str(),
                              FN7(s.GetCorrelation()).c_str());
                break;
        }
    }
    const auto* d = dynamic_cast<const CValueDistrib*>(&s);
    if (d == nullptr) return;
    const size_t n = d->distribution.size();
    out += Format("Distribution size %i\r\n", static_cast<int>(n));
    // Up to nine points are printed as their values; more points are summarised by interpolated
    // critical values at the report's tail probabilities.
    if (n <= 9) {
        for (const auto& p : d->distribution) out += FN(static_cast<double>(p.value)) + "\t";
    } else {
        out += "Percent\t";
        for (double p : kReportTailProbabilities) out += FN(p) + "\t";
        out += "\r\nCritV\t";
        for (double v : ValueDistribCriticalValues(*d)) out += FN7(v) + "\t";
    }
    out += "\r\n";
}

}  // namespace

// Negative P-values never count, while one equal to the level does.
bool PValueCounted(double p, float level) { return p >= 0.0 && p <= static_cast<double>(level); }

// Reads the points from the last, which holds the largest value, down to the first, turning
// weights into tail shares and interpolating linearly between neighbouring values.
std::array<double, 9> ValueDistribCriticalValues(const CValueDistrib& distrib) {
    std::array<double, 9> crit{};
    const auto& pts = distrib.distribution;
    const size_t n = pts.size();
    // Fewer than two points, or a total weight that is not positive, give all zeros.
    if (n < 2) return crit;
    auto v = [&pts](size_t k) { return static_cast<double>(pts[k].value); };
    auto c = [&pts](size_t k) { return static_cast<double>(pts[k].weight); };
    double total = 0.0;
    for (const auto& p : pts) total += p.weight;
    if (!(total > 0.0)) return crit;
    // u is half a unit of weight as a share of the total, so a total weight of 100 gives u =
    // 0.005.
    const double u = 0.5 / total;
    const auto& tail = kReportTailProbabilities;
    size_t i = 0;
    // The largest value stands at tail share u.
    double slope = (v(n - 1) - v(n - 2)) / ((c(n - 2) + 1.0) * u);
    // Tail probabilities below u lie beyond the largest value and are extrapolated upwards with
    // the last gap's slope, whose share is (c(n-2) + 1) u.
    for (; i < tail.size() && tail[i] < u; ++i) crit[i] = v(n - 1) + (u - tail[i]) * slope;
    double w = u;
    for (size_t k = n - 1; k >= 1 && i < tail.size(); --k) {
        // Between neighbours k-1 and k the share is half of each weight, and w is the tail share
        // reached at v(k). With values 1 to 4 of weight 1, u is 0.125, so tail 0.2 falls between 3
        // and 4 with slope 1 / 0.25 = 4, giving 4 - 0.075 * 4 = 3.7.
        const double share = (c(k) + c(k - 1)) * u;
        const double next = w + share;
        slope = (v(k) - v(k - 1)) / share;
        for (; i < tail.size() && tail[i] < next; ++i) crit[i] = v(k) - (tail[i] - w) * slope;
        w = next;
    }
    // Probabilities past the first point are extrapolated below v(0) with the last slope.
    for (; i < tail.size(); ++i) crit[i] = v(0) - (tail[i] - w) * slope;
    return crit;
}

std::string BuildIterationReport(CSimulDoc& doc, float level) {
    // The records stay locked while the report reads them, until the function returns.
    auto lock = LockRecords(doc);
    const bool statisticsOnly = doc.statisticsOnly == 1;
    // n starts as the document's iteration total and is replaced by the stored iteration count
    // once a transmission-test block counts from the iterations.
    int32_t n = doc.seance.nIterations;
    std::string out = Format("Simulation\t %s\r\nIterations Total\t %i\r\n", doc.GetTitle().c_str(), n);
    // Replicates the run simulated and dropped whole because a model failed in them.
    if (const int32_t dropped = doc.seance.DroppedReplicates(); dropped > 0)
        out += Format("Replicates dropped\t %i\r\n", dropped);

    for (const auto& m : doc.computeModels) {
        if (m->kind != kSerialTdt) continue;
        // initSource -1 selects the 15-gap layout.
        if (m->initSource == -1)
            TdtGapReport(doc, *m, statisticsOnly, level, n, out);
        else
            TdtReport(doc, *m, statisticsOnly, level, n, out);
    }

    for (const auto& t : doc.lhRatioTests) {
        // Simulated tests print the state of their internal simulation, while plain tests count
        // significance.
        if (const auto* st = dynamic_cast<const CSimulLHRatio*>(t.get()))
            SimulatedTestReport(*st, out);
        else
            LHRatioReport(doc, *t, statisticsOnly, level, n, out);
    }

    for (const auto& s : doc.statValues) {
        // Familial correlations are fed by the run from each sample, not from the stored
        // iterations; a joint distribution's count of rows is its N, which its builder sets.
        const bool fedByRun = dynamic_cast<CFamilCorrel*>(s.get()) != nullptr;
        const bool joint = dynamic_cast<CJointDistrib*>(s.get()) != nullptr;
        // With statistics only, the stored values are printed as they are.
        if (!fedByRun && !joint && !statisticsOnly) Recompute(doc, *s);
        StatValueReport(*s, out);
    }
    return out;
}

}  // namespace orv
