// Sample/New, Sample/Import, and OK on the column panel without touching anything: the panel's
// proposal is imported whole. The source tables are read again here, field by field, without
// the import's parser, and every member and value of the new sample is checked against them.
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <cstdlib>
#include <set>
#include <sstream>

#include "app/mainfrm.h"
#include "framework/core/missing.h"
#include "import_ui_fixture.h"
#include "res/resource.h"
#include "sample/import_session.h"

namespace {

using namespace orv_importui;
using orv::CImportColumnsDlg;

using Row = std::vector<std::string>;

// The bundled table without its header line, each line cut at its tabs.
std::vector<Row> ExampleRows(std::string* text) {
    std::istringstream in(ReadFile(orv_test::ExampleCopy("example.txt")));
    std::vector<Row> rows;
    std::string line;
    std::getline(in, line);  // the header goes
    text->clear();
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        *text += line + "\n";
        Row row;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            row.push_back(line.substr(start, tab - start));
        row.push_back(line.substr(start));
        rows.push_back(row);
    }
    return rows;
}

// A dBASE III file of the rows: fields of the given widths, values left-aligned.
std::string DbfOf(const std::vector<Row>& rows, const std::vector<std::string>& names,
                  const std::vector<uint8_t>& widths) {
    uint16_t recordLength = 1;
    for (uint8_t w : widths) recordLength = static_cast<uint16_t>(recordLength + w);
    const uint16_t headerLength = static_cast<uint16_t>(32 + 32 * names.size() + 1);
    std::string b(32, '\0');
    b[0] = 0x03;
    const uint32_t n = static_cast<uint32_t>(rows.size());
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    b[8] = static_cast<char>(headerLength & 0xFF), b[9] = static_cast<char>(headerLength >> 8);
    b[10] = static_cast<char>(recordLength & 0xFF), b[11] = static_cast<char>(recordLength >> 8);
    for (size_t f = 0; f < names.size(); ++f) {
        std::string d(32, '\0');
        d.replace(0, names[f].size(), names[f]);
        d[11] = 'C';
        d[16] = static_cast<char>(widths[f]);
        b += d;
    }
    b += '\x0D';
    for (const Row& row : rows) {
        b += ' ';
        for (size_t f = 0; f < widths.size(); ++f) {
            std::string v = row[f];
            v.resize(widths[f], ' ');
            b += v;
        }
    }
    b += '\x1A';
    return b;
}

// The bundled table's rows as a dBASE file with named fields.
std::string FamilyDbf(const std::vector<Row>& rows) {
    return DbfOf(rows, {"PED", "IND", "FA", "MO", "SEX", "PROB", "HEIGHT", "CHOL", "SMOKING", "D1M1"},
                 {4, 3, 3, 3, 2, 2, 6, 5, 8, 4});
}

// A field of a real column: empty is missing.
float Real(const std::string& field) {
    return field.empty() ? orv::kMissingFloat : std::strtof(field.c_str(), nullptr);
}

// A check box clicked with the mouse on its box (the box has no text beside it).
void ClickBox(QCheckBox* box) {
    QStyleOptionButton option;
    option.initFrom(box);
    QTest::mouseClick(box, Qt::LeftButton, {},
                      box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center());
}

class ImportPanelOkAsProposed : public ImportApp {
protected:
    // The proposal: the six pedigree roles, then four traits typed from their values (real,
    // real, text, marker).
    static void ExpectProposal(const orv::CImportSession& s) {
        EXPECT_EQ(s.roles, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 6, 6, 6}));
        EXPECT_EQ(s.types[6], 2);
        EXPECT_EQ(s.types[7], 2);
        EXPECT_EQ(s.types[8], 3);
        EXPECT_EQ(s.types[9], 4);
        EXPECT_EQ(s.skip, std::vector<int32_t>(10, 0));
    }

    // Every member and every value of the sample is the source row's.
    static void ExpectSampleIs(const orv::CVesku1Doc& doc, const std::vector<Row>& rows,
                               const std::vector<std::string>& traitNames) {
        ASSERT_EQ(doc.indList.size(), rows.size());
        ASSERT_EQ(doc.m_nIndividuals, static_cast<int32_t>(rows.size()));
        ASSERT_EQ(doc.traitList.size(), 4u);
        const orv::TraitChar& height = *doc.traitList[0];
        const orv::TraitChar& cholesterol = *doc.traitList[1];
        const orv::TraitChar& smoking = *doc.traitList[2];
        const orv::TraitChar& marker = *doc.traitList[3];
        EXPECT_EQ(height.m_strName, traitNames[0]);
        EXPECT_EQ(marker.m_strName, traitNames[3]);
        EXPECT_EQ(height.m_nType, orv::TraitChar::kReal);
        EXPECT_EQ(cholesterol.m_nType, orv::TraitChar::kReal);
        EXPECT_EQ(smoking.m_nType, orv::TraitChar::kText);
        EXPECT_EQ(marker.m_nType, orv::TraitChar::kMarker);
        std::set<std::string> pedigrees;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            const orv::CObInd& ind = *doc.indList[i];
            pedigrees.insert(r[0]);
            EXPECT_EQ(ind.GetPedigreeCode(), r[0]) << i;
            EXPECT_EQ(ind.GetIndividualCode(), r[1]) << i;
            EXPECT_EQ(ind.GetFatherCode(), r[2]) << i;
            EXPECT_EQ(ind.GetMotherCode(), r[3]) << i;
            EXPECT_EQ(ind.GetSex(), std::atoi(r[4].c_str())) << i;
            EXPECT_EQ(doc.pxmas[height.m_nSlot][i], Real(r[6])) << i;
            EXPECT_EQ(doc.pxmas[cholesterol.m_nSlot][i], Real(r[7])) << i;
            EXPECT_EQ(smoking.Phenotypes->GetName(doc.ptextmas[smoking.m_nSlot][i]), r[8]) << i;
            EXPECT_EQ(marker.Phenotypes->GetName(doc.ptextmas[marker.m_nSlot][i]), r[9]) << i;
        }
        EXPECT_EQ(doc.sampleList.size(), pedigrees.size());
    }

    // The bundled table's rows written as a header-less text or as a dBASE file: its path.
    static std::string WriteExample(bool dbase, std::vector<Row>* rows) {
        std::string text;
        *rows = ExampleRows(&text);
        EXPECT_EQ(rows->size(), 324u);
        return dbase ? WriteFixture("family.dbf", FamilyDbf(*rows)) : WriteFixture("headerless.txt", text);
    }

    // After OK: no message, the import over, the panel gone, the sample the file's whole.
    void ExpectImportedWhole(const orv::CVesku1Doc& doc, const QPointer<CImportColumnsDlg>& panel,
                             const std::vector<Row>& rows, bool dbase) {
        EXPECT_TRUE(m_boxes->Texts().empty());
        EXPECT_EQ(doc.m_pImport, nullptr);
        EXPECT_TRUE(panel.isNull() || !panel->isVisible());
        // A dBASE file names its fields; a header-less text's columns are numbered.
        ExpectSampleIs(doc, rows,
                       dbase ? std::vector<std::string>{"HEIGHT", "CHOL", "SMOKING", "D1M1"}
                             : std::vector<std::string>{"Trait 1", "Trait 2", "Trait 3", "Trait 4"});
    }

    // Sample/Import on the empty sample of a new program, OK pressed on the proposal.
    void ImportWhole(bool dbase) {
        orv::CVesku1View* view = StartEmpty();
        ASSERT_NE(view, nullptr);
        std::vector<Row> rows;
        QPointer<CImportColumnsDlg> panel = ImportThroughMenu(view, WriteExample(dbase, &rows));
        ASSERT_NE(panel, nullptr);
        ExpectProposal(view->m_import);
        PressOk(panel);
        ExpectImportedWhole(*view->GetDocument(), panel, rows, dbase);
    }

    // Sample/New beside the start-up window, Sample/Import there, and OK pressed with the
    // mouse: the main window remembers OK as its field to focus, and OK goes with the panel.
    // The imported sample must stay the window in front once the main window is active: the
    // start-up window's empty sample coming forward looked like an import of nothing.
    void ImportInNewWindow(bool dbase) {
        ASSERT_TRUE(Start());
        Frame()->resize(1280, 900);
        Frame()->show();
        Frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
        orv::CVesku1View* first = ActiveView();
        ASSERT_NE(first, nullptr);
        Frame()->OnCommand(orv::res::ID_FILE_NEW);
        Pump();
        orv::CVesku1View* view = ActiveView();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view, first);
        orv::CMDIChildWnd* frame = Frame()->MDIGetActive();
        ASSERT_EQ(frame, view->GetParentFrame());
        orv::CVesku1Doc* doc = view->GetDocument();
        std::vector<Row> rows;
        QPointer<CImportColumnsDlg> panel = ImportThroughMenu(view, WriteExample(dbase, &rows));
        ASSERT_NE(panel, nullptr);
        ExpectProposal(view->m_import);
        // The main window is not active when OK is pressed (another program's window took
        // the activation and went, and no window manager gives it back at once); it becomes
        // active afterwards.
        {
            QWidget other;
            other.show();
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        }
        Pump();
        ASSERT_FALSE(Frame()->isActiveWindow());
        PressOk(panel);
        Frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
        Pump();
        ExpectImportedWhole(*doc, panel, rows, dbase);
        // The window in front is the one that imported, and the focus stays in it.
        EXPECT_EQ(Frame()->MDIGetActive(), frame);
        EXPECT_EQ(ActiveView(), view);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(frame->isAncestorOf(focus)) << focus->metaObject()->className();
        EXPECT_TRUE(first->GetDocument()->indList.empty());
    }
};

TEST_F(ImportPanelOkAsProposed, AHeaderlessTextImportsWhole) { ImportWhole(false); }

TEST_F(ImportPanelOkAsProposed, ADbaseFileImportsWhole) { ImportWhole(true); }

TEST_F(ImportPanelOkAsProposed, SettingsThatCannotGiveASampleKeepThePanelWithAMessage) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    std::vector<Row> rows;
    QPointer<CImportColumnsDlg> panel = ImportThroughMenu(view, WriteExample(false, &rows));
    ASSERT_NE(panel, nullptr);
    // The pedigree column left out: no sample can be made.
    auto* skip = Control<QCheckBox>(panel, CImportColumnsDlg::IDC_SKIP);
    ASSERT_NE(skip, nullptr);
    ASSERT_TRUE(skip->isVisible() && skip->isEnabled());
    ClickBox(skip);
    ASSERT_TRUE(skip->isChecked());
    PressOk(panel);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Column for <Pedigree> is not assigned !"});
    ASSERT_FALSE(panel.isNull());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_NE(doc->m_pImport, nullptr);
    EXPECT_TRUE(doc->indList.empty());
    // Taken back in, the same OK imports the file.
    m_boxes->Clear();
    ClickBox(skip);
    ASSERT_FALSE(skip->isChecked());
    PressOk(panel);
    ExpectImportedWhole(*doc, panel, rows, false);
}

TEST_F(ImportPanelOkAsProposed, OkOfAnInactiveWindowKeepsTheImportedSampleInFront) {
    ImportInNewWindow(false);
}

TEST_F(ImportPanelOkAsProposed, OkOfAnInactiveWindowKeepsAnImportedDbaseFileInFront) {
    ImportInNewWindow(true);
}

}  // namespace
