// The class library's command-line parser. Arguments arrive split (argv without the
// program name). A switch is an argument that starts with '/' or '-' and names one of
// the switches the class library knew ("p", "pt", "dde", "Embedding", "Automation",
// "Register", "Regserver", "Unregister", "Unregserver", compared without case). Every
// absolute path on this system starts with '/', so any other argument starting with '/'
// is a path; other '-' options (such as Qt's own) are ignored as the library ignored
// unknown switches.
#pragma once
#include <string>
#include <vector>

namespace orv {

class CCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };

    virtual ~CCommandLineInfo() = default;
    // One argument; last is true for the final one.
    virtual void ParseParam(const std::string& param, bool flag, bool last);

    bool m_bShowSplash = true;
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;
    ShellCommand m_nShellCommand = FileNew;
    std::string m_strFileName;
    std::string m_strPrinterName;
    std::string m_strDriverName;
    std::string m_strPortName;

private:
    void ParseParamFlag(const std::string& flag);
    void ParseParamNotFlag(const std::string& param);
    void ParseLast(bool last);
};

// True when arg (with its leading '/' or '-') is one of the known switches.
bool IsCommandLineSwitch(const std::string& arg);

// Feeds every argument to info the way the class library's parser did.
void ParseCommandLine(const std::vector<std::string>& args, CCommandLineInfo& info);

// The raw command line: the arguments after the program name joined by single blanks (an
// unquoted path with blanks arrives here split into several arguments and is joined again).
std::string RawCommandLine(const std::vector<std::string>& args);

}  // namespace orv
