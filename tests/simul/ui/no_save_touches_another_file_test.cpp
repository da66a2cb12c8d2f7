// Serial/Markers/To Files on the sample window: the "Simulation for Markers" dialog looks at
// the file name the user chose without opening it. Its check used to open the name for
// appending, which waits for ever on a FIFO that nobody reads; now a FIFO is refused with its
// name and never opened, a read-only file is refused naming it as such, and in both cases
// nothing is simulated or written and the dialog stays open for another name. Root writes any
// file, so the read-only case runs as an ordinary user.
#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <filesystem>
#include <fstream>

#include "framework/ui/filedialogs.h"
#include "res/resource.h"
#include "simul/ui/markersimulationdlg.h"
#include "simwindow_fixture.h"
#include "tests/common/as_another_user.h"
#include "tests/common/test_files.h"
#include "tests/common/user_file_cases.h"

namespace {

using namespace orv_simtest;
using orv_test::OnDisk;
using orv_test::OnDiskAt;

class NoSaveTouchesAnotherFile : public SimWindowTest {
protected:
    void SetUp() override {
        SimWindowTest::SetUp();
        // The ordinary user of the read-only case reaches the user's folder through this one.
        ASSERT_EQ(chmod(m_dir.path().toLocal8Bit().constData(), 0755), 0);
        m_folder = m_dir.filePath("markers").toStdString();
        ASSERT_EQ(mkdir(m_folder.c_str(), 0755), 0);
        if (getuid() == 0) ASSERT_EQ(chown(m_folder.c_str(), orv_test::AnotherUserId(), orv_test::AnotherUserId()), 0);
    }
    CVesku1View* OpenExample() {
        auto* doc = dynamic_cast<CVesku1Doc*>(m_app->OpenDocumentFile(orv_test::ExampleCopy("example.smp")));
        orv_apptest::Pump();
        return doc != nullptr ? dynamic_cast<CVesku1View*>(doc->m_pView) : nullptr;
    }
    // The command with the file name chosen: OK in the dialog, which is then cancelled.
    // Whether the dialog was still open after OK, and its path then.
    std::pair<bool, std::string> ToFiles(CVesku1View* view, const std::string& chosen) {
        ScriptedFileDialogs files;
        files.Answer(chosen);
        std::pair<bool, std::string> after{false, "not shown"};
        SetModalRunner<CMarkerSimulationDlg>([&](CMarkerSimulationDlg& d) {
            d.Create(nullptr, false);
            d.findChild<QLineEdit*>(QString::number(CMarkerSimulationDlg::IDC_MAF))->setText("0.3");
            d.findChild<QLineEdit*>(QString::number(CMarkerSimulationDlg::IDC_BLOCKS))->setText("1");
            d.SendCommand(IDOK);
            after = {d.result() == 0, d.m_strPath};
            return int(IDCANCEL);
        });
        Run(view, res::ID_MARKERS_TO_FILES);
        return after;
    }
    std::string m_folder;
};

TEST_F(NoSaveTouchesAnotherFile, TheMarkerSimulationDialogLooksAtTheNameWithoutOpeningIt) {
    CVesku1View* view = OpenExample();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    const size_t traits = doc->traitList.size();

    // A FIFO: refused with its name, never opened.
    const std::string fifoName = m_folder + "/pipe.txt";
    orv_test::HeldFifo fifo(fifoName);
    ASSERT_TRUE(fifo.Ready());
    EXPECT_EQ(ToFiles(view, fifoName), (std::pair<bool, std::string>{true, ""}));
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{fifoName + " cannot be saved: it is not a regular file."});
    EXPECT_FALSE(fifo.Opened());
    EXPECT_EQ(fifo.Received(), "");
    EXPECT_TRUE(OnDiskAt(fifoName).fifo);

    // A read-only file of the user's: refused as such.
    m_boxes->Clear();
    const std::string locked = m_folder + "/locked.txt";
    std::ofstream(locked) << "the user's pedigree lines\n";
    if (getuid() == 0) ASSERT_EQ(chown(locked.c_str(), orv_test::AnotherUserId(), orv_test::AnotherUserId()), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    const OnDisk before = OnDiskAt(locked);
    {
        orv_test::AnotherUserHere user;
        ASSERT_TRUE(user.Became());
        EXPECT_EQ(ToFiles(view, locked), (std::pair<bool, std::string>{true, ""}));
    }
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{locked + " is read-only, so it is not saved over."});
    EXPECT_EQ(OnDiskAt(locked), before);

    // Nothing was simulated: the sample has no marker traits more, and no other file is there.
    EXPECT_EQ(doc->traitList.size(), traits);
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/pipe.10"));
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/locked.10"));
}

}  // namespace
