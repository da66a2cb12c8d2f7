// An import reads what the file holds, through the real commands: a UTF-8 byte-order mark at
// the start of the file is no part of its first field (Sample/Import of a tab-delimited and of
// a fixed-width file, Edit/Add Trait/From Table into the example, Edit/Add Trait/From Text
// File), with and without a names line; a UTF-16 file (with or without its byte-order mark)
// and a file with NUL bytes are refused before any panel on every route; a fixed-width UTF-8
// table is cut in the characters the Column Adjustment dialog shows; and an empty field of a
// marker or text column is a missing value, also when the column has a missing-value text of
// its own.
#include <QPointer>

#include "framework/core/missing.h"
#include "framework/core/text.h"
#include "sample/ui/columnadjustdlg.h"
#include "import_ui_fixture.h"
#include "res/resource.h"
#include "sample/import_session.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_importui;
using orv::CImportColumnsDlg;
using orv::TraitChar;

const std::string kMark = "\xEF\xBB\xBF";

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        out.push_back(text.substr(pos, end - pos));
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

class ImportReadsWhatTheFileHolds : public ImportApp {
protected:
    // An empty sample window: the program's first, then one of Sample/New.
    orv::CVesku1View* EmptySample() {
        if (!m_started) {
            m_started = true;
            return StartEmpty();
        }
        Frame()->OnCommand(orv::res::ID_FILE_NEW);
        Pump();
        return ActiveView();
    }
    // The example sample opened from a copy.
    orv::CVesku1View* Example() {
        if (!m_started) {
            m_started = true;
            if (!Start()) return nullptr;
        }
        if (m_app->OpenDocumentFile(orv_test::ExampleCopy("example.smp")) == nullptr) return nullptr;
        Pump();
        return ActiveView();
    }
    static void Choose(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // Column (1-based) becomes a trait of type entry `type` (2 text, 3 marker) with that
    // missing-value text.
    static void SetColumn(CImportColumnsDlg* panel, int column, int type, const std::string& missing) {
        panel->Spin(CImportColumnsDlg::IDC_COLUMN)->setValue(column);
        Choose(panel->TypeList(), type);
        Control<QLineEdit>(panel, CImportColumnsDlg::IDC_MISSING)->setText(QString::fromStdString(missing));
    }
    static std::string Text(const orv::CVesku1Doc& doc, const TraitChar& t, size_t row) {
        const int32_t code = doc.ptextmas[static_cast<size_t>(t.m_nSlot)][row];
        return code < 1 ? std::string() : t.Phenotypes->GetName(code);
    }
    static int32_t RowOf(const orv::CVesku1Doc& doc, const std::string& ped, const std::string& ind) {
        for (size_t i = 0; i < doc.indList.size(); ++i)
            if (doc.indList[i]->GetPedigreeCode() == ped && doc.indList[i]->GetIndividualCode() == ind)
                return static_cast<int32_t>(i);
        return -1;
    }
    bool m_started = false;
};

TEST_F(ImportReadsWhatTheFileHolds, SampleImportOfATabFileWithAByteOrderMark) {
    const std::string rows = "P1\t1\t\t\t1\t0\t170\nP1\t2\t\t\t2\t0\t160\nP1\t3\t1\t2\t1\t0\t175\n";
    for (const bool names : {false, true}) {
        SCOPED_TRACE(names ? "with a names line" : "without a names line");
        orv::CVesku1View* view = EmptySample();
        ASSERT_NE(view, nullptr);
        orv::CVesku1Doc* doc = view->GetDocument();
        const std::string text = kMark + (names ? "Ped\tId\tFa\tMo\tSex\tPb\tHeight\n" : "") + rows;
        CImportColumnsDlg* panel = ImportThroughMenu(view, WriteFixture("mark.txt", text));
        ASSERT_NE(panel, nullptr);
        if (names) {
            panel->Spin(CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
            panel->Spin(CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
            // The first column's title as the line spells it.
            EXPECT_EQ(view->m_import.titles[1], "Ped");
        }
        EXPECT_EQ(view->m_import.parser.GetField(view->m_import.lines[0], 0), names ? "Ped" : "P1");
        m_boxes->Clear();
        PressOk(panel);
        EXPECT_TRUE(m_boxes->Texts().empty()) << m_boxes->Texts().front();
        ASSERT_EQ(doc->m_pImport, nullptr);
        ASSERT_EQ(doc->m_nIndividuals, 3);
        EXPECT_EQ(doc->indList[0]->GetPedigreeCode(), "P1");
        EXPECT_EQ(doc->sampleList.size(), 1u);
        ASSERT_EQ(doc->traitList.size(), 1u);
        EXPECT_EQ(doc->traitList[0]->m_strName, names ? "Height" : "Trait 1");
        EXPECT_EQ(doc->pmas[static_cast<size_t>(doc->traitList[0]->m_nSlot)][0], 170);
    }
}

TEST_F(ImportReadsWhatTheFileHolds, SampleImportOfAFixedWidthFileWithAByteOrderMark) {
    orv::CVesku1View* view = EmptySample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    // The longest line (the sample line of the layout) is the last one.
    m_files->Answer(WriteFixture("mark_fixed.txt", kMark + "P1 1 - - 1 0 170\nP1 2 - - 2 0 160\nP1 3 1 2 1 0 1750\n"));
    orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }},
                                {"332", [](QWidget* d) { Click(d, orv::IDOK); }}});
    Frame()->OnCommand(orv::res::ID_SAMPLE_IMPORT);
    Pump();
    EXPECT_EQ(steps.Done(), 2u);
    const orv::CImportSession& s = view->m_import;
    ASSERT_EQ(doc->m_pImport, &s);
    ASSERT_EQ(s.columnCount, 7);
    // Every line is cut alike: the mark takes no place in the first.
    for (size_t l = 0; l < 3; ++l) {
        EXPECT_EQ(s.parser.GetField(s.lines[l], 0), "P1") << l;
        EXPECT_EQ(s.parser.GetField(s.lines[l], 1), " " + std::to_string(l + 1)) << l;
    }
}

TEST_F(ImportReadsWhatTheFileHolds, AddTraitFromTableWithAByteOrderMark) {
    for (const bool names : {false, true}) {
        SCOPED_TRACE(names ? "with a names line" : "without a names line");
        orv::CVesku1View* view = Example();
        ASSERT_NE(view, nullptr);
        orv::CVesku1Doc* doc = view->GetDocument();
        const size_t traits = doc->traitList.size();
        m_files->Answer(WriteFixture("mark_table.txt", kMark + (names ? "Pedigree\tIndivid\tWeight\n" : "") +
                                                           "P01\t1\t81.5\nP01\t3\t70.25\nP02\t2\t66\n"));
        orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }}});
        Frame()->OnCommand(orv::res::ID_ADD_TRAIT_FROM_TABLE);
        Pump();
        CImportColumnsDlg* panel = Panel(view);
        ASSERT_NE(panel, nullptr);
        if (names) {
            panel->Spin(CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
            panel->Spin(CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
            EXPECT_EQ(view->m_import.titles[1], "Pedigree");
        }
        m_boxes->Clear();
        PressOk(panel);
        // Every row names an individual of the sample: nothing to ask.
        EXPECT_TRUE(m_boxes->Texts().empty()) << m_boxes->Texts().front();
        ASSERT_EQ(doc->m_pImport, nullptr);
        ASSERT_EQ(doc->traitList.size(), traits + 1);
        const float* weight = doc->pxmas[static_cast<size_t>(doc->traitList.back()->m_nSlot)].get();
        EXPECT_EQ(weight[RowOf(*doc, "P01", "1")], 81.5f);
        EXPECT_EQ(weight[RowOf(*doc, "P01", "3")], 70.25f);
        EXPECT_EQ(weight[RowOf(*doc, "P02", "2")], 66.0f);
    }
}

TEST_F(ImportReadsWhatTheFileHolds, AddTraitFromTextFileWithAByteOrderMark) {
    orv::CVesku1View* view = Example();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    for (const bool names : {false, true}) {
        SCOPED_TRACE(names ? "with a names line" : "without a names line");
        m_files->Answer(WriteFixture("mark_values.txt", kMark + (names ? "Ped\tId\tValue\n" : "") +
                                                            "P01\t1\t5\nP01\t2\t6\nP01\t3\t7\n"));
        const size_t traits = doc->traitList.size();
        m_boxes->Clear();
        Frame()->OnCommand(orv::res::ID_ADD_TRAIT_FROM_TEXT);
        Pump();
        ASSERT_EQ(doc->traitList.size(), traits + 1);
        const TraitChar& t = *doc->traitList.back();
        if (names) {
            // The names line is a record of its own, unmatched as the file spells it; its
            // text makes the trait a text trait.
            ASSERT_FALSE(m_boxes->Texts().empty());
            EXPECT_EQ(m_boxes->Texts()[0], "Number of unidentified strings 1.\r\nCodes not found: str. 1|Ped|Id;");
            EXPECT_EQ(t.m_nType, TraitChar::kText);
            EXPECT_EQ(Text(*doc, t, 0), "5");
        } else {
            EXPECT_TRUE(m_boxes->Texts().empty()) << m_boxes->Texts().front();
            ASSERT_EQ(t.m_nType, TraitChar::kInteger);
            EXPECT_EQ(doc->pmas[static_cast<size_t>(t.m_nSlot)][0], 5);
            EXPECT_EQ(doc->pmas[static_cast<size_t>(t.m_nSlot)][2], 7);
        }
    }
}

// The text in UTF-16 ("Unicode Text" of spreadsheet programs), little- or big-endian, with
// its byte-order mark.
std::string Utf16(const std::string& text, bool bigEndian) { return orv_test::Utf16Text(text, bigEndian, true); }

// A UTF-16 file is refused on every route that imports a text file, before the column panel
// or the layout dialog: one message names the file and says to save it as UTF-8 or plain
// text, and the sample is left as it was.
TEST_F(ImportReadsWhatTheFileHolds, AUtf16FileIsRefusedBeforeThePanel) {
    const struct {
        const char* route;
        uint32_t command;
        bool example;       // into the example (else into an empty sample)
        const char* text;   // the table, in ASCII
    } routes[] = {
        {"Sample/Import of a tab-delimited table", orv::res::ID_SAMPLE_IMPORT, false,
         "P1\t1\t\t\t1\t0\t170\nP1\t2\t\t\t2\t0\t160\nP1\t3\t1\t2\t1\t0\t175\n"},
        {"Sample/Import of a fixed-width table", orv::res::ID_SAMPLE_IMPORT, false,
         "P1 1 - - 1 0 170\nP1 2 - - 2 0 160\nP1 3 1 2 1 0 175\n"},
        {"Edit/Add Trait/From Table", orv::res::ID_ADD_TRAIT_FROM_TABLE, true, "P01\t1\t81.5\nP01\t3\t70.25\n"},
        {"Edit/Add Trait/From Text File", orv::res::ID_ADD_TRAIT_FROM_TEXT, true, "P01\t1\t5\nP01\t2\t6\n"},
    };
    int n = 0;
    for (const auto& r : routes)
        for (const bool big : {false, true}) {
            SCOPED_TRACE(std::string(r.route) + (big ? ", FE FF" : ", FF FE"));
            orv::CVesku1View* view = r.example ? Example() : EmptySample();
            ASSERT_NE(view, nullptr);
            orv::CVesku1Doc* doc = view->GetDocument();
            doc->SetModifiedFlag(false);
            const size_t traits = doc->traitList.size();
            const int32_t individuals = doc->m_nIndividuals;
            const std::string path = WriteFixture("unicode" + std::to_string(n++) + ".txt", Utf16(r.text, big));
            m_files->Answer(path);
            m_boxes->Clear();
            // The options of the import are asked before the file; the layout of a fixed-width
            // table would be asked after it.
            orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }},
                                        {"332", [](QWidget* d) { Click(d, orv::IDOK); }}});
            Frame()->OnCommand(r.command);
            Pump();
            EXPECT_EQ(steps.Done(), r.command == orv::res::ID_ADD_TRAIT_FROM_TEXT ? 0u : 1u);
            EXPECT_EQ(m_boxes->Texts(),
                      std::vector<std::string>{"The file " + path +
                                               " is UTF-16 (Unicode) text and cannot be imported. Save it as UTF-8 "
                                               "or plain text and import that file."});
            EXPECT_EQ(doc->m_pImport, nullptr);
            EXPECT_EQ(Panel(view), nullptr);
            EXPECT_EQ(doc->traitList.size(), traits);
            EXPECT_EQ(doc->m_nIndividuals, individuals);
            EXPECT_FALSE(doc->IsModified());
        }
}

// A right-aligned fixed-width table with one space between its columns and names of
// letters beyond ASCII, imported through Sample/Import with the columns set in the Column
// Adjustment dialog on the characters it shows: every cell arrives whole, in UTF-8 as in
// Latin-1 (where every character is one byte). Cutting the UTF-8 lines by bytes shifted the
// cells after a name with an umlaut: 11.5 read 1.5 and the name took the lost digit.
TEST_F(ImportReadsWhatTheFileHolds, AFixedWidthUtf8TableIsCutInTheCharactersShown) {
    struct Row {
        const char* ind;
        const char* name;  // UTF-8
        float wert;
    };
    const Row rows[] = {{"1", "J\u00e4\u00e4", 11.5f},
                        {"2", "\u00d6st", 22.0f},
                        {"3", "\u00c4rm", 40.0f},
                        {"4", "Bob", 7.5f},
                        {"5", "L\u00fc\u00fc", 12.0f}};
    const std::string utf8 =
        "P01 1 - - 1 0 J\u00e4\u00e4 11.5\n"
        "P01 2 - - 2 0 \u00d6st 22.0\n"
        "P01 3 1 2 1 0 \u00c4rm 40.0\n"
        "P01 4 1 2 2 0 Bob  7.5\n"
        "P01 5 1 2 1 0 L\u00fc\u00fc 12.0\n";
    // Ped, Id, Fa, Mo, Sex, Pb, Name: each column after the first with its space; Wert takes
    // the rest of the line (and the position past its end).
    const std::vector<int> widths = {3, 2, 2, 2, 2, 2, 4};
    for (const bool latin1 : {false, true}) {
        SCOPED_TRACE(latin1 ? "Latin-1" : "UTF-8");
        orv::CVesku1View* view = EmptySample();
        ASSERT_NE(view, nullptr);
        orv::CVesku1Doc* doc = view->GetDocument();
        const std::string bytes = latin1 ? orv::Utf8ToCp1252(utf8) : utf8;
        m_files->Answer(WriteFixture(latin1 ? "names_latin1.txt" : "names_utf8.txt", bytes));
        std::vector<std::string> shown;
        orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }},
                                    {"332", [&](QWidget* d) {
                                         auto* dlg = dynamic_cast<orv::CColumnAdjustDlg*>(d);
                                         ASSERT_NE(dlg, nullptr);
                                         orv::CFixedColumnsDlg& preview = dlg->m_columns;
                                         for (int r = 0; r < 5; ++r) shown.push_back(preview.m_layout.DisplayLine(r));
                                         // The user drags every divider onto the characters shown.
                                         const int cw = preview.m_layout.charWidth;
                                         for (size_t i = 0; i < widths.size(); ++i)
                                             preview.OnEndTrack(static_cast<int>(i), widths[i] * cw);
                                         const auto set = dlg->Widths();
                                         EXPECT_EQ(std::vector<int>(set.begin(), set.begin() + 9),
                                                   (std::vector<int>{3, 2, 2, 2, 2, 2, 4, 6, 0}));
                                         Click(d, orv::IDOK);
                                     }}});
        Frame()->OnCommand(orv::res::ID_SAMPLE_IMPORT);
        Pump();
        ASSERT_EQ(steps.Done(), 2u);
        // The dialog shows the lines of either file as the same characters.
        EXPECT_EQ(shown, SplitLines(utf8));
        CImportColumnsDlg* panel = Panel(view);
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(view->m_import.columnCount, 8);
        m_boxes->Clear();
        PressOk(panel);
        EXPECT_TRUE(m_boxes->Texts().empty()) << m_boxes->Texts().front();
        ASSERT_EQ(doc->m_pImport, nullptr);
        ASSERT_EQ(doc->m_nIndividuals, 5);
        ASSERT_EQ(doc->traitList.size(), 2u);
        const TraitChar& name = *doc->traitList[0];
        const TraitChar& wert = *doc->traitList[1];
        ASSERT_EQ(name.m_nType, TraitChar::kText);
        ASSERT_EQ(wert.m_nType, TraitChar::kReal);
        for (const Row& r : rows) {
            SCOPED_TRACE(r.ind);
            const int32_t at = RowOf(*doc, "P01", r.ind);
            ASSERT_GE(at, 0);
            // The name as the file stores it, no byte more or less.
            EXPECT_EQ(Text(*doc, name, static_cast<size_t>(at)), latin1 ? orv::Utf8ToCp1252(r.name) : r.name);
            EXPECT_EQ(doc->pxmas[static_cast<size_t>(wert.m_nSlot)][at], r.wert);
        }
        EXPECT_EQ(doc->indList[static_cast<size_t>(RowOf(*doc, "P01", "2"))]->GetSex(), 2);
    }
}

// UTF-16 written without a byte-order mark (as some tools write it) and a file with a stray
// NUL byte are refused on every route before any panel or dialog, with the file named, under
// the caption of the route's other messages ("ORV" on the routes of the column panel, the
// program's title on Add Trait/From Text File, whose messages have no caption of their own);
// so is UTF-16 with its mark. Nothing of the sample changes, and no trait is made.
TEST_F(ImportReadsWhatTheFileHolds, AFileWithNulBytesIsRefusedBeforeThePanel) {
    const struct Route {
        const char* route;
        uint32_t command;
        bool example;
        const char* text;
        const char* caption;
    } routes[] = {
        {"Sample/Import of a tab-delimited table", orv::res::ID_SAMPLE_IMPORT, false,
         "P1\t1\t\t\t1\t0\t170\r\nP1\t2\t\t\t2\t0\t160\r\nP1\t3\t1\t2\t1\t0\t175\r\n", "ORV"},
        {"Sample/Import of a fixed-width table", orv::res::ID_SAMPLE_IMPORT, false,
         "P1 1 - - 1 0 170\r\nP1 2 - - 2 0 160\r\nP1 3 1 2 1 0 175\r\n", "ORV"},
        {"Edit/Add Trait/From Table", orv::res::ID_ADD_TRAIT_FROM_TABLE, true,
         "Pedigree\tIndivid\tWeight\r\nP01\t1\t81.5\r\nP01\t3\t70.25\r\n", "ORV"},
        {"Edit/Add Trait/From Text File", orv::res::ID_ADD_TRAIT_FROM_TEXT, true, "P01\t1\t5\r\nP01\t2\t6\r\n",
         "vesku1"},
    };
    auto utf16 = [](const std::string& text, bool bigEndian) { return orv_test::Utf16Text(text, bigEndian, false); };
    enum Form { kLittle, kBig, kMarked, kStrayNul };
    int n = 0;
    for (const Route& r : routes)
        for (const Form form : {kLittle, kBig, kMarked, kStrayNul}) {
            SCOPED_TRACE(std::string(r.route) + ", form " + std::to_string(form));
            orv::CVesku1View* view = r.example ? Example() : EmptySample();
            ASSERT_NE(view, nullptr);
            orv::CVesku1Doc* doc = view->GetDocument();
            doc->SetModifiedFlag(false);
            const size_t traits = doc->traitList.size();
            const int32_t individuals = doc->m_nIndividuals;
            std::string bytes = form == kMarked ? Utf16(r.text, false) : utf16(r.text, form == kBig);
            if (form == kStrayNul) bytes = std::string(r.text) + '\0' + '\n';
            const std::string path = WriteFixture("nul" + std::to_string(n++) + ".txt", bytes);
            m_files->Answer(path);
            m_boxes->Clear();
            orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }},
                                        {"332", [](QWidget* d) { Click(d, orv::IDOK); }}});
            Frame()->OnCommand(r.command);
            Pump();
            // Only the options before the file.
            EXPECT_EQ(steps.Done(), r.command == orv::res::ID_ADD_TRAIT_FROM_TEXT ? 0u : 1u);
            const std::string message =
                form == kStrayNul ? "The file " + path + " is not a text file and cannot be imported."
                                  : "The file " + path +
                                        " is UTF-16 (Unicode) text and cannot be imported. Save it as UTF-8 or plain "
                                        "text and import that file.";
            const std::vector<orv::RecordedBox> boxes = m_boxes->Boxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, message);
            EXPECT_EQ(boxes[0].caption, r.caption);
            EXPECT_EQ(doc->m_pImport, nullptr);
            EXPECT_EQ(Panel(view), nullptr);
            EXPECT_EQ(doc->traitList.size(), traits);
            EXPECT_EQ(doc->m_nIndividuals, individuals);
            EXPECT_FALSE(doc->IsModified());
        }
}

// A marker column with the missing-value text 0/0 and a text column with NA, both with empty
// fields: an empty field is missing as the missing-value text is; the marker stays a marker
// and the text trait has no category of empty text.
TEST_F(ImportReadsWhatTheFileHolds, AnEmptyFieldOfAMarkerOrTextColumnIsMissing) {
    orv::CVesku1View* view = EmptySample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    const std::string text =
        "Ped\tId\tFa\tMo\tSex\tPb\tM1\tSmoking\n"
        "P1\t1\t\t\t1\t0\t1/2\tnever\n"
        "P1\t2\t\t\t2\t0\t0/0\tNA\n"
        "P1\t3\t1\t2\t1\t0\t\t\n"
        "P1\t4\t1\t2\t2\t0\t2/2\tcurrent\n"
        "P1\t5\t1\t2\t1\t0\t\tnever\n"
        "P1\t6\t1\t2\t2\t0\t1/1\t\n";
    CImportColumnsDlg* panel = ImportThroughMenu(view, WriteFixture("empty_fields.txt", text));
    ASSERT_NE(panel, nullptr);
    panel->Spin(CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
    panel->Spin(CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
    SetColumn(panel, 7, 3, "0/0");
    SetColumn(panel, 8, 2, "NA");
    m_boxes->Clear();
    PressOk(panel);
    EXPECT_TRUE(m_boxes->Texts().empty()) << m_boxes->Texts().front();
    ASSERT_EQ(doc->m_pImport, nullptr);
    ASSERT_EQ(doc->m_nIndividuals, 6);
    ASSERT_EQ(doc->traitList.size(), 2u);
    const TraitChar& marker = *doc->traitList[0];
    const TraitChar& smoking = *doc->traitList[1];
    ASSERT_EQ(marker.m_nType, TraitChar::kMarker);
    ASSERT_EQ(smoking.m_nType, TraitChar::kText);
    const std::vector<std::string> genotypes = {"1/2", "", "", "2/2", "", "1/1"};
    const std::vector<std::string> smokers = {"never", "", "", "current", "never", ""};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(Text(*doc, marker, i), genotypes[i]) << i;
        EXPECT_EQ(Text(*doc, smoking, i), smokers[i]) << i;
    }
    // Only the texts the file holds are codes.
    EXPECT_EQ(marker.Phenotypes->m_codes.size(), 3u);
    EXPECT_EQ(smoking.Phenotypes->m_codes.size(), 2u);
    ASSERT_TRUE(marker.Loci);
    EXPECT_EQ(marker.Loci->GetLocus(0)->m_alleles.m_codes.size(), 2u);
}

}  // namespace
