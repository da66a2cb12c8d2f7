// What an import does with fields it cannot take as the file has them, through the real
// panel and the real Edit/Add Trait/From Text File: a field of a number column that is no
// number is named before the import (never read as 0), or, where no panel is there to go
// back to, stored as missing and named; a member code given twice in one
// pedigree stops the import with the panel left open; a marker column that cannot be a
// marker stays a text trait and the message names the genotype texts that kept it so.
#include <QListWidget>
#include <QPointer>

#include "framework/core/missing.h"
#include "import_ui_fixture.h"
#include "res/resource.h"
#include "sample/import_session.h"
#include "tests/sample/unfit_fields_texts.h"

namespace {

using namespace orv_importui;
using orv::CImportColumnsDlg;
using orv::TraitChar;

void Choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// The program with an empty sample, and a table shown in the import panel through
// Sample/Import.
class FieldCheckApp : public ImportApp {
protected:
    // Sample/Import of a table with the given text, written under name.
    CImportColumnsDlg* ImportThroughMenu(orv::CVesku1View* view, const std::string& name, const std::string& text) {
        return ImportApp::ImportThroughMenu(view, WriteFixture(name, text));
    }
    // The same with OK pressed on the columns as proposed: the panel, if it stayed.
    QPointer<CImportColumnsDlg> ImportAsProposed(orv::CVesku1View* view, const std::string& name,
                                                 const std::string& text) {
        QPointer<CImportColumnsDlg> panel = ImportThroughMenu(view, name, text);
        EXPECT_FALSE(panel.isNull());
        if (!panel.isNull()) PressOk(panel);
        return panel;
    }
    // Column (1-based) becomes a trait of type entry `type` (0 integer, 1 real) and missing text.
    static void SetColumn(CImportColumnsDlg* panel, int column, int type, const std::string& missing) {
        panel->Spin(CImportColumnsDlg::IDC_COLUMN)->setValue(column);
        Choose(panel->TypeList(), type);
        Control<QLineEdit>(panel, CImportColumnsDlg::IDC_MISSING)->setText(QString::fromStdString(missing));
    }
    // The program with the example sample opened from a copy: its window.
    orv::CVesku1View* StartWithTheExample() {
        if (!Start() || m_app->OpenDocumentFile(orv_test::ExampleCopy("example.smp")) == nullptr) return nullptr;
        Pump();
        return ActiveView();
    }
    // A sample of families of ten (two founders and their eight children) imported through
    // Sample/Import into an empty sample window of its own (Sample/New after the first), with
    // column M1 of the given texts taken as a marker (with that missing-value text): text k
    // belongs to member k % 10 + 1 of pedigree P(k / 10 + 1), on line k + 2. The document
    // once the panel's OK is done.
    orv::CVesku1Doc* ImportMarkerColumn(const std::vector<std::string>& texts, const std::string& missing = "") {
        if (!m_started) {
            if (!Start()) return nullptr;
            m_started = true;
        } else {
            Frame()->OnCommand(orv::res::ID_FILE_NEW);
        }
        Pump();
        orv::CVesku1View* view = ActiveView();
        if (view == nullptr) return nullptr;
        std::string text = "Ped\tId\tFa\tMo\tSex\tPb\tM1\n";
        for (size_t k = 0; k < texts.size(); ++k) {
            const size_t m = k % 10 + 1;
            text += "P" + std::to_string(k / 10 + 1) + "\t" + std::to_string(m) + (m > 2 ? "\t1\t2\t" : "\t\t\t") +
                    (m == 2 ? "2" : "1") + "\t0\t" + texts[k] + "\n";
        }
        CImportColumnsDlg* panel = ImportThroughMenu(view, "marker.txt", text);
        EXPECT_NE(panel, nullptr);
        if (panel == nullptr) return nullptr;
        panel->Spin(CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
        panel->Spin(CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
        SetColumn(panel, 7, 3, missing);  // a marker
        m_boxes->Clear();
        PressOk(panel);
        EXPECT_EQ(view->GetDocument()->m_pImport, nullptr)
            << (m_boxes->Texts().empty() ? "" : m_boxes->Texts().front());
        return view->GetDocument();
    }
    static std::string Member(size_t k) { return "P" + std::to_string(k / 10 + 1) + "|" + std::to_string(k % 10 + 1); }
    // A text-coded trait of the document with one text per member (nullptr: missing).
    static void AddTextColumn(orv::CVesku1Doc& doc, const std::string& name, const std::vector<const char*>& texts) {
        const int32_t slot = doc.AddTextTrait(name, 0, "", "");
        ASSERT_GE(slot, 0);
        TraitChar& t = *doc.traitList.back();
        int32_t* column = doc.ptextmas[static_cast<size_t>(slot)].get();
        for (size_t i = 0; i < texts.size(); ++i) {
            if (texts[i] == nullptr) continue;
            int32_t code = t.Phenotypes->GetCode(texts[i]);
            if (code == 0) code = t.Phenotypes->AddMember(texts[i]);
            column[i] = code;
        }
    }
    // Edit/Add Trait/Marker from Alleles through the main window: first and second chosen as
    // the columns, the name given and OK pressed; the dialog is cancelled when OK leaves it
    // open. Whether OK closed it.
    bool MarkerFromAlleles(const std::string& first, const std::string& second, const std::string& name) {
        bool closed = false;
        orv_test::ModalSteps steps({{"497", [&](QWidget* d) {
                                         auto* left = Control<QListWidget>(d, 1142);
                                         ASSERT_NE(left, nullptr);
                                         for (const std::string& column : {first, second}) {
                                             const auto found =
                                                 left->findItems(QString::fromStdString(column), Qt::MatchExactly);
                                             ASSERT_EQ(found.size(), 1) << column;
                                             left->setCurrentItem(found[0]);
                                             Click(d, 1127);
                                         }
                                         Control<QLineEdit>(d, 1034)->setText(QString::fromStdString(name));
                                         Click(d, orv::IDOK);
                                         closed = !d->isVisible();
                                         if (!closed) Click(d, orv::IDCANCEL);
                                     }}});
        Frame()->OnCommand(orv::res::ID_MARKER_FROM_ALLELES);
        Pump();
        EXPECT_EQ(steps.Done(), 1u);
        return closed;
    }
    bool m_started = false;
};

// The allele names of every marker of the sample that are empty or hold a "/" ("" when none
// is): such an allele would count in every statistic of the marker.
std::string BogusAlleles(const orv::CVesku1Doc& doc) {
    std::string out;
    for (const auto& t : doc.traitList) {
        if (!t->Loci || t->Loci->m_codes.empty()) continue;
        for (const auto& a : t->Loci->GetLocus(0)->m_alleles.m_codes)
            if (a->m_strName.empty() || a->m_strName.find('/') != std::string::npos)
                out += t->m_strName + ": \"" + a->m_strName + "\" ";
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// A field that is no number

struct NumberCase {
    const char* field;
    bool named;       // the message names it
    bool outOfRange;  // named as out of range
};
// An empty field "" is a missing value, as is "NA", the columns' missing text. (Numbers out
// of range: NoImportChangesAValueSilently.)
const NumberCase kNumberCases[] = {
    {"abc", true, false}, {"1,5", true, false}, {"12abc", true, false},
    {"", false, false},   {"NA", false, false}, {"-", true, false},
};

using ImportNamesWhatIsNoNumber = FieldCheckApp;

TEST_F(ImportNamesWhatIsNoNumber, ANewSampleNamesEachFieldBeforeItImports) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    // One pedigree: two founders, then a child per case, and a last child with good numbers.
    // The header is line 1; the case of child k is on line 3 + k.
    std::string text = "Ped\tId\tFa\tMo\tSex\tPb\tCount\tSize\n";
    text += "P1\t1\t\t\t1\t0\t5\t1.25\n";
    text += "P1\t2\t\t\t2\t0\t6\t2.5\n";
    int id = 3;
    for (const NumberCase& c : kNumberCases) {
        text += "P1\t" + std::to_string(id++) + "\t1\t2\t1\t0\t" + c.field + "\t" + c.field + "\n";
    }
    text += "P1\t" + std::to_string(id) + "\t1\t2\t2\t0\t-12\t-0.5e1\n";
    CImportColumnsDlg* panel = ImportThroughMenu(view, "numbers.txt", text);
    ASSERT_NE(panel, nullptr);
    panel->Spin(CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
    panel->Spin(CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
    SetColumn(panel, 7, 0, "NA");
    SetColumn(panel, 8, 1, "NA");
    m_boxes->Clear();
    PressOk(panel);

    // One question before the import, naming column, line, member and text of each field.
    std::string expected;
    int named = 0;
    for (const char* column : {"Count", "Size"}) {
        for (size_t k = 0; k < std::size(kNumberCases); ++k) {
            const NumberCase& c = kNumberCases[k];
            if (!c.named) continue;
            ++named;
            expected += std::string("Column <") + column + ">, string " + std::to_string(4 + k) + ", individual P1|" +
                        std::to_string(3 + k) + ": \"" + c.field + "\" is not a number\r\n";
        }
    }
    expected = orv::unfittext::Heading(named) + expected + orv::unfittext::kNoNumberWhy + orv::unfittext::kWayBack;
    ASSERT_EQ(m_boxes->Texts().size(), 1u);
    EXPECT_EQ(m_boxes->Texts()[0], expected);
    EXPECT_EQ(m_boxes->Boxes()[0].caption, "ORV");
    ASSERT_NE(doc->m_pImport, nullptr);
    EXPECT_TRUE(doc->indList.empty());
    EXPECT_TRUE(doc->traitList.empty());

    // Both columns made Text: every field comes in as the file has it; the missing text and
    // an empty field are missing.
    SetColumn(panel, 7, 2, "NA");
    SetColumn(panel, 8, 2, "NA");
    m_boxes->Clear();
    PressOk(panel);
    EXPECT_TRUE(m_boxes->Texts().empty()) << m_boxes->Texts().front();
    ASSERT_EQ(doc->m_pImport, nullptr);
    ASSERT_EQ(doc->indList.size(), std::size(kNumberCases) + 3);
    ASSERT_EQ(doc->traitList.size(), 2u);
    for (const auto& t : doc->traitList) {
        SCOPED_TRACE(t->m_strName);
        ASSERT_EQ(t->m_nType, TraitChar::kText);
        const int32_t* codes = doc->ptextmas[static_cast<size_t>(t->m_nSlot)].get();
        for (size_t k = 0; k < std::size(kNumberCases); ++k) {
            const std::string field = kNumberCases[k].field;
            EXPECT_EQ(t->Phenotypes->GetName(codes[2 + k]), field == "NA" ? "" : field) << field;
        }
        EXPECT_EQ(t->Phenotypes->GetName(codes[2 + std::size(kNumberCases)]),
                  t->m_strName == "Count" ? "-12" : "-0.5e1");
    }
}

TEST_F(ImportNamesWhatIsNoNumber, AddTraitFromTextFile) {
    orv::CVesku1View* view = StartWithTheExample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    // A file of numbers of one kind (integers or reals) with one odd field for P01 3 on line 2.
    // A field that is a text turns the column into a text trait, as the values decide the
    // trait's kind, and that text is its own code; a field of the column's kind that is no
    // number is stored as missing; both are named.
    struct Case {
        const char* field;
        const char* others[2];  // values of P01 1 and P01 2
        int type;               // the trait's type
        const char* message;    // "" none
    };
    const Case cases[] = {
        {"abc", {"5", "6"}, TraitChar::kText,
         "Trait <$> is imported as a text trait: these values are not numbers (1):\r\nstring 2, individual P01|3: \"abc\""},
        {"1,5", {"5", "6"}, TraitChar::kText,
         "Trait <$> is imported as a text trait: these values are not numbers (1):\r\nstring 2, individual P01|3: \"1,5\""},
        {"12abc", {"1.5", "6"}, TraitChar::kText,
         "Trait <$> is imported as a text trait: these values are not numbers (1):\r\nstring 2, individual P01|3: \"12abc\""},
        {"", {"5", "6"}, TraitChar::kInteger, ""},
        {"", {"5.5", "6"}, TraitChar::kReal, ""},
        {"-", {"5", "6"}, TraitChar::kInteger,
         "These fields of number columns are not numbers and are stored as missing (1):\r\nColumn <$>, string 2, "
         "individual P01|3: \"-\""},
        {"-", {"5.5", "6"}, TraitChar::kReal,
         "These fields of number columns are not numbers and are stored as missing (1):\r\nColumn <$>, string 2, "
         "individual P01|3: \"-\""},
        {"1e400", {"5", "6"}, TraitChar::kReal,
         "These fields of number columns are not numbers or are out of range, and are stored as missing (1):\r\n"
         "Column <$>, string 2, individual P01|3: \"1e400\" is out of range"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " among " + c.others[0]);
        m_boxes->Clear();
        const std::string path = m_dir.filePath(QString("values%1.txt").arg(n++)).toStdString();
        std::ofstream(path) << "P01\t1\t" << c.others[0] << "\nP01\t3\t" << c.field << "\nP01\t2\t" << c.others[1]
                            << "\n";
        const std::string name = "Tr" + std::to_string(doc->m_nNextTraitKey);
        m_files->Answer(path);
        const size_t traits = doc->traitList.size();
        Frame()->OnCommand(orv::res::ID_ADD_TRAIT_FROM_TEXT);
        Pump();
        ASSERT_EQ(doc->traitList.size(), traits + 1);
        const TraitChar& t = *doc->traitList.back();
        EXPECT_EQ(t.m_nType, c.type);
        const size_t slot = static_cast<size_t>(t.m_nSlot);
        // P01 3 is the example's third individual.
        ASSERT_EQ(doc->indList[2]->GetIndividualCode(), "3");
        if (c.type == TraitChar::kInteger) {
            EXPECT_EQ(doc->pmas[slot][2], orv::kMissingInt);
            EXPECT_EQ(doc->pmas[slot][0], 5);
        } else if (c.type == TraitChar::kReal) {
            EXPECT_EQ(doc->pxmas[slot][2], orv::kMissingFloat);
            EXPECT_EQ(doc->pxmas[slot][1], 6.0f);
        } else {
            EXPECT_EQ(t.Phenotypes->GetName(doc->ptextmas[slot][2]), c.field);
        }
        std::string message = c.message;
        if (const size_t at = message.find('$'); at != std::string::npos) message.replace(at, 1, name);
        if (message.empty()) {
            EXPECT_TRUE(m_boxes->Texts().empty());
        } else {
            ASSERT_EQ(m_boxes->Texts().size(), 1u);
            EXPECT_EQ(m_boxes->Texts()[0], message);
        }
    }
}

TEST_F(ImportNamesWhatIsNoNumber, AddTraitFromTableIntoTheExample) {
    orv::CVesku1View* view = StartWithTheExample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    const size_t traits = doc->traitList.size();
    m_files->Answer(WriteFixture("weights.txt", "Pedigree\tIndivid\tWeight\nP01\t1\t81.5\nP01\t3\tabc\nP01\t2\t-\n"));
    orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }}});
    Frame()->OnCommand(orv::res::ID_ADD_TRAIT_FROM_TABLE);
    Pump();
    CImportColumnsDlg* panel = Panel(view);
    ASSERT_NE(panel, nullptr);
    panel->Spin(CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
    panel->Spin(CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
    SetColumn(panel, 3, 1, "");
    m_boxes->Clear();
    PressOk(panel);
    // Named before the sample gets a trait; OK goes back to the panel.
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::unfittext::Heading(2) +
                                                         "Column <Weight>, string 3, individual P01|3: \"abc\" is not a "
                                                         "number\r\n"
                                                         "Column <Weight>, string 4, individual P01|2: \"-\" is not a "
                                                         "number\r\n" +
                                                         orv::unfittext::kNoNumberWhy + orv::unfittext::kWayBack});
    ASSERT_NE(doc->m_pImport, nullptr);
    ASSERT_EQ(doc->traitList.size(), traits);
    // "-" given as the missing value, and "abc" still no number: named alone.
    SetColumn(panel, 3, 1, "-");
    m_boxes->Clear();
    PressOk(panel);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::unfittext::Heading(1) +
                                                         "Column <Weight>, string 3, individual P01|3: \"abc\" is not a "
                                                         "number\r\n" +
                                                         orv::unfittext::kNoNumberWhy + orv::unfittext::kWayBack});
    ASSERT_EQ(doc->traitList.size(), traits);
    // Made Text: the three come in as the file has them, "-" missing.
    SetColumn(panel, 3, 2, "-");
    m_boxes->Clear();
    PressOk(panel);
    EXPECT_TRUE(m_boxes->Texts().empty());
    ASSERT_EQ(doc->m_pImport, nullptr);
    ASSERT_EQ(doc->traitList.size(), traits + 1);
    const TraitChar& weight = *doc->traitList.back();
    ASSERT_EQ(weight.m_nType, TraitChar::kText);
    const int32_t* codes = doc->ptextmas[static_cast<size_t>(weight.m_nSlot)].get();
    EXPECT_EQ(weight.Phenotypes->GetName(codes[0]), "81.5");
    EXPECT_EQ(weight.Phenotypes->GetName(codes[2]), "abc");
    EXPECT_EQ(codes[1], 0);
}

// ---------------------------------------------------------------------------------------
// A member code given twice

using ImportRefusesDuplicateMembers = FieldCheckApp;

TEST_F(ImportRefusesDuplicateMembers, TwiceInOnePedigreeStopsWithThePanelOpen) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    const std::string text =
        "P01\t1\t\t\t1\t0\n"
        "P01\t2\t\t\t2\t0\n"
        "P01\t4\t1\t2\t1\t0\n"
        "P01\t5\t1\t2\t2\t0\n"
        "P01\t4\t1\t2\t2\t0\n";
    QPointer<CImportColumnsDlg> panel = ImportAsProposed(view, "twice.txt", text);
    EXPECT_EQ(m_boxes->Texts(),
              std::vector<std::string>{"Pedigree <P01>, individual <4> is given twice, string numbers 3 and 5 !"});
    // The panel stays for a correction, the sample is still empty.
    ASSERT_FALSE(panel.isNull());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_NE(doc->m_pImport, nullptr);
    EXPECT_TRUE(doc->indList.empty());
    // Leaving the last row out mends it.
    view->m_import.lines.pop_back();
    m_boxes->Clear();
    PressOk(panel);
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(doc->indList.size(), 4u);
}

TEST_F(ImportRefusesDuplicateMembers, TheSameCodeInTwoPedigreesIsAccepted) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    const std::string text =
        "P01\t1\t\t\t1\t0\n"
        "P01\t2\t\t\t2\t0\n"
        "P01\t4\t1\t2\t1\t0\n"
        "P02\t1\t\t\t1\t0\n"
        "P02\t2\t\t\t2\t0\n"
        "P02\t4\t1\t2\t1\t0\n"
        // The same code coming back after another pedigree begins a pedigree of its own.
        "P01\t1\t\t\t1\t0\n"
        "P01\t2\t\t\t2\t0\n"
        "P01\t4\t1\t2\t1\t0\n";
    ImportAsProposed(view, "apart.txt", text);
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(doc->m_pImport, nullptr);
    EXPECT_EQ(doc->indList.size(), 9u);
    EXPECT_EQ(doc->sampleList.size(), 3u);
}

// ---------------------------------------------------------------------------------------
// A marker column that cannot be a marker

using ImportNamesWhatIsNoGenotype = FieldCheckApp;

TEST_F(ImportNamesWhatIsNoGenotype, TheColumnStaysTextAndTheMessageNamesTheTexts) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    // The bundled table with one genotype cut short: P05 2 on line 42 reads "3/".
    std::string text = ReadFile(orv_test::ExampleCopy("example.txt"));
    size_t at = 0;
    for (int line = 1; line < 42; ++line) at = text.find('\n', at) + 1;
    const size_t end = text.find('\n', at);
    std::string row = text.substr(at, end - at);
    if (!row.empty() && row.back() == '\r') row.pop_back();
    const std::string ped = row.substr(0, row.find('\t'));
    const std::string ind = row.substr(ped.size() + 1, row.find('\t', ped.size() + 1) - ped.size() - 1);
    const size_t lastTab = row.rfind('\t');
    text.replace(at + lastTab + 1, row.size() - lastTab - 1, "3/");
    CImportColumnsDlg* panel = ImportThroughMenu(view, "cut.txt", text);
    ASSERT_NE(panel, nullptr);
    panel->Spin(CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
    panel->Spin(CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
    PressOk(panel);
    ASSERT_EQ(doc->m_pImport, nullptr);
    ASSERT_EQ(doc->m_nIndividuals, 324);
    const TraitChar& marker = *doc->traitList.back();
    EXPECT_EQ(marker.m_strName, "D1M1");
    EXPECT_EQ(marker.m_nType, TraitChar::kText);
    EXPECT_EQ(marker.Phenotypes->GetName(doc->ptextmas[static_cast<size_t>(marker.m_nSlot)][40]), "3/");
    ASSERT_EQ(m_boxes->Texts().size(), 1u);
    EXPECT_EQ(m_boxes->Texts()[0], "Column <D1M1> is imported as a text trait, not as a marker: these genotypes are "
                                   "not two alleles joined by \"/\":\r\nstring 42, individual " +
                                       ped + "|" + ind + ": \"3/\"");
}

// ---------------------------------------------------------------------------------------
// A marker column and the texts that kept it from being one

const char* const kNotTwoAlleles = "these genotypes are not two alleles joined by \"/\":";

struct CulpritCase {
    const char* what;
    std::vector<const char*> texts;  // the marker texts, one per member, in row order
    std::vector<size_t> named;       // the members whose texts the message names
    bool pairNamed = false;          // an allele pair is among them
};
// Short forms (A, B, AB) that make a marker on their own: only the other texts are named,
// however many short-form rows come first, and whatever their length: a short text ("?",
// "C", "XY") is no more one of the column's genotypes than a long one, and "BA" of one row
// is named beside AB of a hundred. In a column of allele pairs a short form is itself a
// culprit and is named.
std::vector<CulpritCase> CulpritCases() {
    std::vector<const char*> shortForms;
    for (int i = 0; i < 30; ++i) shortForms.push_back(i % 3 == 0 ? "A" : (i % 3 == 1 ? "B" : "AB"));
    std::vector<CulpritCase> cases;
    // Three hundred rows, the culprit on line 156 (member P16|5).
    std::vector<const char*> longColumn;
    for (int i = 0; i < 300; ++i) longColumn.push_back(i % 3 == 0 ? "A" : (i % 3 == 1 ? "B" : "AB"));
    for (const char* culprit : {"?", "C", "XY", "ABX", "A-B", "BA"}) {
        cases.push_back({culprit, longColumn, {154}});
        cases.back().texts[154] = culprit;
    }
    cases.push_back({"a long text among short forms", shortForms, {27}});
    cases.back().texts[27] = "ABC";
    cases.push_back({"a cut pair among short forms", shortForms, {24}});
    cases.back().texts[24] = "A/";
    cases.push_back({"two texts among short forms", shortForms, {3, 26}});
    cases.back().texts[3] = "A B C";
    cases.back().texts[26] = "/B";
    cases.push_back({"a short form and a cut pair among pairs", {}, {4, 8}});
    for (int i = 0; i < 20; ++i) cases.back().texts.push_back(i % 2 == 0 ? "1/2" : "2/2");
    cases.back().texts[4] = "7";
    cases.back().texts[8] = "3/";
    // The texts the user must fix are those of the other kind than most rows hold: one pair
    // among short forms is named, and not the short forms; short forms among pairs are named,
    // and not the pairs (A and AB complete on their own, yet the pairs are the column's kind).
    cases.push_back({"a pair among three hundred short forms", longColumn, {154}, true});
    cases.back().texts[154] = "1/2";
    cases.push_back({"a letter pair among short forms", shortForms, {10}, true});
    cases.back().texts[10] = "A/B";
    cases.push_back({"short forms among pairs", {}, {4, 9}});
    for (int i = 0; i < 20; ++i) cases.back().texts.push_back(i % 2 == 0 ? "1/2" : "2/2");
    cases.back().texts[4] = "A";
    cases.back().texts[9] = "AB";
    return cases;
}

using MarkerColumnNamesTheCulprit = FieldCheckApp;

TEST_F(MarkerColumnNamesTheCulprit, OnlyTheTextsThatKeptTheColumnFromBeingAMarker) {
    for (const CulpritCase& c : CulpritCases()) {
        SCOPED_TRACE(c.what);
        orv::CVesku1Doc* doc = ImportMarkerColumn({c.texts.begin(), c.texts.end()});
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->m_pImport, nullptr);
        ASSERT_EQ(doc->traitList.size(), 1u);
        EXPECT_EQ(doc->traitList[0]->m_nType, TraitChar::kText);
        // A pair is named as not written as most of the column's genotypes are.
        std::string expected = std::string("Column <M1> is imported as a text trait, not as a marker: ") +
                                (c.pairNamed ? "these genotypes are not written as most of its genotypes are:"
                                             : kNotTwoAlleles);
        for (size_t k : c.named)
            expected += "\r\nstring " + std::to_string(k + 2) + ", individual " + Member(k) + ": \"" + c.texts[k] + "\"";
        ASSERT_EQ(m_boxes->Texts().size(), 1u);
        EXPECT_EQ(m_boxes->Texts()[0], expected);
    }
}

// ---------------------------------------------------------------------------------------
// Allele names are real names

// A text whose allele names (split at the first "/", trimmed) are empty or hold a "/" is no
// genotype: among allele pairs it is named alone; beside a short form A alone (which makes no
// marker by itself) every text is named. Either way no allele "/" or "" is made.
struct AlleleCase {
    const char* what;
    std::vector<const char*> texts;  // one per member, in row order
    size_t odd;                      // the member with the text that is no genotype
    bool pairs;                      // among allele pairs (else among short forms A)
};
std::vector<AlleleCase> AlleleCases(size_t rows) {
    std::vector<const char*> numbers, letters, singles(10, "A");
    for (size_t i = 0; i < rows; ++i) numbers.push_back(i % 2 ? "2/2" : "1/2");
    for (size_t i = 0; i < rows; ++i) letters.push_back(i % 2 ? "B/B" : "A/B");
    std::vector<AlleleCase> cases = {
        {"1//2", numbers, 5, true}, {"1/2/3", numbers, 7, true}, {"A//", letters, 3, true},
        {"//A", letters, 8, true},  {"A/", singles, 4, false},    {"/A", singles, 6, false},
    };
    for (AlleleCase& c : cases) c.texts[c.odd] = c.what;
    return cases;
}

using AllelesAreRealNames = FieldCheckApp;

TEST_F(AllelesAreRealNames, SampleImportRefusesTheMarkerAndNamesTheTexts) {
    for (const AlleleCase& c : AlleleCases(20)) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> texts(c.texts.begin(), c.texts.end());
        orv::CVesku1Doc* doc = ImportMarkerColumn(texts);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->traitList.size(), 1u);
        EXPECT_EQ(doc->traitList[0]->m_nType, TraitChar::kText);
        EXPECT_EQ(BogusAlleles(*doc), "");
        std::string expected = std::string("Column <M1> is imported as a text trait, not as a marker: ") + kNotTwoAlleles;
        for (size_t k = 0; k < c.texts.size(); ++k)
            if (k == c.odd || !c.pairs)
                expected += "\r\nstring " + std::to_string(k + 2) + ", individual " + Member(k) + ": \"" + c.texts[k] + "\"";
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{expected});
    }
    // A short form the completion makes into real names stays a marker: A and A- are A/A and
    // A/-, alleles A and -.
    std::vector<std::string> texts(10, "A");
    texts[2] = "A-";
    orv::CVesku1Doc* doc = ImportMarkerColumn(texts);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(m_boxes->Texts().empty());
    const TraitChar& marker = *doc->traitList[0];
    ASSERT_EQ(marker.m_nType, TraitChar::kMarker);
    const int32_t* codes = doc->ptextmas[static_cast<size_t>(marker.m_nSlot)].get();
    EXPECT_EQ(marker.Phenotypes->GetName(codes[0]), "A/A");
    EXPECT_EQ(marker.Phenotypes->GetName(codes[2]), "A/-");
    ASSERT_TRUE(marker.Loci);
    const auto& alleles = marker.Loci->GetLocus(0)->m_alleles.m_codes;
    ASSERT_EQ(alleles.size(), 2u);
    EXPECT_EQ(alleles[0]->m_strName, "A");
    EXPECT_EQ(alleles[1]->m_strName, "-");
}

// An empty field is a missing value, never a text that kept the column from being a marker,
// also where the column's missing-value text is another: among the pairs only 1//2 is named.
TEST_F(AllelesAreRealNames, AnEmptyFieldIsNeverNamed) {
    std::vector<std::string> texts;
    for (size_t k = 0; k < 20; ++k) texts.push_back(k % 2 ? "2/2" : "1/2");
    texts[3] = texts[9] = texts[16] = "";
    texts[12] = "0/0";
    texts[5] = "1//2";
    orv::CVesku1Doc* doc = ImportMarkerColumn(texts, "0/0");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->traitList.size(), 1u);
    EXPECT_EQ(doc->traitList[0]->m_nType, TraitChar::kText);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{std::string("Column <M1> is imported as a text trait, not as a "
                                                                     "marker: ") +
                                                         kNotTwoAlleles + "\r\nstring 7, individual " + Member(5) +
                                                         ": \"1//2\""});
}

TEST_F(AllelesAreRealNames, AddTraitFromTextFileRefusesTheMarkerAndNamesTheTexts) {
    orv::CVesku1View* view = StartWithTheExample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    // Ten values for P01 1 .. P01 10, value k on line k + 1.
    int n = 0;
    for (const AlleleCase& c : AlleleCases(10)) {
        SCOPED_TRACE(c.what);
        m_boxes->Clear();
        std::string text;
        for (size_t k = 0; k < c.texts.size(); ++k) text += "P01\t" + std::to_string(k + 1) + "\t" + c.texts[k] + "\n";
        m_files->Answer(WriteFixture("alleles" + std::to_string(n++) + ".txt", text));
        const std::string name = "Tr" + std::to_string(doc->m_nNextTraitKey);
        const size_t traits = doc->traitList.size();
        Frame()->OnCommand(orv::res::ID_ADD_TRAIT_FROM_TEXT);
        Pump();
        ASSERT_EQ(doc->traitList.size(), traits + 1);
        EXPECT_EQ(doc->traitList.back()->m_nType, TraitChar::kText);
        EXPECT_EQ(BogusAlleles(*doc), "");
        // Short forms are not completed here: /A (a text) beside A makes a text trait without a
        // word; A/ makes the column a marker column and is named.
        if (std::string(c.what) == "/A") {
            EXPECT_TRUE(m_boxes->Texts().empty());
            continue;
        }
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Column <" + name +
                                                             "> is imported as a text trait, not as a marker: " +
                                                             kNotTwoAlleles + "\r\nstring " + std::to_string(c.odd + 1) +
                                                             ", individual P01|" + std::to_string(c.odd + 1) + ": \"" +
                                                             c.what + "\""});
    }
}

// Edit/Add Trait/Marker from Alleles: the two texts of a member are the two alleles of its
// genotype, each under the rule of the imports' genotypes (trimmed, never empty, never
// holding "/"). Columns that break it are refused, every such text named with its column,
// string number and member, and no marker is made; a missing value leaves the genotype
// missing as before.
TEST_F(AllelesAreRealNames, MarkerFromAllelesRefusesThePairAndNamesTheTexts) {
    orv::CVesku1View* view = StartWithTheExample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    const size_t members = static_cast<size_t>(doc->m_nIndividuals);
    ASSERT_GE(members, 10u);
    // 12 and 14 in turn, the other way round in the second column; the first member untyped
    // in both columns, the second in the first column only.
    auto alleles = [&](bool first) {
        std::vector<const char*> texts;
        for (size_t i = 0; i < members; ++i) texts.push_back((i % 2 == 0) == first ? "12" : "14");
        texts[0] = nullptr;
        if (first) texts[1] = nullptr;
        return texts;
    };
    auto member = [&](size_t i) {
        return doc->indList[i]->GetPedigreeCode() + "|" + doc->indList[i]->GetIndividualCode();
    };
    const struct {
        const char* what;
        size_t row;       // the member given the odd texts
        const char* a1;   // its texts in the two columns
        const char* a2;
        bool named[2];    // the columns whose text is named
    } cases[] = {
        {"1/2", 3, "1/2", "12", {true, false}},
        {"/", 5, "14", "/", {false, true}},
        {"an empty text beside an allele", 7, "12", "", {false, true}},
        {"a blank text beside 1/2", 8, "1/2", "  ", {true, true}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string a1 = "A" + std::to_string(++n), a2 = "B" + std::to_string(n);
        std::vector<const char*> first = alleles(true), second = alleles(false);
        first[c.row] = c.a1;
        second[c.row] = c.a2;
        AddTextColumn(*doc, a1, first);
        AddTextColumn(*doc, a2, second);
        doc->SetModifiedFlag(false);
        const size_t traits = doc->traitList.size();
        m_boxes->Clear();
        EXPECT_FALSE(MarkerFromAlleles(a1, a2, "Marker" + std::to_string(n)));
        int count = 0;
        std::string lines;
        for (int k = 0; k < 2; ++k) {
            if (!c.named[k]) continue;
            ++count;
            std::string shown = k == 0 ? c.a1 : c.a2;  // as trimmed
            if (shown.find_first_not_of(' ') == std::string::npos) shown.clear();
            lines += "\r\nColumn <" + (k == 0 ? a1 : a2) + ">, string " + std::to_string(c.row + 1) + ", individual " +
                     member(c.row) + ": \"" + shown + "\"";
        }
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Columns <" + a1 + "> and <" + a2 +
                                                             "> make no marker: these alleles are empty or hold \"/\" (" +
                                                             std::to_string(count) + "):" + lines});
        EXPECT_EQ(doc->traitList.size(), traits);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(BogusAlleles(*doc), "");
    }

    // Good columns make the marker as before: 12/14 and 14/12, one locus of the alleles 12 and
    // 14, and the members without both alleles untyped.
    AddTextColumn(*doc, "Good1", alleles(true));
    AddTextColumn(*doc, "Good2", alleles(false));
    doc->SetModifiedFlag(false);
    const size_t traits = doc->traitList.size();
    m_boxes->Clear();
    EXPECT_TRUE(MarkerFromAlleles("Good1", "Good2", "Made"));
    EXPECT_TRUE(m_boxes->Texts().empty()) << m_boxes->Texts().front();
    ASSERT_EQ(doc->traitList.size(), traits + 1);
    EXPECT_TRUE(doc->IsModified());
    const TraitChar& marker = *doc->traitList.back();
    EXPECT_EQ(marker.m_strName, "Made");
    ASSERT_EQ(marker.m_nType, TraitChar::kMarker);
    const int32_t* codes = doc->ptextmas[static_cast<size_t>(marker.m_nSlot)].get();
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 0);
    EXPECT_EQ(marker.Phenotypes->GetName(codes[2]), "12/14");
    EXPECT_EQ(marker.Phenotypes->GetName(codes[3]), "14/12");
    ASSERT_TRUE(marker.Loci);
    const auto& names = marker.Loci->GetLocus(0)->m_alleles.m_codes;
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0]->m_strName, "12");
    EXPECT_EQ(names[1]->m_strName, "14");
    EXPECT_EQ(BogusAlleles(*doc), "");
}

}  // namespace
