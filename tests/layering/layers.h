// Who may include whom: the layers of the source tree as a table, and a scan of a tree's
// sources against it. A source file belongs to the longest folder of the table its path
// starts with; a quoted include of a path in another folder must start with one of the
// prefixes its row allows; a <Q...> include needs a row that allows Qt.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orv_layers {

struct LayerRow {
    std::string_view folder;              // "sample/", "sample/ui/", "framework/core/"
    std::vector<std::string_view> uses;   // path prefixes it may include besides its own folder
    bool qt = false;                      // may include Qt
};

// The table of the tree (see layers.cpp).
const std::vector<LayerRow>& Layers();

struct Violation {
    std::string file;  // relative to the tree's root, '/'-separated
    int line = 0;      // 1-based; 0 for a file of no row
    std::string what;
};

// "file:line: what".
std::string ToString(const Violation& v);

// Checks one file's text (its path relative to the root) against the table.
std::vector<Violation> CheckSource(const std::string& relPath, std::string_view text,
                                   const std::vector<LayerRow>& layers = Layers());

// Scans every source below root (headers and sources; not tests/, examples/, build
// folders or hidden folders) against the table.
std::vector<Violation> CheckTree(const std::filesystem::path& root, const std::vector<LayerRow>& layers = Layers());

}  // namespace orv_layers
