#include <gtest/gtest.h>

#include "framework/core/cmdline.h"

namespace {

using orv::CCommandLineInfo;

TEST(FwCommandLine, ShellCommandAndFile) {
    struct Case {
        std::vector<std::string> args;
        CCommandLineInfo::ShellCommand command;
        const char* file;
        const char* printer;
    };
    const Case cases[] = {
        {{}, CCommandLineInfo::FileNew, "", ""},
        {{"/home/u/My Samples/a b.smp"}, CCommandLineInfo::FileOpen, "/home/u/My Samples/a b.smp", ""},
        {{"/p"}, CCommandLineInfo::FilePrint, "", ""},
        {{"/pt", "/d/s.smp", "Laser"}, CCommandLineInfo::FilePrintTo, "/d/s.smp", "Laser"},
        {{"/p", "file.smp"}, CCommandLineInfo::FilePrint, "file.smp", ""},
        {{"-P", "/x/file.smp"}, CCommandLineInfo::FilePrint, "/x/file.smp", ""},
        {{"/dde"}, CCommandLineInfo::FileDDE, "", ""},
        {{"/Unregister"}, CCommandLineInfo::AppUnregister, "", ""},
        // A path that happens to look like a switch plus more is a path.
        {{"/pt.smp"}, CCommandLineInfo::FileOpen, "/pt.smp", ""},
        {{"/p/q.smp"}, CCommandLineInfo::FileOpen, "/p/q.smp", ""},
        // Unknown '-' options are ignored; the file still opens.
        {{"-style", "/d/a.smp"}, CCommandLineInfo::FileOpen, "/d/a.smp", ""},
    };
    for (const Case& c : cases) {
        CCommandLineInfo info;
        orv::ParseCommandLine(c.args, info);
        std::string label = orv::RawCommandLine(c.args);
        EXPECT_EQ(info.m_nShellCommand, c.command) << label;
        EXPECT_EQ(info.m_strFileName, c.file) << label;
        EXPECT_EQ(info.m_strPrinterName, c.printer) << label;
    }
}

TEST(FwCommandLine, UnquotedPathWithBlanksArrivesSplit) {
    // The shell splits an unquoted path; the parser takes the first piece, and the raw
    // line (what the start-up compares with) is the whole path again.
    std::vector<std::string> args = {"/home/u/My", "Samples/a.smp"};
    CCommandLineInfo info;
    orv::ParseCommandLine(args, info);
    EXPECT_EQ(info.m_strFileName, "/home/u/My");
    EXPECT_EQ(orv::RawCommandLine(args), "/home/u/My Samples/a.smp");
}

TEST(FwCommandLine, EmbeddingHidesSplash) {
    CCommandLineInfo info;
    orv::ParseCommandLine({"/Embedding"}, info);
    EXPECT_TRUE(info.m_bRunEmbedded);
    EXPECT_FALSE(info.m_bShowSplash);
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileNew);
}

}  // namespace
