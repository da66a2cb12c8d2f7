#include "framework/core/dataexchange.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "framework/core/msgbox.h"
#include "framework/core/text.h"

namespace orv {

void CDataExchange::Fail(int id, const std::string& message) {
    if (m_bFailed) return;
    m_bFailed = true;
    m_nFailedId = id;
    MessageBox(message, std::string(), MB_OK | MB_ICONEXCLAMATION);
    if (m_pDlg != nullptr && id != 0) m_pDlg->FocusControl(id);
}

// True when the pass goes on; remembers the control for the range checks after it.
bool DdxActive(CDataExchange* pDX, int id) {
    if (pDX == nullptr || pDX->m_bFailed || pDX->m_pDlg == nullptr) return false;
    pDX->m_nLastId = id;
    return pDX->m_pDlg->HasControl(id);
}

namespace {

const char* SkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// Sign, digits, optional fraction and exponent: a plain decimal number, nothing else
// (no hexadecimal, no infinity or NaN words).
// Returns the end of the number, or nullptr when there is none.
const char* ScanDecimal(const char* p, bool allowFraction) {
    const char* s = p;
    if (*s == '+' || *s == '-') ++s;
    const char* digits = s;
    while (*s >= '0' && *s <= '9') ++s;
    bool any = s != digits;
    if (allowFraction && *s == '.') {
        ++s;
        const char* frac = s;
        while (*s >= '0' && *s <= '9') ++s;
        any = any || s != frac;
    }
    if (!any) return nullptr;
    if (allowFraction && (*s == 'e' || *s == 'E')) {
        const char* e = s + 1;
        if (*e == '+' || *e == '-') ++e;
        const char* ed = e;
        while (*e >= '0' && *e <= '9') ++e;
        if (e != ed) s = e;
    }
    return s;
}

// The number a control's text holds alone between blanks, without a leading '+', and the
// first character after the leading blanks; false when the text is not one number.
bool IsolateNumber(const std::string& text, bool allowFraction, std::string& num, char& first) {
    const char* p = SkipBlanks(text.c_str());
    first = *p;
    const char* end = ScanDecimal(p, allowFraction);
    if (end == nullptr) return false;
    if (*SkipBlanks(end) != '\0') return false;
    num.assign(p, end);
    if (!num.empty() && num[0] == '+') num.erase(0, 1);
    return true;
}

}  // namespace

bool ParseDdxInt(const std::string& text, int32_t& value) {
    std::string num;
    char first = 0;
    if (!IsolateNumber(text, false, num, first)) return false;
    long long v = 0;
    auto [ptr, ec] = std::from_chars(num.data(), num.data() + num.size(), v);
    // Out of the 32-bit range is refused rather than clamped, which would store a value the
    // user did not type.
    if (ec != std::errc() || ptr != num.data() + num.size()) return false;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    if (v == 0 && first != '0') return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool ParseDdxDouble(const std::string& text, double& value) {
    std::string num;
    char first = 0;
    if (!IsolateNumber(text, true, num, first)) return false;
    double d = 0;
    auto [ptr, ec] = std::from_chars(num.data(), num.data() + num.size(), d);
    // An overflowing number is refused rather than kept as infinity.
    if (ec != std::errc() || ptr != num.data() + num.size() || !std::isfinite(d)) return false;
    if (d == 0.0 && first != '0') return false;
    value = d;
    return true;
}

bool ParseDdxFloat(const std::string& text, float& value) {
    double d = 0;
    if (!ParseDdxDouble(text, d)) return false;
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    value = static_cast<float>(d);
    return true;
}

std::string FormatG(double value, int digits) { return FormatWideExponent("%.*g", digits, value); }

std::string FormatDdxFloat(float value) { return FormatG(static_cast<double>(value), 6); }
std::string FormatDdxDouble(double value) { return FormatG(value, 15); }

namespace {

std::string FormatDdxInt(int32_t value) { return std::to_string(value); }

// Shows value in control id, or reads the control back into value; a text that is
// not a number fails the exchange with message and leaves value as it was.
template <class T>
void ExchangeNumber(CDataExchange* pDX, int id, T& value, std::string (*format)(T),
                    bool (*parse)(const std::string&, T&), const char* message) {
    if (!DdxActive(pDX, id)) return;
    if (!pDX->m_bSaveAndValidate) {
        pDX->m_pDlg->SetControlText(id, format(value));
        return;
    }
    T v = 0;
    if (!parse(pDX->m_pDlg->GetControlText(id), v))
        pDX->Fail(id, message);
    else
        value = v;
}

// Fails a validating pass whose value lies outside minVal .. maxVal with
// "Please enter <what> between <min> and <max>.".
template <class T>
void CheckRange(CDataExchange* pDX, T value, T minVal, T maxVal, const char* what, std::string (*format)(T)) {
    if (pDX == nullptr || pDX->Failed() || !pDX->m_bSaveAndValidate) return;
    if (value < minVal || value > maxVal)
        pDX->Fail(pDX->LastControl(),
                  std::string("Please enter ") + what + " between " + format(minVal) + " and " + format(maxVal) + ".");
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int id, int32_t& value) {
    ExchangeNumber(pDX, id, value, FormatDdxInt, ParseDdxInt, kDdxIntMessage);
}

void DDX_Text(CDataExchange* pDX, int id, float& value) {
    ExchangeNumber(pDX, id, value, FormatDdxFloat, ParseDdxFloat, kDdxNumberMessage);
}

void DDX_Text(CDataExchange* pDX, int id, double& value) {
    ExchangeNumber(pDX, id, value, FormatDdxDouble, ParseDdxDouble, kDdxNumberMessage);
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
    if (!DdxActive(pDX, id)) return;
    if (!pDX->m_bSaveAndValidate) {
        pDX->m_pDlg->SetControlText(id, DisplayText(value));
        return;
    }
    std::string shown = pDX->m_pDlg->GetControlText(id);
    if (shown != DisplayText(value)) value = shown;
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    if (!DdxActive(pDX, id)) return;
    if (pDX->m_bSaveAndValidate)
        value = pDX->m_pDlg->GetCheck(id);
    else
        pDX->m_pDlg->SetCheck(id, value);
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
    if (!DdxActive(pDX, id)) return;
    if (pDX->m_bSaveAndValidate)
        index = pDX->m_pDlg->GetCurSel(id);
    else
        pDX->m_pDlg->SetCurSel(id, index);
}

void DDX_LBIndex(CDataExchange* pDX, int id, int& index) { DDX_CBIndex(pDX, id, index); }

void DDV_MinMaxInt(CDataExchange* pDX, int32_t value, int32_t minVal, int32_t maxVal) {
    CheckRange(pDX, value, minVal, maxVal, "an integer", FormatDdxInt);
}

void DDV_MinMaxFloat(CDataExchange* pDX, float value, float minVal, float maxVal) {
    CheckRange(pDX, value, minVal, maxVal, "a number", FormatDdxFloat);
}

void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal) {
    CheckRange(pDX, value, minVal, maxVal, "a number", FormatDdxDouble);
}

void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int maxChars) {
    if (pDX == nullptr || pDX->Failed() || !pDX->m_bSaveAndValidate) return;
    if (static_cast<int>(value.size()) > maxChars)
        pDX->Fail(pDX->LastControl(), "Please enter no more than " + std::to_string(maxChars) + " characters.");
}

}  // namespace orv
