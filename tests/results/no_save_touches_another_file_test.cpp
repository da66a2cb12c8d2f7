// Save in Table's backup copy ("s.tmp" beside "s.smp") is written the way every save is: a file
// there is replaced whole (a second name of the old file keeps the old bytes); a read-only file,
// and a file another running program has open, is kept as it is and the user is told once,
// naming it; a FIFO is refused with its name at once; a write that fails partway leaves the old
// file as it was. A document read from "s.tmp" itself gets no copy: the copy would be written
// over the document's own file without the user saving it. In every case the variant is saved
// in the document and the dialog closes. Read-only runs as an ordinary user (root writes any
// file); the failing write runs in a child whose files may not grow past a limit.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "framework/core/docfilelock.h"
#include "framework/core/document.h"
#include "framework/core/msgbox.h"
#include "owner_fixture.h"
#include "tests/common/as_another_user.h"
#include "tests/common/user_file_cases.h"
#include "tests/sample/bytes_builder.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
using orv::archtest::FakeOwner;
namespace fs = std::filesystem;
using orv_test::OnDisk;
using orv_test::OnDiskAt;

std::string WithPath(const char* message, const std::string& path) {
    std::string text(message);
    return text.replace(text.find("%1"), 2, path);
}

// Another running program that has the file at path open (holds it) until it goes.
class OtherProgramHolding {
public:
    explicit OtherProgramHolding(const std::string& path) {
        int ready[2], done[2];
        if (::pipe(ready) != 0 || ::pipe(done) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(done[1]);
            CDocumentFileLock hold;
            const bool held = hold.Take(path) == CDocumentFileLock::Result::Taken;
            if (::write(ready[1], held ? "y" : "n", 1) != 1) ::_exit(3);
            char c;
            while (::read(done[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(done[0]);
        m_done = done[1];
        char c = 'n';
        m_held = m_pid > 0 && ::read(ready[0], &c, 1) == 1 && c == 'y';
        ::close(ready[0]);
    }
    ~OtherProgramHolding() {
        if (m_done >= 0) ::close(m_done);
        int status = 0;
        if (m_pid > 0) ::waitpid(m_pid, &status, 0);
    }
    bool Held() const { return m_held; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_done = -1;
    bool m_held = false;
};

class NoSaveTouchesAnotherFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orv-savetable-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        ASSERT_TRUE(SetDocumentLockFolder(dir + "/locks"));
        owner.settings.W(10) = 2;
    }
    void TearDown() override {
        SetDocumentLockFolder(std::string());
        fs::remove_all(dir);
    }
    // A folder of the user's (the ordinary user's where the test runs as root).
    std::string UsersFolder(const std::string& name) const { return orv_test::MakeUsersFolder(dir + "/" + name); }
    static void Own(const std::string& path) { orv_test::OwnByTheUser(path); }
    static void Put(const std::string& path, const std::string& bytes) { orv_test::PutUsersFile(path, bytes); }
    // Save in Table's Save into a new table "T": the variant is saved and the dialog closes.
    std::string SaveInTable() {
        CSaveTable d(*doc, owner);
        d.OnInitDialog();
        d.m_strTableBox = "";
        d.OnSave();  // proposes Table.1
        d.OnSave();
        std::string out = d.m_bClosed ? "" : "not closed\n";
        if (TableCount(*doc) != 1 || TableAt(*doc, 0)->m_variants.size() != 1) out += "no variant\n";
        return out + orv_test::Lines(boxes.Texts());
    }
    std::string Stored() {
        const std::vector<uint8_t> bytes = orv::testing::Stored(*doc);
        return std::string(bytes.begin(), bytes.end());
    }

    std::string dir;
    std::unique_ptr<CVesku1Doc> doc;  // a new sample for each case
    FakeOwner owner;
    MessageBoxRecorder boxes;
};

TEST_F(NoSaveTouchesAnotherFile, SaveInTablesCopy) {
    enum class State { Replaced, ReadOnly, HeldElsewhere, Fifo, WriteFails, TheDocumentsOwnFile };
    struct Case {
        const char* what;
        State state;
    };
    const Case cases[] = {
        {"a copy there is replaced", State::Replaced},
        {"a read-only file", State::ReadOnly},
        {"a file another program has open", State::HeldElsewhere},
        {"a FIFO", State::Fifo},
        {"a write that fails partway", State::WriteFails},
        {"the document's own file", State::TheDocumentsOwnFile},
    };
    const std::string old = "s.tmp, the user's own: " + std::string(100, 'u');
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        doc = std::make_unique<CVesku1Doc>();
        smptest::MakeTraitSample(*doc);
        const std::string folder = UsersFolder("case" + std::to_string(k++));
        const std::string backup = folder + "/s.tmp";
        doc->SetPathName(c.state == State::TheDocumentsOwnFile ? backup : folder + "/s.smp");
        ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
        Own(doc->GetPathName());
        if (c.state != State::Fifo && c.state != State::TheDocumentsOwnFile) Put(backup, old);
        const OnDisk before = OnDiskAt(backup);

        switch (c.state) {
            case State::Replaced: {
                ASSERT_EQ(link(backup.c_str(), (folder + "/second name").c_str()), 0);
                EXPECT_EQ(SaveInTable(), "");
                EXPECT_EQ(orv_test::ReadFile(backup), Stored());
                EXPECT_EQ(orv_test::ReadFile(folder + "/second name"), old);
                break;
            }
            case State::ReadOnly: {
                ASSERT_EQ(chmod(backup.c_str(), 0444), 0);
                const OnDisk marked = OnDiskAt(backup);
                EXPECT_EQ(orv_test::AsAnotherUser([&] { return SaveInTable(); }),
                          WithPath(CDocument::kMsgReadOnly, backup) + "\n");
                EXPECT_EQ(OnDiskAt(backup), marked);
                break;
            }
            case State::HeldElsewhere: {
                OtherProgramHolding other(backup);
                ASSERT_TRUE(other.Held());
                std::string text = WithPath(CDocument::kMsgOpenElsewhere, backup);
                text.replace(text.find("%2"), 2, std::to_string(other.Pid()));
                EXPECT_EQ(SaveInTable(), text + "\n");
                EXPECT_EQ(OnDiskAt(backup), before);
                break;
            }
            case State::Fifo: {
                orv_test::HeldFifo fifo(backup);
                ASSERT_TRUE(fifo.Ready());
                EXPECT_EQ(SaveInTable(), WithPath(CDocument::kMsgNotRegularFileToSave, backup) + "\n");
                EXPECT_TRUE(OnDiskAt(backup).fifo);
                EXPECT_EQ(fifo.Received(), "");
                EXPECT_FALSE(fifo.Opened());
                break;
            }
            case State::WriteFails: {
                // The sample's bytes may not grow past 64.
                ASSERT_GT(Stored().size(), 64u);
                EXPECT_EQ(orv_test::WithFilesLimitedTo(64, [&] { return SaveInTable(); }),
                          std::string(CDocument::kMsgFailedToSave) + "\n");
                EXPECT_EQ(OnDiskAt(backup), before);
                break;
            }
            case State::TheDocumentsOwnFile: {
                EXPECT_EQ(SaveInTable(), "");
                EXPECT_EQ(OnDiskAt(backup), before);
                EXPECT_TRUE(doc->IsModified());
                break;
            }
        }
        // Nothing else was written beside the user's files.
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string file = e.path().filename().string();
            EXPECT_TRUE(file == "s.smp" || file == "s.tmp" || file == "second name") << file;
        }
    }
}

}  // namespace
