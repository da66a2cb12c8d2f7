#include "optim/records.h"

namespace orv {

const std::array<int32_t, kSegregationRows> kSlotTable = {
    0,                                   // 0 frequency of A1
    0, 1,                                // 1-2 arbitrary genotype frequencies
    2, 3, 4,                             // 3-5 means
    2, 3, 4,                             // 6-8 means of males
    5, 6, 7,                             // 9-11 means of females
    8, 9, 10,                            // 12-14 variances
    11,                                  // 15 assortative mating
    12, 13, 14,                          // 16-18 residual correlations
    15, 16, 17,                          // 19-21 linear coefficients
    15, 16, 17,                          // 22-24 ... of males
    18, 19, 20,                          // 25-27 ... of females
    21, 22, 23,                          // 28-30 break points
    21, 22, 23,                          // 31-33 ... of males
    24, 25, 26,                          // 34-36 ... of females
    27, 28, 29,                          // 37-39 transmission probabilities
    21, 22, 23,                          // 40-42 second power coefficients
    21, 22, 23,                          // 43-45 ... of males
    24, 25, 26,                          // 46-48 ... of females
    0,                                   // 49 self correlation
};

namespace {
ParamLabel Tag(const char* text) {
    ParamLabel l;
    l.text = text;
    return l;
}
}  // namespace

const ParamLabel& EmptyLabel() {
    static const ParamLabel l = [] {
        ParamLabel e;
        e.pressed = 1;
        return e;
    }();
    return l;
}
const ParamLabel& ConLabel() {
    static const ParamLabel l = Tag("Con");
    return l;
}
const ParamLabel& AddLabel() {
    static const ParamLabel l = Tag("Add");
    return l;
}
const ParamLabel& FixLabel() {
    static const ParamLabel l = Tag("Fix");
    return l;
}

ParamLabel EqualsLabel(const ParamLabel& symbol) {
    ParamLabel l = symbol;
    l.text = "=" + symbol.text;
    l.pressed = 0;
    return l;
}

}  // namespace orv
