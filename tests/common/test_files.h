// Files and pictures in tests: a path in the source tree, a path in the test's private
// $TMP, a bundled example copied there, a whole file read as bytes, and whether a picture
// shows anything at all.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <stdlib.h>  // mkdtemp

namespace orv_test {

// A file of the source tree (CTest gives ORV_SOURCE_DIR; by hand the tests run two folders
// below the top).
inline std::string SourcePath(const std::string& relative) {
    const char* root = std::getenv("ORV_SOURCE_DIR");
    return std::string(root != nullptr && *root != '\0' ? root : "../..") + "/" + relative;
}

// ASCII text as UTF-16 ("Unicode Text" of spreadsheet programs), little- or big-endian,
// with its byte-order mark or without one (as some tools write it).
inline std::string Utf16Text(const std::string& ascii, bool bigEndian, bool withMark) {
    std::string out = !withMark ? std::string() : bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

// A file in the test's temporary folder ($TMP, else /tmp).
inline std::string TmpPath(const std::string& name) {
    const char* tmp = std::getenv("TMP");
    return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + name;
}

// A bundled example (examples/<name>: example.smp, example.txt, markers.smp, ...) copied
// into a fresh folder of the test's temporary folder, under its own name; returns the
// copy's path. Every test that opens or reads an example goes through here: the program
// writes beside the file it opened (Save in Table's backup, a re-save), and a test must
// leave the checkout as it found it. Each call gives a new folder, so a copy changed by
// one test is never what the next one opens. Empty (and the open then fails) when the
// example cannot be copied.
inline std::string ExampleCopy(const std::string& name) {
    std::string folder = TmpPath("example-XXXXXX");
    if (mkdtemp(folder.data()) == nullptr) return {};
    const std::filesystem::path copy = std::filesystem::path(folder) / name;
    std::error_code ec;
    std::filesystem::copy_file(SourcePath("examples/" + name), copy, ec);
    return ec ? std::string() : copy.string();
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
