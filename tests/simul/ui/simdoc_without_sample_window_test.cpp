// A Simulation document made by Serial/New/Simulation on the program and saved at once,
// before it has a pedigree structure: the file holds the null work-arrays object in its
// sample part, and File/Open opens it again as a Simulation window without a sample.
#include <QDir>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "serial/ui/pedigreestructdlg.h"
#include "framework/ui/filedialogs.h"
#include "res/resource.h"
#include "simwindow_fixture.h"

namespace {

using namespace orv;
using namespace orv_simtest;
namespace r = orv::res;

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class SimDocWithoutSample : public SimWindowTest {};

TEST_F(SimDocWithoutSample, NewSimulationSavedAtOnceAndOpenedAgain) {
    // A document without individuals asks for its pedigrees; the user declines, and the
    // document stays without them (Serial/New/Simulation itself would then make none).
    SetModalRunner<CPedigreeStructDlg>([](CPedigreeStructDlg&) { return static_cast<int>(IDCANCEL); });
    CSimulDoc* doc = DocOf(OpenSimulation([](CSimulDoc&) {}));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_nIndividuals, 0);

    const std::string path = QDir(m_dir.path()).filePath("new.sim").toStdString();
    ASSERT_TRUE(doc->OnSaveDocument(path));
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // Six leading words, then the sample part: version 8, two empty texts, N 0, three
    // column counts 0, next key 1, and the work arrays as the null object WORD 0x0000,
    // followed by the empty trait, individual, table and pedigree lists.
    const std::vector<uint8_t> expected = [] {
        orv::testing::Bytes b;
        b.ints({0, 0, 0, 0, 1000, 0});
        b.i32(8).str("").str("").ints({0, 0, 0, 0, 1});
        b.u16(0x0000);
        b.u16(0).u16(0).u16(0).u16(0);
        return b.b;
    }();
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));
    EXPECT_EQ(bytes[50], 0x00);
    EXPECT_EQ(bytes[51], 0x00);

    // Closed and opened again through File/Open: a Simulation window without a sample.
    Frame()->MDIGetActive()->close();
    orv_apptest::Pump();
    ScriptedFileDialogs files;
    files.Answer(path);
    EXPECT_TRUE(Frame()->OnCommand(r::ID_FILE_OPEN));
    orv_apptest::Pump();
    EXPECT_TRUE(m_boxes->Texts().empty());
    auto* opened = dynamic_cast<CSimulDoc*>(Frame()->GetActiveDocument());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetPathName(), path);
    EXPECT_EQ(opened->m_nIndividuals, 0);
    EXPECT_TRUE(opened->indList.empty());
    EXPECT_TRUE(opened->sampleList.empty());
    auto* view = dynamic_cast<CSimulView*>(opened->m_pView);
    ASSERT_NE(view, nullptr);
    CSimulTree* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->model.roots.size(), 3u);
    EXPECT_TRUE(tree->model.roots[0]->children[0]->children.empty());  // no pedigrees
}

}  // namespace
