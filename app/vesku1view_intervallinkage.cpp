// Analysis/External/Interval Linkage: the outside program is found, then its window opens.
#include <filesystem>

#include "app/launchers.h"
#include "app/vesku1app.h"
#include "app/vesku1view.h"
#include "framework/core/profile.h"
#include "framework/ui/filedialogs.h"
#include "models/intervallinkagebridge.h"

namespace orv {

void CVesku1View::OnExternalIntervalLinkage() {
    if (GetDocument() == nullptr) return;
    std::string path = GetProfile().GetProfileString(kIntervalLinkageProfileSection, kIntervalLinkageProfileKey, "");
    // The default name is looked for in the start-up folder; the process's own folder is
    // never changed.
    if (path.empty()) path = (std::filesystem::path(g_strStartupDir) / kIntervalLinkageDefaultProgram).string();
    std::error_code ec;
    const bool found = std::filesystem::is_regular_file(path, ec);
    g_strIntervalLinkageProgram = path;
    if (!found) {
        const FileDialogRequest request = ProgramFileRequest(kIntervalLinkagePickerTitle);
        std::string chosen = GetFileDialogs().GetFileName(request, this);
        const size_t first = chosen.find_first_not_of(' ');
        chosen = first == std::string::npos ? std::string() : chosen.substr(first, chosen.find_last_not_of(' ') - first + 1);
        if (chosen.empty()) return;
        g_strIntervalLinkageProgram = chosen;
        GetProfile().WriteProfileString(kIntervalLinkageProfileSection, kIntervalLinkageProfileKey, chosen);
    }
    LaunchModelWindow(*this, ModelWindowClass::MarSegChild, 4, IntervalLinkageLaunch());
}

}  // namespace orv
