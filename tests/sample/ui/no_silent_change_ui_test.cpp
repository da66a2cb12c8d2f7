// Numbers that their columns cannot hold as they are, through the real program: Sample/Import
// of a text file, a workbook and a dBASE file, Edit/Add Trait/From Table and From Text File.
// The panel's OK names them before anything is imported; OK of that question leaves the
// panel for a correction (the column made Real, the numbers then come in as they are),
// Cancel ends the import with nothing imported.
#include <xlsxwriter.h>

#include <QPointer>
#include <functional>

#include "framework/core/missing.h"
#include "import_ui_fixture.h"
#include "res/resource.h"
#include "sample/import_session.h"
#include "tests/sample/unfit_fields_texts.h"

namespace {

using namespace orv_importui;
using orv::CImportColumnsDlg;
using orv::TraitChar;

using orv::unfittext::kNoNumberWhy;
using orv::unfittext::kNotWholeWhy;
using orv::unfittext::kOutOfRangeWhy;
using orv::unfittext::kWayBack;
const std::string kHeading = orv::unfittext::Heading(2);

// Four families of ten: two founders and eight children each. Data row r is member r % 10 + 1
// of pedigree P(r / 10 + 1); Count is r + 1, but rows 29 and 34 hold the two texts given.
using Row = std::vector<std::string>;
std::vector<Row> Families(const std::string& row29, const std::string& row34) {
    std::vector<Row> rows;
    for (int r = 0; r < 40; ++r) {
        const int m = r % 10 + 1;
        rows.push_back({"P" + std::to_string(r / 10 + 1), std::to_string(m), m > 2 ? "1" : "", m > 2 ? "2" : "",
                        m == 2 ? "2" : "1", "0", r == 29 ? row29 : r == 34 ? row34 : std::to_string(r + 1)});
    }
    return rows;
}
const Row kNames = {"Ped", "Id", "Fa", "Mo", "Sex", "Pb", "Count"};

std::string TextFile(const std::vector<Row>& rows) {
    std::string text;
    for (const Row& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) text += (c ? "\t" : "") + row[c];
        text += "\n";
    }
    return WriteFixture("families.txt", text);
}

// A workbook of one sheet: numbers as numbers, codes as texts, empty cells left out.
std::string Workbook(const std::vector<Row>& rows) {
    const std::string path = TmpPath("families.xlsx");
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(wb, "Families");
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& f = rows[r][c];
            if (f.empty()) continue;
            char* end = nullptr;
            const double v = std::strtod(f.c_str(), &end);
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(c);
            if (*end == '\0') {
                worksheet_write_number(sheet, row, col, v, nullptr);
            } else {
                worksheet_write_string(sheet, row, col, f.c_str(), nullptr);
            }
        }
    }
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
    return path;
}

// A dBASE III file: the first row names the fields (8 characters each, right-aligned values).
std::string DbfFile(const std::vector<Row>& rows) {
    const uint8_t width = 8;
    const size_t fields = rows[0].size();
    const uint16_t recordLength = static_cast<uint16_t>(1 + width * fields);
    const uint16_t headerLength = static_cast<uint16_t>(32 + 32 * fields + 1);
    std::string b(32, '\0');
    b[0] = 0x03;
    b[4] = static_cast<char>(rows.size() - 1);
    b[8] = static_cast<char>(headerLength & 0xFF), b[9] = static_cast<char>(headerLength >> 8);
    b[10] = static_cast<char>(recordLength & 0xFF), b[11] = static_cast<char>(recordLength >> 8);
    for (const std::string& name : rows[0]) {
        std::string d(32, '\0');
        d.replace(0, name.size(), name);
        d[11] = 'N';
        d[16] = static_cast<char>(width);
        b += d;
    }
    b += '\x0D';
    for (size_t r = 1; r < rows.size(); ++r) {
        b += ' ';
        for (const std::string& f : rows[r]) b += std::string(width - f.size(), ' ') + f;
    }
    b += '\x1A';
    return WriteFixture("families.dbf", b);
}

void Choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

class NoImportChangesAValueSilently : public ImportApp {
protected:
    // A new empty sample window (the program started for the first).
    orv::CVesku1View* NewSample() {
        if (!m_started) {
            m_started = true;
            return StartEmpty();
        }
        Frame()->OnCommand(orv::res::ID_FILE_NEW);
        Pump();
        return ActiveView();
    }
    // The program with a copy of the example sample.
    orv::CVesku1View* StartWithTheExample() {
        if (!Start() || m_app->OpenDocumentFile(orv_test::ExampleCopy("example.smp")) == nullptr) return nullptr;
        Pump();
        return ActiveView();
    }
    static void ChooseType(CImportColumnsDlg* panel, int column, int typeEntry) {
        panel->Spin(CImportColumnsDlg::IDC_COLUMN)->setValue(column);
        Choose(panel->TypeList(), typeEntry);
    }
    bool m_started = false;
};

// How each kind of file comes to the panel, and what the question names.
struct FileRoute {
    const char* name;
    std::function<std::string()> write;
    bool namesLine;  // line 1 names the columns (the data from line 2)
    std::string question;
    float row29, row34;  // the two numbers once the column is Real
};

std::vector<FileRoute> Routes() {
    auto withNames = [](std::vector<Row> rows) {
        rows.insert(rows.begin(), kNames);
        return rows;
    };
    return {
        {"tab-separated text", [=] { return TextFile(withNames(Families("2.5", "12.75"))); }, true,
         kHeading + "Column <Count>, string 31, individual P3|10: \"2.5\" is not a whole number\r\n"
                    "Column <Count>, string 36, individual P4|5: \"12.75\" is not a whole number\r\n" +
         kNotWholeWhy + kWayBack,
         2.5f, 12.75f},
        {"workbook", [=] { return Workbook(withNames(Families("2.675", "-3.5"))); }, true,
         kHeading + "Column <Count>, string 31, individual P3|10: \"2.675\" is not a whole number\r\n"
                    "Column <Count>, string 36, individual P4|5: \"-3.5\" is not a whole number\r\n" +
         kNotWholeWhy + kWayBack,
         2.675f, -3.5f},
        // No names line: record r is line r + 1.
        {"dBASE file", [=] { return DbfFile(withNames(Families("2.675", "1e10"))); }, false,
         kHeading + "Column <Count>, string 30, individual P3|10: \"2.675\" is not a whole number\r\n"
                    "Column <Count>, string 35, individual P4|5: \"1e10\" is out of range\r\n" +
         kNotWholeWhy + kOutOfRangeWhy + kWayBack,
         2.675f, orv::kMissingFloat},
    };
}

TEST_F(NoImportChangesAValueSilently, SampleImportAsksAndOkLeavesThePanelForTheColumnToBeMadeReal) {
    for (const FileRoute& route : Routes()) {
        SCOPED_TRACE(route.name);
        orv::CVesku1View* view = NewSample();
        ASSERT_NE(view, nullptr);
        orv::CVesku1Doc* doc = view->GetDocument();
        QPointer<CImportColumnsDlg> panel = ImportThroughMenu(view, route.write());
        ASSERT_FALSE(panel.isNull());
        if (route.namesLine) {
            panel->Spin(CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
            panel->Spin(CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
        }
        ASSERT_EQ(doc->m_pImport->types[6], TraitChar::kInteger);  // from its first ten lines
        m_boxes->Clear();
        m_boxes->Answer(orv::IDOK);
        PressOk(panel);
        ASSERT_EQ(m_boxes->Texts(), std::vector<std::string>{route.question});
        EXPECT_EQ(m_boxes->Boxes()[0].caption, "ORV");
        // Nothing imported; the panel stays for a correction.
        ASSERT_FALSE(panel.isNull());
        EXPECT_TRUE(panel->isVisible());
        EXPECT_NE(doc->m_pImport, nullptr);
        EXPECT_TRUE(doc->indList.empty());
        EXPECT_TRUE(doc->traitList.empty());
        EXPECT_FALSE(doc->IsModified());

        // Count made Real in the panel (and for the dBASE file 1e10 its missing value).
        ChooseType(panel, 7, 1);
        if (!route.namesLine)
            Control<QLineEdit>(panel, CImportColumnsDlg::IDC_MISSING)->setText("1e10");
        m_boxes->Clear();
        PressOk(panel);
        EXPECT_TRUE(m_boxes->Texts().empty()) << m_boxes->Texts().front();
        EXPECT_TRUE(panel.isNull() || !panel->isVisible());
        ASSERT_EQ(doc->m_pImport, nullptr);
        ASSERT_EQ(doc->indList.size(), 40u);
        ASSERT_EQ(doc->traitList.size(), 1u);
        const TraitChar& count = *doc->traitList[0];
        ASSERT_EQ(count.m_nType, TraitChar::kReal);
        const float* values = doc->pxmas[static_cast<size_t>(count.m_nSlot)].get();
        EXPECT_EQ(values[29], route.row29);
        EXPECT_EQ(values[34], route.row34);
        EXPECT_EQ(values[28], 29.0f);
        EXPECT_EQ(doc->indList[29]->GetPedigreeCode() + "|" + doc->indList[29]->GetIndividualCode(), "P3|10");
    }
}

TEST_F(NoImportChangesAValueSilently, SampleImportCancelledAtTheQuestionImportsNothing) {
    for (const FileRoute& route : Routes()) {
        SCOPED_TRACE(route.name);
        orv::CVesku1View* view = NewSample();
        ASSERT_NE(view, nullptr);
        orv::CVesku1Doc* doc = view->GetDocument();
        QPointer<CImportColumnsDlg> panel = ImportThroughMenu(view, route.write());
        ASSERT_FALSE(panel.isNull());
        if (route.namesLine) {
            panel->Spin(CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
            panel->Spin(CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
        }
        m_boxes->Clear();
        m_boxes->Answer(orv::IDCANCEL);
        PressOk(panel);
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{route.question});
        EXPECT_TRUE(panel.isNull() || !panel->isVisible());
        EXPECT_EQ(doc->m_pImport, nullptr);
        EXPECT_TRUE(doc->indList.empty());
        EXPECT_TRUE(doc->traitList.empty());
        EXPECT_EQ(doc->m_nIndividuals, 0);
        EXPECT_FALSE(doc->IsModified());
    }
}

TEST_F(NoImportChangesAValueSilently, AddTraitFromTableAsksBeforeTheSampleGetsATrait) {
    orv::CVesku1View* view = StartWithTheExample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    const size_t traits = doc->traitList.size();
    // The first fifteen individuals; Weight holds integers on lines 2 to 11.
    std::string text = "Pedigree\tIndivid\tWeight\n";
    for (int i = 0; i < 15; ++i) {
        const auto& ind = doc->indList[static_cast<size_t>(i)];
        text += ind->GetPedigreeCode() + "\t" + ind->GetIndividualCode() + "\t" +
                (i == 12 ? "81.5" : i == 14 ? "123456789" : std::to_string(60 + i)) + "\n";
    }
    const std::string member12 = doc->indList[12]->GetPedigreeCode() + "|" + doc->indList[12]->GetIndividualCode();
    const std::string member14 = doc->indList[14]->GetPedigreeCode() + "|" + doc->indList[14]->GetIndividualCode();
    const std::string question = kHeading + "Column <Weight>, string 14, individual " + member12 +
                                 ": \"81.5\" is not a whole number\r\nColumn <Weight>, string 16, individual " +
                                 member14 + ": \"123456789\" is out of range\r\n" +
         kNotWholeWhy +
                                 kOutOfRangeWhy + kWayBack;
    for (int answer : {orv::IDCANCEL, orv::IDOK}) {
        SCOPED_TRACE(answer == orv::IDOK ? "OK" : "Cancel");
        m_files->Answer(WriteFixture("weights.txt", text));
        orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }}});
        Frame()->OnCommand(orv::res::ID_ADD_TRAIT_FROM_TABLE);
        Pump();
        QPointer<CImportColumnsDlg> panel = Panel(view);
        ASSERT_FALSE(panel.isNull());
        panel->Spin(CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
        panel->Spin(CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
        ASSERT_EQ(doc->m_pImport->types[2], TraitChar::kInteger);
        m_boxes->Clear();
        m_boxes->Answer(answer);
        PressOk(panel);
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{question});
        EXPECT_EQ(doc->traitList.size(), traits);
        if (answer == orv::IDCANCEL) {
            EXPECT_TRUE(panel.isNull() || !panel->isVisible());
            EXPECT_EQ(doc->m_pImport, nullptr);
            continue;
        }
        ASSERT_FALSE(panel.isNull());
        EXPECT_TRUE(panel->isVisible());
        // Made Real, with 123456789 as its missing value.
        ChooseType(panel, 3, 1);
        Control<QLineEdit>(panel, CImportColumnsDlg::IDC_MISSING)->setText("123456789");
        m_boxes->Clear();
        PressOk(panel);
        EXPECT_TRUE(m_boxes->Texts().empty());
        ASSERT_EQ(doc->m_pImport, nullptr);
        ASSERT_EQ(doc->traitList.size(), traits + 1);
        const float* weight = doc->pxmas[static_cast<size_t>(doc->traitList.back()->m_nSlot)].get();
        EXPECT_EQ(weight[12], 81.5f);
        EXPECT_EQ(weight[14], orv::kMissingFloat);
        EXPECT_EQ(weight[13], 73.0f);
    }
}

TEST_F(NoImportChangesAValueSilently, AddTraitFromTextFileNamesNumbersOutOfRange) {
    orv::CVesku1View* view = StartWithTheExample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    auto member = [&](int i) {
        return doc->indList[static_cast<size_t>(i)]->GetPedigreeCode() + "|" +
               doc->indList[static_cast<size_t>(i)]->GetIndividualCode();
    };
    // Four records for the first four individuals: a good value, two beyond the mark, the
    // mark itself (missing, no word). All integers make an integer trait, a real a real one.
    const struct {
        const char* values[4];
        int type;
    } cases[] = {
        {{"5", "2147483647", "1234567890", "99999999"}, TraitChar::kInteger},
        {{"5", "1e9", "99999999", "2147483647"}, TraitChar::kReal},
        {{"1.5", "123456789", "1e10", "1e8"}, TraitChar::kReal},
        {{"1.5", "6.02e23", "99999999", "1e10"}, TraitChar::kReal},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.values[1]) + ", " + c.values[2] + ", " + c.values[3]);
        std::string text;
        for (int i = 0; i < 4; ++i)
            text += doc->indList[static_cast<size_t>(i)]->GetPedigreeCode() + "\t" +
                    doc->indList[static_cast<size_t>(i)]->GetIndividualCode() + "\t" + c.values[i] + "\n";
        m_files->Answer(WriteFixture("values" + std::to_string(n++) + ".txt", text));
        const std::string name = "Tr" + std::to_string(doc->m_nNextTraitKey);
        m_boxes->Clear();
        Frame()->OnCommand(orv::res::ID_ADD_TRAIT_FROM_TEXT);
        Pump();
        const TraitChar& t = *doc->traitList.back();
        ASSERT_EQ(t.m_strName, name);
        ASSERT_EQ(t.m_nType, c.type);
        // Named: each value beyond the mark, on its record's line; the mark itself is not.
        std::string expected;
        int named = 0;
        for (int i = 1; i < 4; ++i) {
            const std::string v = c.values[i];
            if (v == "99999999" || v == "1e8") continue;
            ++named;
            expected += "\r\nColumn <" + name + ">, string " + std::to_string(i + 1) + ", individual " + member(i) +
                        ": \"" + v + "\" is out of range";
        }
        ASSERT_EQ(named, 2);
        EXPECT_EQ(m_boxes->Texts(),
                  std::vector<std::string>{"These fields of number columns are not numbers or are out of range, and are "
                                           "stored as missing (2):" +
                                           expected});
        const size_t slot = static_cast<size_t>(t.m_nSlot);
        for (int i = 1; i < 4; ++i) {
            if (c.type == TraitChar::kInteger) {
                EXPECT_EQ(doc->pmas[slot][i], orv::kMissingInt) << i;
            } else {
                EXPECT_EQ(doc->pxmas[slot][i], orv::kMissingFloat) << i;
            }
        }
        if (c.type == TraitChar::kInteger) {
            EXPECT_EQ(doc->pmas[slot][0], 5);
        } else {
            EXPECT_EQ(doc->pxmas[slot][0], c.values[0] == std::string("5") ? 5.0f : 1.5f);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Fields of a number column that are no number: dates under the ten numbers that made the
// column Integer, and texts a C library might read as numbers. Through Sample/Import of a
// text file and of a workbook, the panel's OK names each of them before anything is
// imported; OK goes back to the panel, where the column made Text brings every field in as
// the file has it; Cancel imports nothing.

// Data row r (line r + 2) of Count: r + 1, the texts given from row 20 on, the dates of 1 to
// 10 March 2023 on rows 30 to 39.
struct NoNumberFile {
    const char* name;
    std::vector<std::string> texts;
    bool workbook;
};
const NoNumberFile kNoNumberFiles[] = {
    {"tab-separated text", {"1,5", "0x10", "inf", "nan", "1_000", "1d3"}, false},
    // A workbook's number cells are numbers: its texts are those that are texts in a sheet.
    {"workbook", {"1,5", "1_000", "1d3"}, true},
};

std::string CountText(const NoNumberFile& file, int r) {
    if (r >= 30) return "2023-03-" + std::string(r < 39 ? "0" : "") + std::to_string(r - 29);
    if (r >= 20 && r - 20 < static_cast<int>(file.texts.size())) return file.texts[static_cast<size_t>(r - 20)];
    return std::to_string(r + 1);
}

// The workbook: numbers as number cells, the dates as date cells (the built-in format
// m/d/yyyy, which the sheet reader writes as 2023-03-01), other texts as text cells.
std::string WorkbookWithDates(const std::vector<Row>& rows) {
    const std::string path = TmpPath("dates.xlsx");
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(wb, "Families");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format_index(date, 14);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& f = rows[r][c];
            if (f.empty()) continue;
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(c);
            if (f.rfind("2023-03-", 0) == 0) {
                lxw_datetime when = {2023, 3, std::stoi(f.substr(8)), 0, 0, 0};
                worksheet_write_datetime(sheet, row, col, &when, date);
            } else if (f.find_first_not_of("0123456789") == std::string::npos) {
                worksheet_write_number(sheet, row, col, std::stod(f), nullptr);
            } else {
                worksheet_write_string(sheet, row, col, f.c_str(), nullptr);
            }
        }
    }
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
    return path;
}

std::string WriteNoNumberFile(const NoNumberFile& file) {
    std::vector<Row> rows = Families("", "");
    for (int r = 0; r < 40; ++r) rows[static_cast<size_t>(r)][6] = CountText(file, r);
    rows.insert(rows.begin(), kNames);
    return file.workbook ? WorkbookWithDates(rows) : TextFile(rows);
}

std::string NoNumberQuestion(const NoNumberFile& file) {
    std::string lines;
    int named = 0;
    for (int r = 20; r < 40; ++r) {
        if (r < 30 && r - 20 >= static_cast<int>(file.texts.size())) continue;
        ++named;
        lines += "Column <Count>, string " + std::to_string(r + 2) + ", individual P" + std::to_string(r / 10 + 1) +
                 "|" + std::to_string(r % 10 + 1) + ": \"" + CountText(file, r) + "\" is not a number\r\n";
    }
    return orv::unfittext::Heading(named) + lines + kNoNumberWhy + kWayBack;
}

TEST_F(NoImportChangesAValueSilently, SampleImportNamesDatesAndTextsOfANumberColumnAndTextTakesThem) {
    for (const NoNumberFile& file : kNoNumberFiles) {
        for (int answer : {orv::IDOK, orv::IDCANCEL}) {
            SCOPED_TRACE(std::string(file.name) + (answer == orv::IDOK ? ", OK" : ", Cancel"));
            orv::CVesku1View* view = NewSample();
            ASSERT_NE(view, nullptr);
            orv::CVesku1Doc* doc = view->GetDocument();
            QPointer<CImportColumnsDlg> panel = ImportThroughMenu(view, WriteNoNumberFile(file));
            ASSERT_FALSE(panel.isNull());
            panel->Spin(CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
            panel->Spin(CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
            ASSERT_EQ(doc->m_pImport->types[6], TraitChar::kInteger);  // from its first ten lines
            m_boxes->Clear();
            m_boxes->Answer(answer);
            PressOk(panel);
            ASSERT_EQ(m_boxes->Texts(), std::vector<std::string>{NoNumberQuestion(file)});
            EXPECT_EQ(m_boxes->Boxes()[0].caption, "ORV");
            EXPECT_TRUE(doc->indList.empty());
            EXPECT_TRUE(doc->traitList.empty());
            EXPECT_FALSE(doc->IsModified());
            if (answer == orv::IDCANCEL) {
                EXPECT_TRUE(panel.isNull() || !panel->isVisible());
                EXPECT_EQ(doc->m_pImport, nullptr);
                EXPECT_EQ(doc->m_nIndividuals, 0);
                continue;
            }
            ASSERT_FALSE(panel.isNull());
            EXPECT_TRUE(panel->isVisible());
            ASSERT_NE(doc->m_pImport, nullptr);

            // Count made Text in the panel: every field as the file shows it.
            ChooseType(panel, 7, 2);
            m_boxes->Clear();
            PressOk(panel);
            EXPECT_TRUE(m_boxes->Texts().empty()) << m_boxes->Texts().front();
            ASSERT_EQ(doc->m_pImport, nullptr);
            ASSERT_EQ(doc->indList.size(), 40u);
            ASSERT_EQ(doc->traitList.size(), 1u);
            const TraitChar& count = *doc->traitList[0];
            ASSERT_EQ(count.m_nType, TraitChar::kText);
            const int32_t* codes = doc->ptextmas[static_cast<size_t>(count.m_nSlot)].get();
            for (int r = 0; r < 40; ++r) EXPECT_EQ(count.Phenotypes->GetName(codes[r]), CountText(file, r)) << r;
        }
    }
}

}  // namespace
