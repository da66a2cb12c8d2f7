#include "framework/core/typednumber.h"

#include "framework/core/dataexchange.h"

namespace orv {

namespace {
const char* SkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}
const char* SkipDigits(const char* p) {
    while (*p >= '0' && *p <= '9') ++p;
    return p;
}
}  // namespace

TypedNumber ReadTypedDouble(const std::string& text, double& value) {
    if (ParseDdxDouble(text, value)) return TypedNumber::Complete;
    // The shape of a number with any of its parts still missing: blanks, a sign, digits, a
    // point and digits, an exponent letter with its sign and digits, blanks.
    const char* p = SkipBlanks(text.c_str());
    if (*p == '+' || *p == '-') ++p;
    p = SkipDigits(p);
    if (*p == '.') p = SkipDigits(p + 1);
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        p = SkipDigits(p);
    }
    return *SkipBlanks(p) == '\0' ? TypedNumber::Partial : TypedNumber::Invalid;
}

}  // namespace orv
