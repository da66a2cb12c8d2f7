#include "layers.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace orv_layers {

namespace {

// The library's interface header: the record types a subsystem fills for the library.
constexpr std::string_view kLibraryInterface = "library/interface/vesku_dll.h";
// The library's reader of one nuclear-family record, which the sample's checks of a stored
// structure read as the library does.
constexpr std::string_view kFamilyRecord = "library/interface/family_record.h";

// Folders that hold no program sources, and the tests (they may reach into what they test).
const std::vector<std::string_view> kNotScanned = {"tests", "examples", "scripts", "cmake", "build"};

}  // namespace

// The layers, bottom-up. A new folder adds its row here (and under "Layout" in the
// design notes). A folder's ui/ subfolder gets its rules from RulesOf: what its folder may
// use, the folder itself, the ui/ of the folders it may use, framework/ui, res and Qt.
const std::vector<LayerRow>& Layers() {
    static const std::vector<LayerRow> rows = {
        {"library/", {}},
        {"framework/core/", {}},
        {"framework/ui/", {"framework/core/"}, true},
        {"stats/", {"framework/core/"}},
        {"archive/", {"framework/core/"}},
        {"graphs/", {"framework/core/", "stats/"}},
        // The curve dialogs list the sample's curves and traits; the sample keeps the curve
        // list, so only the windows' half of graphs may see the sample.
        {"graphs/ui/", {"framework/", "stats/", "archive/", "graphs/", "sample/", "res/"}, true},
        {"sample/", {"framework/core/", "stats/", "archive/", "graphs/", kLibraryInterface, kFamilyRecord}},
        // The formula strip draws the parameter labels of the model records; adjusted traits
        // are made from the stored curves of graphs/, and the trait properties dialog's Scale
        // is the graph properties dialog.
        {"traits/", {"sample/", "stats/", "framework/core/", "archive/", "optim/", "graphs/"}},
        {"optim/", {"sample/", "stats/", "framework/core/", "archive/", kLibraryInterface}},
        // Results tables: the records, Save in Table and the splits of the multi-model runs.
        {"results/", {"framework/core/", "stats/", "archive/", "sample/", "optim/", kLibraryInterface}},
        // Serial/Add analysis makes the serial analysis's model records (serial/), which
        // know nothing of the model windows.
        {"models/", {"optim/", "results/", "sample/", "stats/", "traits/", "archive/", "framework/core/", "serial/",
                     kLibraryInterface}},
        // The serial-analysis records embed a saved variant as their model; their statistics
        // are formulas over the iterations.
        {"serial/", {"framework/core/", "sample/", "stats/", "traits/", "results/", "optim/", "archive/",
                     kLibraryInterface}},
        {"simul/", {"framework/core/", "sample/", "stats/", "traits/", "results/", "optim/", "archive/", "serial/",
                    "models/", kLibraryInterface}},
        {"res/", {"framework/ui/", "framework/core/"}, true},
        {"app/", {"library/", "framework/", "stats/", "archive/", "graphs/", "sample/", "traits/", "optim/",
                  "results/", "models/", "serial/", "simul/", "res/"},
         true},
        // Benchmarks time the computing folders; shared test kits are targets they link.
        {"bench/", {"library/", "framework/core/", "stats/", "archive/", "graphs/", "sample/", "traits/",
                    "optim/", "results/", "models/", "serial/", "simul/",
                    // The library's test kit is a target; its headers are included as
                    // "tests/library/kit/<name>.h".
                    "tests/library/kit/", "kit/"}},
    };
    return rows;
}

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// What a file may use: its row, resolved for the file.
struct Rules {
    std::string folder;
    std::vector<std::string> uses;
    bool qt = false;
};

// The rules of a file: the row of the longest folder its path starts with; a path in a
// folder's ui/ gets the folder's row widened for windows. False when no row holds it.
bool RulesOf(const std::string& path, const std::vector<LayerRow>& layers, Rules& rules) {
    const LayerRow* best = nullptr;
    for (const LayerRow& r : layers)
        if (StartsWith(path, r.folder) && (best == nullptr || r.folder.size() > best->folder.size())) best = &r;
    if (best == nullptr) return false;
    rules.folder = best->folder;
    rules.uses.assign(best->uses.begin(), best->uses.end());
    rules.qt = best->qt;
    const std::string ui = rules.folder + "ui/";
    if (best->qt || !StartsWith(path, ui)) return true;
    for (std::string_view u : best->uses)
        if (u.back() == '/') rules.uses.push_back(std::string(u) + "ui/");
    rules.uses.push_back(rules.folder);
    rules.uses.push_back("framework/ui/");
    rules.uses.push_back("res/");
    rules.folder = ui;
    rules.qt = true;
    return true;
}

bool Allowed(const Rules& rules, std::string_view included) {
    if (StartsWith(included, rules.folder)) return true;
    return std::any_of(rules.uses.begin(), rules.uses.end(), [&](const std::string& u) {
        return u.back() == '/' ? StartsWith(included, u) : included == u;
    });
}

// The include of a line: '"' or '<' and the name; none for other lines.
bool ParseInclude(std::string_view line, char& kind, std::string& name) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos || line[i] != '#') return false;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string_view::npos || line.substr(i, 7) != "include") return false;
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string_view::npos || (line[i] != '"' && line[i] != '<')) return false;
    kind = line[i];
    const size_t end = line.find(kind == '"' ? '"' : '>', i + 1);
    if (end == std::string_view::npos) return false;
    name = std::string(line.substr(i + 1, end - i - 1));
    return true;
}

// <QString>, <QtCore/QString>, <QtWidgets>.
bool IsQtHeader(const std::string& name) {
    return name.size() > 1 && name[0] == 'Q' && ((name[1] >= 'A' && name[1] <= 'Z') || name[1] == 't');
}

bool IsSource(const std::filesystem::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".c" || ext == ".inl";
}

}  // namespace

std::string ToString(const Violation& v) {
    return v.file + ":" + std::to_string(v.line) + ": " + v.what;
}

std::vector<Violation> CheckSource(const std::string& relPath, std::string_view text, const std::vector<LayerRow>& layers) {
    std::vector<Violation> out;
    Rules row;
    if (!RulesOf(relPath, layers, row)) {
        out.push_back({relPath, 0, "its folder has no row in the layering table (tests/layering/layers.cpp)"});
        return out;
    }
    int lineNo = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        ++lineNo;
        pos = end + 1;
        char kind = 0;
        std::string name;
        if (!ParseInclude(line, kind, name)) continue;
        if (kind == '<') {
            if (IsQtHeader(name) && !row.qt)
                out.push_back({relPath, lineNo, "<" + name + ">: " + row.folder + " may not use Qt"});
            continue;
        }
        if (name.find("..") != std::string::npos) {
            out.push_back({relPath, lineNo, "\"" + name + "\": include by the path from the top of the tree"});
            continue;
        }
        if (name.find('/') == std::string::npos) continue;  // a file beside this one
        // The screen-free half of a folder builds without Qt: not even its own folder's
        // windows, nor those of a folder it may use, are within its reach.
        if (!row.qt && (StartsWith(name, "ui/") || name.find("/ui/") != std::string::npos)) {
            out.push_back({relPath, lineNo, "\"" + name + "\": a file outside ui/ may not use a window's header"});
            continue;
        }
        if (!Allowed(row, name))
            out.push_back({relPath, lineNo, "\"" + name + "\": " + row.folder + " may not use it"});
    }
    return out;
}

std::vector<Violation> CheckTree(const std::filesystem::path& root, const std::vector<LayerRow>& layers) {
    namespace fs = std::filesystem;
    std::vector<Violation> out;
    std::vector<std::string> files;
    for (const fs::directory_entry& top : fs::directory_iterator(root)) {
        const std::string name = top.path().filename().string();
        if (!top.is_directory() || name.empty() || name[0] == '.') continue;
        if (std::any_of(kNotScanned.begin(), kNotScanned.end(), [&](std::string_view n) { return StartsWith(name, n); }))
            continue;
        if (fs::exists(top.path() / "CMakeCache.txt")) continue;  // a build folder of another name
        for (auto it = fs::recursive_directory_iterator(top.path()); it != fs::recursive_directory_iterator(); ++it) {
            if (it->is_directory() && fs::exists(it->path() / "CMakeCache.txt")) {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file() && IsSource(it->path()))
                files.push_back(fs::relative(it->path(), root).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) {
        std::ifstream in(root / f, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<Violation> v = CheckSource(f, text, layers);
        out.insert(out.end(), v.begin(), v.end());
    }
    return out;
}

}  // namespace orv_layers
