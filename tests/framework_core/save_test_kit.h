// What the tests of the writer and of document saves share: bytes of a text, the names in a
// folder, and a document of one number.
#pragma once
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "framework/core/archive.h"
#include "framework/core/document.h"

namespace orv_test {

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

inline std::set<std::string> Entries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// A document of one number, saved as Ctrl+S saves it.
struct NumberDoc : orv::CDocument {
    int32_t value = 7;
    void Serialize(orv::CArchive& ar) override { ar << value; }
};

}  // namespace orv_test
