// Edit/Add Trait/From Table end to end on a copy of the bundled example: from the menu (the
// main frame routes it to the sheet, whose update handler enables it) a table of two new
// traits keyed by pedigree and individual; from the navigator (which passes it on to the
// sheet) a table of marker genotypes in Key/Marker_ID/Genotype rows keyed by the new text
// trait; the values land on the rows the tables name; Save and reopen keep them. Then the
// marker import at the trait limit writes the rows of the markers it cannot make to the
// overflow file.
#include <QApplication>
#include <QDir>
#include <QTreeWidget>
#include <filesystem>
#include <map>

#include "archive/opentextfiles.h"
#include "framework/core/missing.h"
#include "import_ui_fixture.h"
#include "res/resource.h"
#include "sample/ui/traitimportdlg.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_importui;
using orv::CImportColumnsDlg;
using orv::CVesku1Doc;
using orv::TraitChar;
using Texts = std::vector<std::string>;

// The first table: two new traits for eight individuals of the example, a real one with
// one value missing (its field empty) and a text one that names each of them once.
constexpr const char* kTraitTable =
    "Pedigree\tIndivid\tWeight\tBadge\n"
    "P01\t1\t81.5\tB011\n"
    "P01\t3\t70.25\tB013\n"
    "P02\t2\t\tB022\n"
    "P02\t8\t66\tB028\n"
    "P05\t4\t59.75\tB054\n"
    "P05\t9\t48.5\tB059\n"
    "P12\t1\t90\tB121\n"
    "P40\t2\t62.125\tB402\n";

struct TraitRow {
    const char* ped;
    const char* ind;
    float weight;  // kMissingFloat when the field is empty
    const char* badge;
};
const TraitRow kTraitRows[] = {
    {"P01", "1", 81.5f, "B011"}, {"P01", "3", 70.25f, "B013"}, {"P02", "2", orv::kMissingFloat, "B022"},
    {"P02", "8", 66.0f, "B028"}, {"P05", "4", 59.75f, "B054"}, {"P05", "9", 48.5f, "B059"},
    {"P12", "1", 90.0f, "B121"}, {"P40", "2", 62.125f, "B402"},
};

// The second table: marker genotypes one a row, keyed by the badges; a key that names no
// one is skipped, an empty genotype is untyped, a second row for the same marker and
// individual overwrites the first.
constexpr const char* kMarkerTable =
    "Key\tMarker\tGenotype\n"
    "B011\tM7\t1/2\n"
    "B013\tM7\t2/2\n"
    "B022\tM7\t1/1\n"
    "B999\tM7\t1/2\n"
    "B054\tM7\t\n"
    "B011\tM8\tA/C\n"
    "B121\tM8\tC/C\n"
    "B402\tM7\t1/1\n"
    "B402\tM7\t1/2\n";

// Expected genotype of each marker by badge ("" untyped; badges not listed are untyped).
const std::map<std::string, std::map<std::string, std::string>> kGenotypes = {
    {"M7", {{"B011", "1/2"}, {"B013", "2/2"}, {"B022", "1/1"}, {"B054", ""}, {"B402", "1/2"}}},
    {"M8", {{"B011", "A/C"}, {"B121", "C/C"}}},
};

int32_t RowOf(const CVesku1Doc& doc, const std::string& ped, const std::string& ind) {
    for (size_t i = 0; i < doc.indList.size(); ++i)
        if (doc.indList[i]->GetPedigreeCode() == ped && doc.indList[i]->GetIndividualCode() == ind)
            return static_cast<int32_t>(i);
    return -1;
}

const TraitChar* Named(const CVesku1Doc& doc, const std::string& name) {
    const int32_t key = doc.FindTraitKey(name);
    return key < 0 ? nullptr : doc.GetTrait(key);
}

std::string Text(const CVesku1Doc& doc, const TraitChar& t, int32_t row) {
    const int32_t code = doc.ptextmas[static_cast<size_t>(t.m_nSlot)][static_cast<size_t>(row)];
    return code < 1 ? std::string() : t.Phenotypes->GetName(code);
}

void Choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// The two traits of the first table, on the rows the table names and nowhere else.
void ExpectTableTraits(const CVesku1Doc& doc) {
    const TraitChar* weight = Named(doc, "Weight");
    const TraitChar* badge = Named(doc, "Badge");
    ASSERT_NE(weight, nullptr);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(weight->m_nType, TraitChar::kReal);
    EXPECT_EQ(badge->m_nType, TraitChar::kText);
    std::vector<bool> named(doc.indList.size(), false);
    for (const TraitRow& r : kTraitRows) {
        SCOPED_TRACE(std::string(r.ped) + " " + r.ind);
        const int32_t row = RowOf(doc, r.ped, r.ind);
        ASSERT_GE(row, 0);
        named[static_cast<size_t>(row)] = true;
        EXPECT_EQ(doc.pxmas[static_cast<size_t>(weight->m_nSlot)][static_cast<size_t>(row)], r.weight);
        EXPECT_EQ(Text(doc, *badge, row), r.badge);
    }
    for (size_t row = 0; row < named.size(); ++row) {
        if (named[row]) continue;
        EXPECT_GE(doc.pxmas[static_cast<size_t>(weight->m_nSlot)][row], orv::kMissingFloat) << row;
        EXPECT_EQ(Text(doc, *badge, static_cast<int32_t>(row)), "") << row;
    }
}

// The markers of the second table, on the rows of the individuals their badges name.
void ExpectMarkers(const CVesku1Doc& doc) {
    const TraitChar* badge = Named(doc, "Badge");
    ASSERT_NE(badge, nullptr);
    std::map<std::string, int32_t> rowOfBadge;
    for (const TraitRow& r : kTraitRows) rowOfBadge[r.badge] = RowOf(doc, r.ped, r.ind);
    for (const auto& [name, genotypes] : kGenotypes) {
        SCOPED_TRACE(name);
        const TraitChar* marker = Named(doc, name);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->m_nType, TraitChar::kMarker);
        for (const auto& [b, row] : rowOfBadge) {
            const auto it = genotypes.find(b);
            EXPECT_EQ(Text(doc, *marker, row), it == genotypes.end() ? std::string() : it->second) << b;
        }
        int32_t typed = 0;
        for (size_t row = 0; row < doc.indList.size(); ++row)
            typed += doc.ptextmas[static_cast<size_t>(marker->m_nSlot)][row] > 0 ? 1 : 0;
        int32_t expected = 0;
        for (const auto& [b, g] : genotypes) expected += g.empty() ? 0 : 1;
        EXPECT_EQ(typed, expected);
    }
}

class AddTraitFromTable : public ImportApp {
protected:
    std::string InDir(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)).toStdString(); }
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = InDir(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Gives w the keyboard focus inside the shown main window.
    void Focus(QWidget* w) {
        Frame()->show();
        Frame()->activateWindow();
        QApplication::setActiveWindow(Frame());
        w->setFocus(Qt::MouseFocusReason);
        Pump();
    }
    // The options dialog as the user answers it: the key list's entries are kept for the
    // test; keyIndex picks the relation key; Import.
    orv_test::ModalSteps OptionsStep(int keyIndex, Texts& keys, std::string& caption) {
        return orv_test::ModalSteps({{"575", [keyIndex, &keys, &caption](QWidget* d) {
                                          caption = d->windowTitle().toStdString();
                                          auto* list = Control<QComboBox>(d, orv::CTraitImportDlg::IDC_KEY_LIST);
                                          ASSERT_NE(list, nullptr);
                                          for (int i = 0; i < list->count(); ++i) keys.push_back(list->itemText(i).toStdString());
                                          Choose(list, keyIndex);
                                          Click(d, orv::IDOK);
                                      }}});
    }
    // Assigns the role-list entry to a column of the panel (1-based).
    static void AssignRole(CImportColumnsDlg* panel, int column, int entry) {
        panel->Spin(CImportColumnsDlg::IDC_COLUMN)->setValue(column);
        Choose(panel->RoleList(), entry);
    }
};

TEST_F(AddTraitFromTable, TraitsAndMarkersFromTablesThroughTheMenuAndTheNavigator) {
    ASSERT_TRUE(Start());
    // An empty sample has no pedigrees: the command is disabled.
    EXPECT_FALSE(Frame()->QueryCommandUI(orv::res::ID_ADD_TRAIT_FROM_TABLE).m_bEnabled);

    const std::string copy = orv_test::ExampleCopy("example.smp");
    ASSERT_NE(m_app->OpenDocumentFile(copy), nullptr);
    Pump();
    orv::CVesku1View* view = ActiveView();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    ASSERT_EQ(doc->GetPathName(), copy);
    ASSERT_EQ(doc->m_nIndividuals, 324);
    const size_t traitsBefore = doc->traitList.size();
    EXPECT_FALSE(doc->IsModified());

    // ---- From the menu: the sheet has the focus, the main frame routes the command.
    Focus(view);
    ASSERT_EQ(Frame()->GetActiveView(), view);
    EXPECT_TRUE(Frame()->QueryCommandUI(orv::res::ID_ADD_TRAIT_FROM_TABLE).m_bEnabled);
    m_files->Answer(Write("traits.txt", kTraitTable));
    Texts keys;
    std::string caption;
    {
        orv_test::ModalSteps steps = OptionsStep(0, keys, caption);
        EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_ADD_TRAIT_FROM_TABLE));
        Pump();
        EXPECT_EQ(steps.Done(), 1u);
    }
    EXPECT_EQ(caption, "Trait Import");
    // Smoking has three codes over many individuals: no key.
    EXPECT_EQ(keys, Texts{"Sample Key (Ped,Ind)"});
    CImportColumnsDlg* panel = Panel(view);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // A sample with traits: pedigree and individual relate the rows, the rest are traits.
    std::vector<std::string> roles;
    for (int i = 0; i < panel->RoleList()->count(); ++i) roles.push_back(panel->RoleList()->itemText(i).toStdString());
    EXPECT_EQ(roles, (Texts{"Pedigree", "Individual", "Trait"}));
    panel->Spin(CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
    panel->Spin(CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
    EXPECT_EQ(view->m_import.types[2], TraitChar::kReal);
    EXPECT_EQ(view->m_import.types[3], TraitChar::kText);
    Click(panel, orv::IDOK);
    PumpDeletes();
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(doc->m_pImport, nullptr);
    ASSERT_EQ(doc->traitList.size(), traitsBefore + 2);
    EXPECT_TRUE(doc->IsModified());
    ExpectTableTraits(*doc);

    // ---- From the navigator: the tree has the focus and passes the command on.
    orv::CSTrViev* tree = Tree(view);
    ASSERT_NE(tree, nullptr);
    Focus(tree->Tree());
    ASSERT_EQ(Frame()->GetActiveView(), tree);
    EXPECT_TRUE(Frame()->QueryCommandUI(orv::res::ID_ADD_TRAIT_FROM_TABLE).m_bEnabled);
    m_files->Answer(Write("markers.txt", kMarkerTable));
    keys.clear();
    {
        // The new text trait names each of its individuals once: it is offered as a key.
        orv_test::ModalSteps steps = OptionsStep(1, keys, caption);
        EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_ADD_TRAIT_FROM_TABLE));
        Pump();
        EXPECT_EQ(steps.Done(), 1u);
    }
    EXPECT_EQ(keys, (Texts{"Sample Key (Ped,Ind)", "Badge"}));
    EXPECT_EQ(view->m_import.keyMode, 8);  // eight badges
    panel = Panel(view);
    ASSERT_NE(panel, nullptr);
    roles.clear();
    for (int i = 0; i < panel->RoleList()->count(); ++i) roles.push_back(panel->RoleList()->itemText(i).toStdString());
    EXPECT_EQ(roles, (Texts{"Trait", "Key", "Marker_ID", "Genotype"}));
    panel->Spin(CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
    AssignRole(panel, 2, 2);  // Marker_ID
    AssignRole(panel, 3, 3);  // Genotype
    EXPECT_EQ(view->m_import.roles[0], 7);
    EXPECT_EQ(view->m_import.roles[1], 8);
    EXPECT_EQ(view->m_import.roles[2], 9);
    Click(panel, orv::IDOK);
    PumpDeletes();
    EXPECT_EQ(doc->m_pImport, nullptr);
    EXPECT_EQ(view->m_import.keyMode, 0);
    ASSERT_EQ(doc->traitList.size(), traitsBefore + 4);
    ExpectMarkers(*doc);
    EXPECT_TRUE(doc->IsModified());
    SavePicture(view->GetParentFrame(), "add_trait_from_table.png");

    // ---- Save (the menu's command) and reopen.
    Focus(view);
    EXPECT_TRUE(Frame()->QueryCommandUI(orv::res::ID_FILE_SAVE).m_bEnabled);
    EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_FILE_SAVE));
    Pump();
    EXPECT_FALSE(doc->IsModified());
    view->GetParentFrame()->close();
    PumpDeletes();
    ASSERT_NE(m_app->OpenDocumentFile(copy), nullptr);
    Pump();
    orv::CVesku1View* reopened = ActiveView();
    ASSERT_NE(reopened, nullptr);
    CVesku1Doc* back = reopened->GetDocument();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPathName(), copy);
    ASSERT_EQ(back->traitList.size(), traitsBefore + 4);
    ExpectTableTraits(*back);
    ExpectMarkers(*back);
}

// At the trait limit the marker import asks once whether the rest of the markers go to a
// file; after Yes and a name, the rows of markers it cannot make are written there as they
// were, while the marker already made still takes its rows.
TEST_F(AddTraitFromTable, MarkersBeyondTheTraitLimitGoToTheOverflowFile) {
    ASSERT_TRUE(Start());
    const std::string copy = orv_test::ExampleCopy("example.smp");
    ASSERT_NE(m_app->OpenDocumentFile(copy), nullptr);
    Pump();
    orv::CVesku1View* view = ActiveView();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    // A key trait: the badges of the first table, as the first import gives them.
    m_files->Answer(Write("traits.txt", kTraitTable));
    Texts keys;
    std::string caption;
    {
        orv_test::ModalSteps steps = OptionsStep(0, keys, caption);
        view->OnCmdMsg(orv::res::ID_ADD_TRAIT_FROM_TABLE, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
    }
    CImportColumnsDlg* panel = Panel(view);
    ASSERT_NE(panel, nullptr);
    panel->Spin(CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
    panel->Spin(CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
    Click(panel, orv::IDOK);
    PumpDeletes();
    // Integer traits up to 292 traits in all.
    for (int i = 0; doc->traitList.size() < 292; ++i) ASSERT_GE(doc->AddIntTrait("I" + std::to_string(i), 0, "", ""), 0);

    // M9 is made (the 293rd trait); M10 would be the 294th.
    const std::string rowM10a = "B013\tM10\t1/1", rowM10b = "B121\tM10\t1/2";
    m_files->Answer(Write("limit.txt", "Key\tMarker\tGenotype\nB011\tM9\t1/2\n" + rowM10a + "\nB013\tM9\t2/2\n" +
                                           rowM10b + "\nB402\tM9\t1/1\n"));
    const std::filesystem::path folder = std::filesystem::path(InDir("out.d"));
    std::filesystem::create_directories(folder);
    m_files->Answer((folder / "genes.dat").string());
    m_boxes->Answer(orv::IDYES);
    {
        orv_test::ModalSteps steps = OptionsStep(1, keys, caption);
        EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_ADD_TRAIT_FROM_TABLE));
        Pump();
        EXPECT_EQ(steps.Done(), 1u);
    }
    panel = Panel(view);
    ASSERT_NE(panel, nullptr);
    panel->Spin(CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
    AssignRole(panel, 2, 2);
    AssignRole(panel, 3, 3);
    Click(panel, orv::IDOK);
    PumpDeletes();
    const std::vector<orv::RecordedBox> boxes = m_boxes->Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "The number of traits is on the limit.\r\nDo youwant to save the rest of markers to additional file? ");
    EXPECT_EQ(boxes[0].caption, "Trait Number Limit");
    ASSERT_EQ(doc->traitList.size(), 293u);
    EXPECT_EQ(Named(*doc, "M10"), nullptr);
    const TraitChar* m9 = Named(*doc, "M9");
    ASSERT_NE(m9, nullptr);
    EXPECT_EQ(Text(*doc, *m9, RowOf(*doc, "P01", "1")), "1/2");
    EXPECT_EQ(Text(*doc, *m9, RowOf(*doc, "P01", "3")), "2/2");
    EXPECT_EQ(Text(*doc, *m9, RowOf(*doc, "P40", "2")), "1/1");
    // The file was asked for with a save dialog for text files.
    const std::vector<orv::FileDialogRequest>& requests = m_files->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_FALSE(requests.back().open);
    EXPECT_EQ(requests.back().filters, (std::vector<orv::FileFilter>{{"Text Files (*.txt)", "*.txt"}}));
    // The overflow file is the chosen name with the extension .txt, in the same folder.
    EXPECT_FALSE(std::filesystem::exists(folder / "genes.dat"));
    EXPECT_EQ(ReadFile((folder / "genes.txt").string()), rowM10a + "\n" + rowM10b + "\n");
}

}  // namespace
