/*
 * Turns split command-line arguments into a CCommandLineInfo. Each argument is classed as a known
 * switch, an unknown '-' option or a plain parameter, and handed to ParseParam. Switches set the
 * shell command and flags, plain parameters fill the file, printer, driver and port names in that
 * order, and the final argument turns a plain New with a file name into Open.
 */
#include "framework/core/cmdline.h"

#include "framework/core/text.h"

namespace orv {
namespace {

const char* const kSwitches[] = {"p",          "pt",       "dde",        "Embedding",  "Automation",
                                 "Register",   "Regserver", "Unregister", "Unregserver"};

}  // namespace

bool IsCommandLineSwitch(const std::string& arg) {
    // A lone "/" or "-" is no switch, and "/path" does not match a name, so absolute paths fall
    // through as parameters.
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return false;
    std::string name = arg.substr(1);
    for (const char* s : kSwitches)
        if (EqualNoCase(name, s)) return true;
    return false;
}

void CCommandLineInfo::ParseParam(const std::string& param, bool flag, bool last) {
    if (flag)
        ParseParamFlag(param);
    else
        ParseParamNotFlag(param);
    ParseLast(last);
}

void CCommandLineInfo::ParseParamFlag(const std::string& f) {
    if (EqualNoCase(f, "pt"))
        m_nShellCommand = FilePrintTo;
    else if (EqualNoCase(f, "p"))
        m_nShellCommand = FilePrint;
    else if (EqualNoCase(f, "Unregister") || EqualNoCase(f, "Unregserver"))
        m_nShellCommand = AppUnregister;
    else if (EqualNoCase(f, "Register") || EqualNoCase(f, "Regserver"))
        m_nShellCommand = AppRegister;
    else if (EqualNoCase(f, "dde"))
        m_nShellCommand = FileDDE;
    else if (EqualNoCase(f, "Embedding")) {
        m_bRunEmbedded = true;
        m_bShowSplash = false;
    } else if (EqualNoCase(f, "Automation")) {
        m_bRunAutomated = true;
        m_bShowSplash = false;
    }
}

// The first parameter always becomes the file name; only under /pt do the next three become
// printer, driver and port, and any parameter after those is dropped.
void CCommandLineInfo::ParseParamNotFlag(const std::string& param) {
    if (m_strFileName.empty())
        m_strFileName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.empty())
        m_strPrinterName = param;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.empty())
        m_strDriverName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.empty())
        m_strPortName = param;
}

void CCommandLineInfo::ParseLast(bool last) {
    // Checked only with the final argument, so {"a.doc"} ends as FileOpen while {"/p", "a.doc"}
    // stays FilePrint; with no arguments this never runs and the command stays FileNew.
    if (last && m_nShellCommand == FileNew && !m_strFileName.empty()) m_nShellCommand = FileOpen;
}

void ParseCommandLine(const std::vector<std::string>& args, CCommandLineInfo& info) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool last = i + 1 == args.size();
        if (IsCommandLineSwitch(a)) {
            info.ParseParam(a.substr(1), true, last);
        } else if (!a.empty() && a[0] == '-') {
            // An unknown option: the class library ignored unknown switches.
            info.ParseParam(std::string(), true, last);
        } else {
            info.ParseParam(a, false, last);
        }
    }
}

std::string RawCommandLine(const std::vector<std::string>& args) {
    // No arguments give an empty string; nothing is quoted, so a blank inside one argument cannot
    // be told from a separator.
    std::string raw;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) raw += ' ';
        raw += args[i];
    }
    return raw;
}

}  // namespace orv
