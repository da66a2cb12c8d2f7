// No modal dialog of the program runs outside the keeper of the keys: every one, the
// program's own and Qt's (file, print, page set-up, preview, font, ...), runs through
// ExecModal, which gives the keys back to the window and field that had them when the dialog
// closes. A dialog run with its own exec() or one of Qt's static getters bypasses it, and
// without a window manager leaves the keys on no window. The window tests show the keeper at
// work for each dialog; this check names a new dialog that would be left out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The line without its // comment (a "//" inside a string is rare enough here to ignore).
std::string Code(const std::string& line) {
    const size_t comment = line.find("//");
    return comment == std::string::npos ? line : line.substr(0, comment);
}

// Where a modal dialog runs past the keeper in one source text: "file:line: code".
std::vector<std::string> DialogsOutsideTheKeeper(const std::string& file, std::istream& in) {
    static const std::regex exec(R"((\w+)\s*(\)?)\s*(\.|->)\s*exec\s*\()");
    static const std::regex baseExec(R"(\b(QDialog|QFileDialog|QPrintDialog|QPageSetupDialog|QPrintPreviewDialog|QFontDialog|QColorDialog|QInputDialog|QMessageBox)::exec\s*\()");
    static const std::regex getter(R"(\b(QFontDialog|QColorDialog|QInputDialog|QFileDialog)::get\w+\s*\()");
    static const std::regex qtBox(R"(\bQMessageBox\s*(::|\b\w+\s*[({;]))");
    std::vector<std::string> found;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string code = Code(line);
        bool bypass = false;
        std::smatch m;
        if (std::regex_search(code, m, exec)) {
            std::string receiver = m[1].str();
            for (char& ch : receiver) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // Popup menus are no dialogs; the keeper's own exec is the one allowed.
            const bool menu = receiver.find("menu") != std::string::npos;
            const bool keeper = file == "framework/ui/services.cpp" && receiver == "dialog";
            bypass = !menu && !keeper;
        }
        bypass = bypass || std::regex_search(code, baseExec) || std::regex_search(code, getter) ||
                 std::regex_search(code, qtBox);
        if (bypass) found.push_back(file + ":" + std::to_string(number) + ": " + line);
    }
    return found;
}

std::vector<std::string> Scan(const std::string& file, const std::string& text) {
    std::istringstream in(text);
    return DialogsOutsideTheKeeper(file, in);
}

TEST(EveryDialogGivesTheKeysBack, NoDialogRunsOutsideTheKeeper) {
    const char* env = std::getenv("ORV_SOURCE_DIR");
    const fs::path root = env != nullptr ? env : ORV_SOURCE_ROOT;
    ASSERT_TRUE(fs::exists(root / "framework/ui/services.cpp"));
    // The program's sources: every folder but the tests, benchmarks, examples and builds.
    const std::vector<std::string> skipped = {"tests", "bench", "examples", "build", ".git", "library"};
    std::vector<std::string> found;
    int files = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path rel = fs::relative(it->path(), root);
        if (it->is_directory()) {
            if (it.depth() != 0) continue;
            const std::string top = rel.generic_string();
            bool skip = top.rfind("build", 0) == 0 || top.rfind(".", 0) == 0;
            for (const std::string& s : skipped) skip = skip || top == s;
            if (skip) it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(it->path());
        ++files;
        for (std::string& f : DialogsOutsideTheKeeper(rel.generic_string(), in)) found.push_back(std::move(f));
    }
    EXPECT_GT(files, 100);
    std::string report;
    for (const std::string& f : found) report += f + "\n";
    EXPECT_TRUE(found.empty()) << "modal dialogs that bypass ExecModal:\n" << report;
}

TEST(EveryDialogGivesTheKeysBack, TheCheckNamesEachWayPastTheKeeper) {
    struct Case {
        const char* code;
        bool bypass;
    };
    const Case cases[] = {
        {"    if (dialog.exec() != QDialog::Accepted) return false;", true},
        {"    preview.exec();", true},
        {"    return exec();", false},  // a bare exec() is the class's own (a dialog's DoModal reaches it)
        {"    if (box->exec() == QDialog::Accepted)", true},
        {"    int rc = QDialog::exec();", true},
        {"    const QFont f = QFontDialog::getFont(&ok, initial, parent);", true},
        {"    QString f = QFileDialog::getOpenFileName(this);", true},
        {"    QMessageBox::warning(this, \"t\", \"x\");", true},
        {"    QMessageBox box(this);", true},
        {"    if (ExecModal(dialog) != QDialog::Accepted) return;", false},
        {"    menu.exec(QPoint(x, y));", false},
        {"    QAction* chosen = m_menu->exec(globalPos);", false},
        {"    const int rc = QApplication::exec();", false},
        {"    // dialog.exec() in a comment", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Scan("app/x.cpp", c.code).size(), c.bypass ? 1u : 0u) << c.code;
    // The keeper's own.
    EXPECT_TRUE(Scan("framework/ui/services.cpp", "    return dialog.exec();").empty());
}

}  // namespace
