// A document file is read as what it is, or refused: File/Open of a file of zeros, a sample
// with junk after it, a sample written twice, a marker set under a .sim name and a file far
// larger than any document each gives its message, opens nothing, leaves the document that
// is open as it was and the file as it was. The program's own files still open.
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>
#include <filesystem>
#include <fstream>
#include <random>

#include "app_fixture.h"
#include "framework/core/doctemplate.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/multidoctemplate.h"
#include "serial/ui/pedigreestructdlg.h"
#include "simul/markersetdoc.h"
#include "simul/simuldoc.h"
#include "tests/common/test_files.h"
#include "tests/simul/ui/markerset_example.h"
#include "tests/simul/ui/simwindow_fixture.h"

namespace {

using namespace orv_apptest;
namespace fs = std::filesystem;

// What a refusal must not change: the size, the time of the last change, the blocks on the
// disk and, for a file small enough to read, its bytes.
struct FileState {
    int64_t size = -1;
    int64_t mtimeNs = -1;
    int64_t blocks = -1;
    QByteArray hash;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::string& path) {
    FileState s;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return s;
    s.size = st.st_size;
    s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.blocks = st.st_blocks;
    if (st.st_size <= (int64_t{64} << 20)) {
        QFile f(QString::fromStdString(path));
        if (f.open(QIODevice::ReadOnly)) s.hash = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    return s;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class DocumentFilesReadWhole : public StartedAppTest {
protected:
    void SetUp() override {
        StartedAppTest::SetUp();
        // A Simulation window opened on a file read as a study asks for its pedigree
        // structure; that question is answered Cancel and counted.
        orv::SetModalRunner<orv::CPedigreeStructDlg>([this](orv::CPedigreeStructDlg&) {
            ++m_structureQuestions;
            return static_cast<int>(orv::IDCANCEL);
        });
    }
    std::string Tmp(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)).toStdString(); }
    std::vector<orv::CDocument*> OpenDocuments() const { return m_app->GetDocManager().GetOpenDocuments(); }

    // A sample open while the files are tried: it must stay as it was.
    void OpenTheUsersSample() {
        m_sample = dynamic_cast<orv::CVesku1Doc*>(m_app->OpenDocumentFile(orv_test::ExampleCopy("example.smp")));
        ASSERT_NE(m_sample, nullptr);
        Pump();
        ASSERT_FALSE(m_sample->IsModified());
        m_samplePath = m_sample->GetPathName();
        m_sampleIndividuals = m_sample->m_nIndividuals;
        m_sampleTraits = m_sample->traitList.size();
    }

    // File/Open's way in (the application's open, which finds the template by the file's
    // extension): nothing opens, the one message is shown, and neither the documents open
    // nor the file changed.
    void ExpectRefused(const std::string& path, const std::string& message) {
        SCOPED_TRACE(path);
        m_boxes->Clear();
        const std::vector<orv::CDocument*> before = OpenDocuments();
        const size_t windows = Frame()->ChildFrames().size();
        const FileState state = StateOf(path);
        EXPECT_GE(state.size, 0);
        EXPECT_EQ(m_app->OpenDocumentFile(path), nullptr);
        Pump();
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{message});
        EXPECT_EQ(m_structureQuestions, 0);
        m_structureQuestions = 0;
        EXPECT_EQ(OpenDocuments(), before);
        EXPECT_EQ(Frame()->ChildFrames().size(), windows);
        EXPECT_TRUE(StateOf(path) == state) << "the file was changed";
        if (m_sample != nullptr) {
            EXPECT_EQ(Frame()->GetActiveDocument(), m_sample);
            EXPECT_FALSE(m_sample->IsModified());
            EXPECT_EQ(m_sample->GetPathName(), m_samplePath);
            EXPECT_EQ(m_sample->m_nIndividuals, m_sampleIndividuals);
            EXPECT_EQ(m_sample->traitList.size(), m_sampleTraits);
        }
    }

    // A file of zeros of the given size that takes no disk (a sparse file).
    static void MakeSparse(const std::string& path, uint64_t size) {
        { std::ofstream(path, std::ios::binary); }
        fs::resize_file(path, size);
    }

    // A Simulation study of three iterations as the program saves it.
    static void SaveStudy(const std::string& path) {
        orv::CSimulDoc doc;
        orv_simtest::MakeSimulation(doc, 3);
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }

    // The program's own marker set of the bundled marker sample (Analysis/Serial Analysis),
    // saved by the program at path; both documents closed again.
    void SaveExampleMarkerSet(const std::string& path) {
        orv::CVesku1Doc* source = nullptr;
        orv::CMarkerSetDoc* set = orv_simtest::OpenExampleMarkerSet(*m_app, &source);
        ASSERT_NE(set, nullptr);
        ASSERT_FALSE(set->markerList.empty());
        ASSERT_FALSE(set->sourcePath.empty());
        ASSERT_TRUE(set->OnSaveDocument(path));
        orv::CloseDocument(set);
        orv::CloseDocument(source);
        Pump();
    }

    int m_structureQuestions = 0;
    orv::CVesku1Doc* m_sample = nullptr;
    std::string m_samplePath;
    int32_t m_sampleIndividuals = 0;
    size_t m_sampleTraits = 0;
};

constexpr const char* kFormat = "Unexpected file format.";

TEST_F(DocumentFilesReadWhole, FilesOfZerosAreRefusedInEveryDocumentType) {
    ASSERT_NO_FATAL_FAILURE(OpenTheUsersSample());
    for (const char* name : {"zeros.smp", "zeros.sim", "zeros.set"}) {
        const std::string path = Tmp(name);
        WriteBytes(path, std::string(4096, '\0'));
        ExpectRefused(path, kFormat);
    }
    // A sparse file of zeros as large as a document may be: read, and refused all the same.
    const std::string sparse = Tmp("sparse-zeros.smp");
    MakeSparse(sparse, 200u << 20);
    ExpectRefused(sparse, kFormat);
}

TEST_F(DocumentFilesReadWhole, BytesAfterTheDocumentAreRefused) {
    // A Simulation study and a marker set as the program saves them.
    const std::string study = Tmp("study.sim");
    ASSERT_NO_FATAL_FAILURE(SaveStudy(study));
    const std::string set = Tmp("screen.set");
    ASSERT_NO_FATAL_FAILURE(SaveExampleMarkerSet(set));
    ASSERT_NO_FATAL_FAILURE(OpenTheUsersSample());
    const std::string example = orv_test::ReadFile(orv_test::SourcePath("examples/example.smp"));
    ASSERT_FALSE(example.empty());
    std::mt19937 random(7);
    std::string junk(1024, '\0');
    for (char& c : junk) c = static_cast<char>(random() & 0xFF);

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"junk-after.smp", example + junk},
        {"twice.smp", example + example},
        {"one-zero-after.smp", example + std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Tmp(c.name);
        WriteBytes(path, c.bytes);
        ExpectRefused(path, kFormat);
    }

    // The study and the marker set with bytes after them: refused alike.
    for (const std::string& path : {study, set}) {
        const std::string bytes = orv_test::ReadFile(path);
        ASSERT_FALSE(bytes.empty());
        const std::string longer = Tmp("longer" + fs::path(path).extension().string());
        WriteBytes(longer, bytes + junk);
        ExpectRefused(longer, kFormat);
    }
}

TEST_F(DocumentFilesReadWhole, AMarkerSetUnderASimulationNameIsRefused) {
    // The marker set's file begins with a whole Simulation part: read as a .sim it would
    // open without its markers, its tables and its source, and a save would write that
    // smaller document over the user's file.
    const std::string set = Tmp("screen.set");
    ASSERT_NO_FATAL_FAILURE(SaveExampleMarkerSet(set));
    ASSERT_NO_FATAL_FAILURE(OpenTheUsersSample());
    const std::string renamed = Tmp("screen.sim");
    fs::copy_file(set, renamed);
    ExpectRefused(renamed, kFormat);
}

TEST_F(DocumentFilesReadWhole, AFileFarLargerThanAnyDocumentIsRefusedAtOnce) {
    ASSERT_NO_FATAL_FAILURE(OpenTheUsersSample());
    struct Case {
        const char* name;
        uint64_t size;
    };
    const Case cases[] = {
        {"past-the-limit.smp", uint64_t{orv::CDocument::kMaxFileSize} + 1},
        {"two-gib-less-one.sim", (uint64_t{1} << 31) - 1},
        {"four-gib.set", uint64_t{1} << 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Tmp(c.name);
        MakeSparse(path, c.size);
        // Only the check made before reading gives this message: a file read whole would
        // have failed as "Unexpected file format." (or not at all, for zeros).
        ExpectRefused(path, "The file " + path + " is too large to be a document of this program.");
    }
}

TEST_F(DocumentFilesReadWhole, TheProgramsOwnFilesStillOpen) {
    const std::string study = Tmp("study.sim");
    ASSERT_NO_FATAL_FAILURE(SaveStudy(study));
    const std::string set = Tmp("screen.set");
    ASSERT_NO_FATAL_FAILURE(SaveExampleMarkerSet(set));
    m_boxes->Clear();

    for (const char* name : {"example.smp", "markers.smp"}) {
        SCOPED_TRACE(name);
        auto* doc = dynamic_cast<orv::CVesku1Doc*>(m_app->OpenDocumentFile(orv_test::ExampleCopy(name)));
        ASSERT_NE(doc, nullptr);
        Pump();
        EXPECT_GT(doc->m_nIndividuals, 0);
        EXPECT_FALSE(doc->IsModified());
    }
    auto* sim = dynamic_cast<orv::CSimulDoc*>(m_app->OpenDocumentFile(study));
    ASSERT_NE(sim, nullptr);
    Pump();
    EXPECT_EQ(dynamic_cast<orv::CMarkerSetDoc*>(sim), nullptr);
    EXPECT_EQ(sim->computeModels.size(), 2u);
    EXPECT_EQ(sim->seance.iterations.size(), 3u);
    auto* markers = dynamic_cast<orv::CMarkerSetDoc*>(m_app->OpenDocumentFile(set));
    ASSERT_NE(markers, nullptr);
    Pump();
    EXPECT_EQ(markers->markerList.size(), 20u);
    EXPECT_FALSE(markers->sourcePath.empty());
    EXPECT_TRUE(m_boxes->Texts().empty());
}

}  // namespace
