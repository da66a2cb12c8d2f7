// Small helpers of the import tests: fixture files in the test's private $TMP.
#pragma once
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/test_files.h"

namespace orv::importtest {

using orv_test::ReadFile;
using orv_test::TmpPath;

inline std::string WriteFixture(const std::string& name, const std::string& bytes) {
    const std::string path = TmpPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Lines of text split at '\n' ("a\nb" and "a\nb\n" both give a and b).
inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

inline std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> out;
    size_t pos = 0;
    for (;;) {
        size_t tab = line.find('\t', pos);
        out.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
        if (tab == std::string::npos) return out;
        pos = tab + 1;
    }
}

}  // namespace orv::importtest
