/*
 * Exercises the document base class through NumbersDoc, which serializes a count followed by that
 * many ints. A save writes Serialize's bytes, clears the modified flag and leaves no extra file,
 * while a failed save keeps the old file and the flag. A load empties the contents first, and a
 * failed load reports one message and leaves the document empty and unmodified. Further tests
 * cover view notices and detaching, the SaveModified prompt and how SetPathName sets path and
 * title.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>

#include "framework/core/document.h"
#include "framework/core/msgbox.h"
#include "tests/common/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using orv::CArchive;
using orv::CDocument;

// A document of a few numbers: an int count, then the ints. It can be told to fail while
// storing, to show that a failed save keeps the old file.
class NumbersDoc : public CDocument {
public:
    std::vector<int32_t> numbers;
    // Throws after the count and the first number are written, so a failed save has already
    // produced partial output.
    bool failStore = false;
    int deleteCalls = 0;

    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << static_cast<int32_t>(numbers.size());
            for (size_t i = 0; i < numbers.size(); ++i) {
                if (failStore && i == 1)
                    throw orv::CArchiveException(orv::CArchiveException::generic, "cannot store");
                ar << numbers[i];
            }
        } else {
            int32_t n = 0;
            ar >> n;
            // Each int takes four bytes, so a count larger than what remains cannot be read;
            // refusing it before the loop makes a corrupt count such as 0x7FFFFFFF fail at once.
            if (n < 0 || static_cast<size_t>(n) > ar.Remaining() / 4)
                throw orv::CArchiveException(orv::CArchiveException::badCount, "count");
            for (int32_t i = 0; i < n; ++i) {
                int32_t v = 0;
                ar >> v;
                numbers.push_back(v);
            }
        }
    }
    void DeleteContents() override {
        ++deleteCalls;
        numbers.clear();
    }
};

class RecordingView : public orv::CViewBase {
public:
    struct Notice {
        orv::CViewBase* sender;
        intptr_t hint;
        orv::CObject* object;
    };
    std::vector<Notice> notices;
    // Records every notice so tests can check who was told and with what.
    void OnUpdate(orv::CViewBase* sender, intptr_t hint, orv::CObject* object) override {
        notices.push_back({sender, hint, object});
    }
};

class Document : public orv_test::ScratchDirTest {
protected:
    // Counts every entry, not only the target, so a temporary file left by a save shows up.
    size_t EntriesInDir() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
};

TEST_F(Document, SaveWritesSerializedBytesAndOpenReadsThemBack) {
    orv::MessageBoxRecorder boxes;
    NumbersDoc doc;
    doc.numbers = {7, -2};
    doc.SetModifiedFlag();
    const fs::path file = dir / "n.smp";
    ASSERT_TRUE(doc.OnSaveDocument(file));
    EXPECT_FALSE(doc.IsModified());
    // Little-endian int32s: count 2, then 7, then -2 as FE FF FF FF.
    const std::vector<uint8_t> expected = {2, 0, 0, 0, 7, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(ReadFile(file), expected);
    EXPECT_EQ(EntriesInDir(), 1u) << "no temporary file may stay behind";

    NumbersDoc loaded;
    loaded.numbers = {99};  // replaced: a load starts from empty contents
    ASSERT_TRUE(loaded.OnOpenDocument(file));
    EXPECT_EQ(loaded.numbers, (std::vector<int32_t>{7, -2}));
    EXPECT_FALSE(loaded.IsModified());
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(Document, FailedLoadsReportTheLibraryMessageAndLeaveNothingHalfRead) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;  // empty with missing=true: no file at all
        bool missing;
        std::string message;
    };
    // "truncated" gives count 3 with 6 bytes left, and 6 / 4 = 1 < 3, so the count check rejects
    // it; "empty" fails reading the count; "bad count" is 0x7FFFFFFF. All three give the same
    // message.
    const Case cases[] = {
        {"truncated", {3, 0, 0, 0, 1, 0, 0, 0, 2, 0}, false, "Unexpected file format."},
        {"empty", {}, false, "Unexpected file format."},
        {"bad count", {0xFF, 0xFF, 0xFF, 0x7F}, false, "Unexpected file format."},
        {"missing", {}, true, "absent.smp contains an invalid path."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orv::MessageBoxRecorder boxes;
        const fs::path file = dir / (c.missing ? "absent.smp" : "bad.smp");
        if (!c.missing) WriteFile(file, c.bytes);
        NumbersDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(file));
        EXPECT_TRUE(doc.numbers.empty());
        EXPECT_FALSE(doc.IsModified());
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.message);
        EXPECT_EQ(boxes.Boxes()[0].caption, "vesku1");
    }
}

TEST_F(Document, FailedSaveKeepsTheOldFile) {
    const fs::path file = dir / "keep.smp";
    const std::vector<uint8_t> old = {1, 2, 3, 4, 5};
    WriteFile(file, old);
    // A mode other than the default lets the later good save show that the replacement keeps the
    // old permissions.
    chmod(file.c_str(), 0640);

    {
        orv::MessageBoxRecorder boxes;
        NumbersDoc doc;
        doc.numbers = {1, 2, 3};
        doc.failStore = true;
        doc.SetModifiedFlag();
        // Storing fails after partial output; the checks below show none of it reached the target.
        EXPECT_FALSE(doc.OnSaveDocument(file));
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Failed to save document."});
        EXPECT_EQ(ReadFile(file), old);
        EXPECT_EQ(EntriesInDir(), 1u);
    }
    {
        // A good save replaces the file and keeps its permissions.
        NumbersDoc doc;
        doc.numbers = {5};
        ASSERT_TRUE(doc.OnSaveDocument(file));
        EXPECT_EQ(ReadFile(file), (std::vector<uint8_t>{1, 0, 0, 0, 5, 0, 0, 0}));
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
    {
        orv::MessageBoxRecorder boxes;
        NumbersDoc doc;
        // The folder does not exist, so the file cannot be written; the message names only the
        // file's name.
        EXPECT_FALSE(doc.OnSaveDocument(dir / "no-such-folder" / "x.smp"));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"x.smp contains an invalid path."});
    }
}

TEST_F(Document, UpdateAllViewsSkipsTheSenderAndViewsDetachOnEitherSide) {
    RecordingView a, b;
    int marker = 0;
    {
        NumbersDoc doc;
        doc.AddView(&a);
        doc.AddView(&b);
        EXPECT_EQ(a.GetDocument(), &doc);
        // The sender a gets no notice; marker only supplies a distinct pointer to pass as the
        // object.
        doc.UpdateAllViews(&a, 5, reinterpret_cast<orv::CObject*>(&marker));
        EXPECT_TRUE(a.notices.empty());
        ASSERT_EQ(b.notices.size(), 1u);
        EXPECT_EQ(b.notices[0].sender, &a);
        EXPECT_EQ(b.notices[0].hint, 5);
        {
            RecordingView c;
            doc.AddView(&c);
        }  // a destroyed view leaves the list
        // The destruction of c took it out of the list, leaving a and b.
        EXPECT_EQ(doc.GetViews().size(), 2u);
        doc.RemoveView(&a);
        EXPECT_EQ(a.GetDocument(), nullptr);
        // A null sender skips no one, but a has been removed, so only b gets this second notice.
        doc.UpdateAllViews(nullptr);
        EXPECT_TRUE(a.notices.empty());
        EXPECT_EQ(b.notices.size(), 2u);
    }
    EXPECT_EQ(b.GetDocument(), nullptr);  // the document's end detaches its views
}

TEST_F(Document, SaveModifiedAsksByNameAndFollowsTheAnswer) {
    struct Case {
        const char* name;
        bool modified;
        bool hasPath;
        int answer;
        bool expectResult;
        bool expectSaved;
    };
    // An answer of 0 scripts no reply; with "yes" but no path the save does not happen and
    // SaveModified returns false.
    const Case cases[] = {
        {"unmodified, no question", false, true, 0, true, false},
        {"cancel", true, true, orv::IDCANCEL, false, false},
        {"no", true, true, orv::IDNO, true, false},
        {"yes saves", true, true, orv::IDYES, true, true},
        {"yes without a path", true, false, orv::IDYES, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "ask.smp";
        // Removed each time so exists() reflects only this case's save.
        fs::remove(file);
        orv::MessageBoxRecorder boxes;
        if (c.answer != 0) boxes.Answer(c.answer);
        NumbersDoc doc;
        doc.numbers = {1};
        doc.SetTitle("Sample1");
        if (c.hasPath) doc.SetPathName(file.string());
        doc.SetModifiedFlag(c.modified);
        EXPECT_EQ(doc.SaveModified(), c.expectResult);
        EXPECT_EQ(fs::exists(file), c.expectSaved);
        if (!c.modified) {
            EXPECT_TRUE(boxes.Boxes().empty());
            continue;
        }
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        // The prompt uses the file's name when there is a path, otherwise the title.
        EXPECT_EQ(boxes.Boxes()[0].text, c.hasPath ? "Save changes to ask.smp?" : "Save changes to Sample1?");
        // Masked so only the button set is compared, whatever icon or other bits are set.
        EXPECT_EQ(boxes.Boxes()[0].flags & orv::MB_TYPEMASK, orv::MB_YESNOCANCEL);
    }
}

TEST_F(Document, PathNameSetsTheTitleToTheFileName) {
    NumbersDoc doc;
    doc.SetPathName("/data/samples/fam.smp");
    EXPECT_EQ(doc.GetPathName(), "/data/samples/fam.smp");
    EXPECT_EQ(doc.GetTitle(), "fam.smp");
    // A relative name (a file given on the command line) is stored absolute.
    doc.SetPathName("samples/../fam.smp");
    EXPECT_EQ(doc.GetPathName(), std::filesystem::current_path().string() + "/fam.smp");
    EXPECT_EQ(doc.GetTitle(), "fam.smp");
}

}  // namespace
