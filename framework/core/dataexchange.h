// Dialog data exchange: moving values between a dialog's controls and its members, with
// the class library's validation and its own messages. The controls are reached through
// IDialogControls (framework/core/dialogcontrols.h), so the rules need no
// screen. Texts in controls are UTF-8; members hold bytes as files store them.
//
// A failed exchange shows its message once, remembers the control and makes every later
// DDX/DDV call of the same pass do nothing; the dialog's UpdateData then returns false.
#pragma once
#include <cstdint>
#include <string>

#include "framework/core/dialogcontrols.h"

namespace orv {

inline constexpr const char* kDdxIntMessage = "Please enter an integer.";
inline constexpr const char* kDdxNumberMessage = "Please enter a number.";

class CDataExchange {
public:
    CDataExchange(IDialogControls* controls, bool saveAndValidate)
        : m_pDlg(controls), m_bSaveAndValidate(saveAndValidate) {}

    // Shows message (caption: the application's title) and ends the pass at control id.
    void Fail(int id, const std::string& message);
    bool Failed() const { return m_bFailed; }
    int FailedControl() const { return m_nFailedId; }
    int LastControl() const { return m_nLastId; }

    IDialogControls* m_pDlg;
    bool m_bSaveAndValidate;

private:
    friend bool DdxActive(CDataExchange*, int);
    bool m_bFailed = false;
    int m_nFailedId = 0;
    int m_nLastId = 0;
};

// The class library's parsers: leading and trailing blanks and tabs are allowed, nothing
// else around the number. An integer must fit in 32 bits; a number must be finite (and
// fit in a float for a float member). As in the library, a zero value written otherwise
// than with a leading '0' ("-0", ".0") is refused.
bool ParseDdxInt(const std::string& text, int32_t& value);
bool ParseDdxDouble(const std::string& text, double& value);
bool ParseDdxFloat(const std::string& text, float& value);

// How a number shows in its control: "%.*g" with 6 (float) or 15 (double) significant
// digits and a three-digit exponent ("1e+008"), the form users of the program know.
std::string FormatDdxFloat(float value);
std::string FormatDdxDouble(double value);
// "%.*g" with a three-digit exponent; shared with other texts that follow the runtime.
std::string FormatG(double value, int digits);

void DDX_Text(CDataExchange* pDX, int id, int32_t& value);
void DDX_Text(CDataExchange* pDX, int id, float& value);
void DDX_Text(CDataExchange* pDX, int id, double& value);
// A text member holds stored bytes; the control shows them as DisplayText does. Text read
// back is kept byte for byte when the user left it as shown, else taken as typed (UTF-8).
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
void DDX_LBIndex(CDataExchange* pDX, int id, int& index);

// Range checks (only when saving): the class library's messages
// "Please enter an integer between %1 and %2." / "Please enter a number between %1 and %2."
// and "Please enter no more than %1 characters.".
void DDV_MinMaxInt(CDataExchange* pDX, int32_t value, int32_t minVal, int32_t maxVal);
void DDV_MinMaxFloat(CDataExchange* pDX, float value, float minVal, float maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal);
void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int maxChars);

}  // namespace orv
