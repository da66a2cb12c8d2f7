// Every test process gets a temporary folder of its own: CTest runs the cases of one
// suite as parallel processes, and the system writes fixed file names into $TMP.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct PrivateTmp {
    PrivateTmp() {
        const char* base = std::getenv("TMP");
        if (base == nullptr || *base == '\0') base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/orv-test-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            m_folder = pattern;
            setenv("TMP", pattern.c_str(), 1);
        }
    }
    ~PrivateTmp() {
        std::error_code ec;
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ec);
    }
    std::string m_folder;
};

const PrivateTmp g_privateTmp;

}  // namespace
