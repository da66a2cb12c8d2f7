// Files and pictures in tests: a path in the source tree, a path in the test's private
// $TMP, a whole file read as bytes, and whether a picture shows anything at all.
#pragma once
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace orv_test {

// A file of the source tree (CTest gives ORV_SOURCE_DIR; by hand the tests run two folders
// below the top).
inline std::string SourcePath(const std::string& relative) {
    const char* root = std::getenv("ORV_SOURCE_DIR");
    return std::string(root != nullptr && *root != '\0' ? root : "../..") + "/" + relative;
}

// A file in the test's temporary folder ($TMP, else /tmp).
inline std::string TmpPath(const std::string& name) {
    const char* tmp = std::getenv("TMP");
    return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + name;
}

// The file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// More than one colour: something was drawn. (A template, so that files without Qt can
// include the header; Image is a QImage.)
template <class Image>
bool NotBlank(const Image& image) {
    if (image.isNull()) return false;
    const auto first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first) return true;
    return false;
}

}  // namespace orv_test
