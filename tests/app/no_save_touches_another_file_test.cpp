// Sample/Save As Metafile puts the picture at its name whole and says why it cannot: it
// wrote in place, so a full disk left half a picture where the user's file had been and a
// named pipe at the name froze the program.
#include <gtest/gtest.h>

#include "framework/ui/filedialogs.h"
#include "pictures_fixture.h"
#include "tests/common/user_file_routes.h"

namespace {

using namespace orv;
using namespace orv_apptest;
using orv_test::UserFileCase;

class NoSaveTouchesAnotherFile : public PictureTest {};

TEST_F(NoSaveTouchesAnotherFile, SaveAsMetafile) {
    CVesku1View* view = OpenBuilt([](CVesku1Doc& d) { AddNuclear(d, "P", {1, 2, 2}); });
    ASSERT_NE(view, nullptr);
    view->m_nMarkedPedigree = 1;
    ScriptedFileDialogs dialogs;
    orv_test::UserFileRoute route;
    route.name = "Save As Metafile";
    route.fileName = "family.emf";
    route.write = [&](const std::string& path, MessageBoxRecorder&) {
        dialogs.Answer(path);
        view->OnCmdMsg(res::ID_SAVE_AS_METAFILE, CN_COMMAND, nullptr, nullptr);
    };
    route.isWhole = [](const std::string& bytes) {
        // The header's signature and its size of the whole file.
        if (bytes.size() < 52 || bytes.compare(40, 4, " EMF") != 0) return false;
        const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
        return (b(48) | b(49) << 8 | b(50) << 16 | b(51) << 24) == bytes.size();
    };
    route.told = orv_test::CannotWriteTheFileTold;
    route.failingSize = 128;
    orv_test::CheckUserFileRoute(route);
}

}  // namespace
