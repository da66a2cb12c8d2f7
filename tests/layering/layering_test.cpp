// The layers of the tree: the sources keep them, and the check names what breaks them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "layers.h"

namespace {

using orv_layers::CheckSource;
using orv_layers::ToString;

// Turns each violation into its "file:line: what" text, keeping their order, so a test can compare
// whole messages or print them as a report.
std::vector<std::string> Texts(const std::vector<orv_layers::Violation>& v) {
    std::vector<std::string> out;
    for (const auto& x : v) out.push_back(ToString(x));
    return out;
}

// Scans the real source tree. The root comes from ORV_SOURCE_DIR when it is set, and otherwise
// from ORV_SOURCE_ROOT, a macro the build must define.
TEST(Layering, SourceTreeKeepsItsLayers) {
    const char* env = std::getenv("ORV_SOURCE_DIR");
    const std::string root = env != nullptr ? env : ORV_SOURCE_ROOT;
    // Stops the test before any scan when the root has no framework/core, that is, when it is not
    // the source tree.
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(root) / "framework/core"));
    const std::vector<std::string> found = Texts(orv_layers::CheckTree(root));
    std::string report;
    // Joins every violation, one per line, so a single failure lists them all.
    for (const std::string& s : found) report += s + "\n";
    EXPECT_TRUE(found.empty()) << report;
}

// Each case puts one include into one file's text and checks it alone against the default table.
TEST(Layering, IncludesAreCheckedAgainstTheTable) {
    struct Case {
        const char* file;
        const char* include;
        bool allowed;
    };
    const Case cases[] = {
        // Qt only in windows.
        {"framework/core/archive.cpp", "<QString>", false},
        {"sample/workarrays.h", "<QtCore/QString>", false},
        {"framework/ui/view.h", "<QAbstractScrollArea>", true},
        {"sample/ui/importdialog.cpp", "<QDialog>", true},
        {"res/appres.h", "<QIcon>", true},
        {"app/mainfrm.cpp", "<QMenu>", true},
        {"stats/kernel.cpp", "<queue>", true},  // the standard library is not Qt
        // Down the layers, never up or sideways.
        {"framework/core/document.h", "\"framework/ui/view.h\"", false},
        {"stats/pedstat.cpp", "\"framework/core/missing.h\"", true},
        {"stats/pedstat.cpp", "\"sample/vesku1doc.h\"", false},
        {"sample/sampledoc.h", "\"stats/stats.h\"", true},
        {"sample/sampledoc.h", "\"graphs/curve.h\"", true},
        {"sample/workarrays.h", "\"library/interface/vesku_dll.h\"", true},
        {"sample/workarrays.h", "\"library/interface/runstate.h\"", false},
        {"sample/workarrays.h", "\"library/optim/matrix.h\"", false},
        {"sample/vesku1doc.cpp", "\"res/resource.h\"", false},
        {"sample/vesku1doc.cpp", "\"framework/ui/view.h\"", false},
        {"graphs/curve.cpp", "\"sample/vesku1doc.h\"", false},
        {"traits/formula.cpp", "\"sample/vesku1doc.h\"", true},
        // The formula strip draws the model records' parameter labels; never the other way.
        {"traits/formula.cpp", "\"optim/records.h\"", true},
        {"traits/formula.cpp", "\"models/model.h\"", false},
        {"optim/optim.cpp", "\"traits/formula.h\"", false},
        {"models/model.cpp", "\"optim/optim.h\"", true},
        {"models/model.cpp", "\"library/interface/vesku_dll.h\"", true},
        // Outside ui/, no window's header: not the folder's own, nor one of a folder it uses.
        {"models/model.cpp", "\"optim/ui/paramtabledlg.h\"", false},
        {"models/model.h", "\"models/ui/modeldlg.h\"", false},
        {"sample/workarrays.cpp", "\"sample/ui/importdialog.h\"", false},
        {"optim/optim.cpp", "\"framework/ui/dialog.h\"", false},
        {"models/ui/modeldlg.cpp", "\"optim/ui/paramtabledlg.h\"", true},
        {"app/mainfrm.cpp", "\"sample/ui/importdialog.h\"", true},
        {"library/segregation/segrun.cpp", "\"framework/core/crand.h\"", false},
        {"library/segregation/segrun.cpp", "\"library/interface/runstate.h\"", true},
        // A folder's windows use the folder, the windows of what it uses, framework/ui, res.
        {"sample/ui/importdialog.cpp", "\"sample/import_session.h\"", true},
        {"sample/ui/importdialog.cpp", "\"framework/ui/dialog.h\"", true},
        {"sample/ui/importdialog.cpp", "\"res/resource.h\"", true},
        {"sample/ui/importdialog.cpp", "\"stats/stats.h\"", true},
        {"sample/ui/importdialog.cpp", "\"app/mainfrm.h\"", false},
        {"models/ui/modelwnd.cpp", "\"traits/ui/traitdlg.h\"", true},
        {"traits/ui/traitdlg.cpp", "\"models/ui/modelwnd.h\"", false},
        {"res/appres.h", "\"framework/ui/menutables.h\"", true},
        {"res/appres.h", "\"app/mainfrm.h\"", false},
        {"app/mainfrm.cpp", "\"models/ui/modelwnd.h\"", true},
        // Benchmarks use test kits as targets, never other files of tests/.
        {"bench/segregation_fit.cpp", "\"kit/run.h\"", true},
        {"bench/segregation_fit.cpp", "\"tests/library/matrix_test.cpp\"", false},
        {"bench/segregation_fit.cpp", "\"framework/ui/view.h\"", false},
        // A file beside this one; a path that climbs out of the folder.
        {"sample/workarrays.cpp", "\"workarrays.h\"", true},
        {"sample/workarrays.cpp", "\"../app/mainfrm.h\"", false},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("// a file\n#include ") + c.include + "\n";
        // No file is read here: CheckSource works on the given text under the given relative path.
        const auto found = CheckSource(c.file, text);
        if (c.allowed) {
            EXPECT_TRUE(found.empty()) << c.file << " " << c.include;
        } else {
            // ASSERT keeps the test from indexing an empty result. A miscount ends the whole test,
            // so the cases after it go unchecked.
            ASSERT_EQ(found.size(), 1u) << c.file << " " << c.include;
            EXPECT_EQ(found[0].file, c.file);
            EXPECT_EQ(found[0].line, 2) << c.file << " " << c.include;
        }
    }
}

TEST(Layering, ViolationNamesFileLineAndInclude) {
    const auto found = CheckSource("stats/pedstat.cpp",
                                   "#include <vector>\n\n  #  include   \"sample/vesku1doc.h\"\n#include <QString>\n");
    EXPECT_EQ(Texts(found), (std::vector<std::string>{
                                "stats/pedstat.cpp:3: \"sample/vesku1doc.h\": stats/ may not use it",
                                "stats/pedstat.cpp:4: <QString>: stats/ may not use Qt"}));
}

TEST(Layering, AWindowHeaderOutsideUiIsNamedAsSuch) {
    // models/ has no Qt and the name holds "/ui/". The window-header check fires before the table
    // lookup, so this message appears rather than "may not use it".
    const auto found = CheckSource("models/segrmodel.cpp", "#include \"models/ui/segrmodeldlg.h\"\n");
    EXPECT_EQ(Texts(found), (std::vector<std::string>{"models/segrmodel.cpp:1: \"models/ui/segrmodeldlg.h\": a file "
                                                      "outside ui/ may not use a window's header"}));
}

TEST(Layering, FileOfAFolderWithoutARowIsNamed) {
    const auto found = CheckSource("newfolder/thing.cpp", "#include <vector>\n");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].file, "newfolder/thing.cpp");
    // Only "no row" is matched, so the rest of the message, which names the table's file, can
    // change without breaking the test.
    EXPECT_NE(found[0].what.find("no row"), std::string::npos);
}

}  // namespace
