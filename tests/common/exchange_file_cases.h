// The exchange text file of a spreadsheet exchange (Serial/Export to Excel, the workbook
// import): ex.txt, ex1.txt, ... in the program's private temporary folder, written through
// the one writer. The cases every route that writes it goes through:
// - an earlier ex.txt is replaced by a new file: a spreadsheet program still showing the
//   earlier one (here a second name of it) keeps its bytes, where a write in place would
//   change them under it;
// - a FIFO at ex.txt is passed over without being opened: the test holds its reading end, so
//   a route that opens it returns (and fails here) instead of freezing the program;
// - every name a folder: the user is told, naming the first and why;
// - a write that fails (files may not grow past a limit, in a child process) stops at once,
//   leaves no file behind and names the file and the cause.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "archive/sheetimport.h"
#include "framework/core/tempdir.h"
#include "tests/common/test_files.h"
#include "tests/common/user_file_cases.h"

namespace orv_test {

// One way of writing the exchange file.
struct ExchangeRoute {
    std::string name;
    // Runs the route once (the program's private temporary folder is the one of this test's
    // $TMP); returns the texts of the message boxes it showed, one a line (Lines).
    std::function<std::string()> run;
    // The bytes the route writes into the exchange file.
    std::string bytes;
    // Whether a file of the private folder is the route's own other output (not an exchange
    // file); may be empty.
    std::function<bool(const std::string& name)> ownFile;
};

// The files of the private folder that are not the route's own other output.
inline std::set<std::string> ExchangeFolderNames(const ExchangeRoute& route, const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (!route.ownFile || !route.ownFile(name)) names.insert(name);
    }
    return names;
}

inline void CheckExchangeRoute(const ExchangeRoute& route) {
    namespace fs = std::filesystem;
    const std::string cannot = "No temporary text file can be written !";
    auto fresh = [] {
        fs::remove_all(orv::GetTempFolder());
        return orv::GetTempFolder();
    };
    {
        SCOPED_TRACE(route.name + ": an earlier ex.txt is replaced by a new file");
        const std::string folder = fresh();
        ASSERT_FALSE(folder.empty());
        const std::string earlier = "the earlier export, still shown by a spreadsheet program\n";
        std::ofstream(folder + "ex.txt", std::ios::binary) << earlier;
        ASSERT_EQ(::link((folder + "ex.txt").c_str(), (folder + "shown").c_str()), 0);
        EXPECT_EQ(route.run(), "");
        EXPECT_EQ(ReadFile(folder + "ex.txt"), route.bytes);
        EXPECT_EQ(ReadFile(folder + "shown"), earlier);
        EXPECT_EQ(ExchangeFolderNames(route, folder), (std::set<std::string>{"ex.txt", "shown"}));
    }
    {
        SCOPED_TRACE(route.name + ": a FIFO at ex.txt is passed over unopened");
        const std::string folder = fresh();
        ASSERT_FALSE(folder.empty());
        HeldFifo fifo(folder + "ex.txt");
        ASSERT_TRUE(fifo.Ready());
        EXPECT_EQ(route.run(), "");
        EXPECT_EQ(fifo.Received(), "");
        EXPECT_FALSE(fifo.Opened());
        EXPECT_TRUE(OnDiskAt(folder + "ex.txt").fifo);
        EXPECT_EQ(ReadFile(folder + "ex1.txt"), route.bytes);
        EXPECT_EQ(ExchangeFolderNames(route, folder), (std::set<std::string>{"ex.txt", "ex1.txt"}));
    }
    {
        SCOPED_TRACE(route.name + ": every name a folder");
        const std::string folder = fresh();
        ASSERT_FALSE(folder.empty());
        std::set<std::string> names;
        for (int k = 0; k < orv::kExchangeNames; ++k) {
            const std::string name = "ex" + (k == 0 ? std::string() : std::to_string(k)) + ".txt";
            ASSERT_TRUE(fs::create_directory(folder + name));
            names.insert(name);
        }
        EXPECT_EQ(route.run(), cannot + "\n" + folder + "ex.txt cannot be saved: it is a folder.\n");
        EXPECT_EQ(ExchangeFolderNames(route, folder), names);
    }
    {
        SCOPED_TRACE(route.name + ": a write that fails leaves nothing behind");
        const std::string folder = fresh();
        ASSERT_FALSE(folder.empty());
        ASSERT_GT(route.bytes.size(), 4u);
        // The private folder is made before the limit: only the exchange file may not grow.
        EXPECT_EQ(WithFilesLimitedTo(4, route.run),
                  cannot + "\n" + folder + "ex.txt cannot be saved: file too large.\n");
        EXPECT_EQ(ExchangeFolderNames(route, folder), std::set<std::string>{});
    }
}

}  // namespace orv_test
