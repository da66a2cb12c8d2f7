// Serial/Add analysis as a user meets it: the segregation window opened on a Simulation
// document's sample shows the serial model's name and start-value choice instead of Run,
// Cancel and Save; Serial/Add analysis adds the model to the study and closes the window.
// The studies are .sim files the tests save and open, as a user opens a study.
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPointer>

#include "app/launchers.h"
#include "app/simulview.h"
#include "framework/core/archive.h"
#include "framework/core/document.h"
#include "models/serialadd.h"
#include "models/ui/bivarframe.h"
#include "models/ui/bivarpanedlgs.h"
#include "models/ui/childbutton.h"
#include "models/ui/linkagemodeldlg.h"
#include "models/ui/linkchild.h"
#include "models/ui/marsegchild.h"
#include "models/ui/segrmodeldlg.h"
#include "models/ui/varcompmodeldlg.h"
#include "models/varcompmodel.h"
#include "optim/optim.h"
#include "optim/ui/paramtabledlg.h"
#include "res/resource.h"
#include "segr_fixture.h"
#include "serial/records.h"
#include "simul/markersetdoc.h"
#include "simul/simuldoc.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
using orv_apptest::Pump;
namespace ids = segr_ids;

// Fixture for the serial add command. Each study is written to a file in m_dir and opened through
// the application, so every test works on a document read back from disk and shown in its own
// window, as a user's study would be.
class SerialAdd : public orv_apptest::SegrTest {
protected:
    // A study saved as a .sim and opened in its window; fill() prepares it.
    CSimulDoc* OpenStudy(const std::function<void(CSimulDoc&)>& fill, const char* file = "study.sim") {
        const std::string path = m_dir.filePath(file).toStdString();
        {
            CSimulDoc doc;
            fill(doc);
            if (!doc.OnSaveDocument(path)) return nullptr;
        }
        // The cast yields nullptr if the file opens as some other document class.
        auto* doc = dynamic_cast<CSimulDoc*>(m_app->OpenDocumentFile(path));
        // Lets the new window show and settle before the caller touches it.
        Pump();
        return doc;
    }
    static CVesku1View* SampleView(CVesku1Doc* doc) {
        return doc != nullptr ? dynamic_cast<CVesku1View*>(doc->m_pView) : nullptr;
    }
    // The segregation window on the study's sample (editing model when given).
    CChildButton* OpenSegregation(CVesku1Doc* doc, CComputeModel* model = nullptr) {
        CVesku1View* view = SampleView(doc);
        if (view == nullptr) return nullptr;
        // Opens a ChildButton window of kind 0 with an empty launch spec. A non-null model opens
        // the window on that stored model, so Add then edits it rather than creating one.
        IModelWindow* w = LaunchModelWindow(*view, ModelWindowClass::ChildButton, 0, LaunchSpec{}, model);
        Pump();
        // The cast yields nullptr if the launcher produced another window class.
        return dynamic_cast<CChildButton*>(w);
    }
    static bool Enabled(CCmdTarget* target, uint32_t id) {
        CCmdUI ui(id);
        // Runs the target's update handler, as the menu does before it shows the item.
        target->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.m_bEnabled;
    }
    static void Add(CCmdTarget* window) {
        // Sends the command as the menu does. Nothing is returned, so tests judge the outcome by
        // the study's model list, the message boxes and the window list.
        window->OnCmdMsg(res::ID_SERIAL_ADD_ANALYSIS, CN_COMMAND, nullptr, nullptr);
    }
    static bool Listed(CVesku1Doc* doc, CSampleChildWindow* w) {
        // Only compares pointer values and never dereferences w, so it can be asked about a window
        // that has already closed.
        return std::find(doc->childWindows.begin(), doc->childWindows.end(), w) != doc->childWindows.end();
    }
    static void FlushDeletes() {
        // Deletions queued with deleteLater run only when DeferredDelete events are sent. Without
        // this, a QPointer to a closed window would still be non-null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Pump();
    }
    static std::vector<std::string> Items(CDialog* dlg, int id) {
        std::vector<std::string> items;
        // Item texts in combo order; an empty combo gives an empty vector.
        for (int i = 0; i < dlg->ItemCount(id); ++i) items.push_back(dlg->ItemText(id, i));
        return items;
    }
    static CComputeModel* AddStored(CSimulDoc& doc, const char* name, int32_t kind) {
        auto m = std::make_unique<CComputeModel>();
        m->variant.SetName(name);
        // The id is the pre-incremented lastModelId. From a fresh study, three calls give ids 1, 2
        // and 3, whatever a test set lastModelId to before.
        m->modelId = ++doc.lastModelId;
        m->kind = kind;
        m->traitName = "Height";
        m->secondName = "none";
        // The study owns the model through a unique_ptr. The returned pointer stays valid while
        // the element stays in the list, even if the vector reallocates.
        doc.computeModels.push_back(std::move(m));
        return doc.computeModels.back().get();
    }
    // The slots of the panel's rows in the model, read off the rows.
    static std::vector<int32_t> PanelSlots(const CParamTableDlg* panel) {
        std::vector<int32_t> serialSlots;
        // Rows are visited in ascending order and kept when their position is non-negative. The
        // result is in the same order as the model's paramMap it is compared with.
        for (int r = 0; r < kSegregationRows; ++r)
            if (panel->m_rows[static_cast<size_t>(r)].position >= 0) serialSlots.push_back(SlotOfRow(r));
        return serialSlots;
    }
    static std::vector<int32_t> ModelSlots(const CComputeModel& m) {
        // Copies only the first nMap entries of paramMap.
        return std::vector<int32_t>(m.paramMap, m.paramMap + m.nMap);
    }
    // A study made from the bundled example sample (its pedigrees, traits and markers).
    CSimulDoc* OpenExampleStudy(const char* file = "example.sim") {
        // Reads a fresh copy of the example, so no test's saved study changes the bundled file. A
        // copy that cannot be opened gives nullptr.
        QFile sample(QString::fromStdString(ExamplePath()));
        if (!sample.open(QIODevice::ReadOnly)) return nullptr;
        const QByteArray bytes = sample.readAll();
        return OpenStudy(
            [&bytes](CSimulDoc& d) {
                CArchive ar(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
                // The qualified call bypasses virtual dispatch: only the sample part of the study
                // is read from the example bytes. OpenStudy then saves the result as a .sim.
                d.CVesku1Doc::Serialize(ar);
            },
            file);
    }
    template <class W>
    W* LaunchByCommand(CVesku1Doc* doc, uint32_t id) {
        // The window count before the command tells a new window apart from an older one already
        // at the back of the list.
        const size_t before = doc->childWindows.size();
        SampleView(doc)->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
        Pump();
        // A command that opened nothing returns nullptr, not the previous newest window.
        if (doc->childWindows.size() == before) return nullptr;
        return dynamic_cast<W*>(doc->childWindows.back());
    }
};

TEST_F(SerialAdd, SegregationWindowOnAnEmptyStudyShowsTheSerialModel) {
    // An empty study, so the default name counts zero stored models.
    CSimulDoc* doc = OpenStudy([](CSimulDoc& d) { smptest::MakeTraitSample(d); });
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->computeModels.empty());
    CChildButton* w = OpenSegregation(doc);
    ASSERT_NE(w, nullptr);
    CSegrModelDlg* dlg = w->Dialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->IsShown(ids::kModelName));
    EXPECT_TRUE(dlg->IsShown(ids::kModelNameLabel));
    EXPECT_EQ(dlg->GetControlText(ids::kModelNameLabel), "MODEL  NAME");
    EXPECT_EQ(dlg->GetControlText(ids::kModelName), "Model0");
    EXPECT_TRUE(dlg->IsShown(ids::kStartModel));
    EXPECT_EQ(dlg->GetControlText(ids::kStartModelLabel), "Take Initial Values from");
    // The list shows the simulated analogues first and the derivatives last, with no stored models
    // between them.
    EXPECT_EQ(Items(dlg, ids::kStartModel), (std::vector<std::string>{"Simul Analogues ", "Derivatives"}));
    EXPECT_EQ(dlg->ItemData(ids::kStartModel, 0), 0);
    // The derivatives item carries -1 and the simulated analogues 0. That data is what ends up as
    // initSource after an add.
    EXPECT_EQ(dlg->ItemData(ids::kStartModel, 1), -1);
    EXPECT_EQ(dlg->GetCurSel(ids::kStartModel), 0);
    // In serial mode a window has no run of its own, so it has no run, cancel, save or defaults
    // buttons.
    for (int id : {ids::kRun, ids::kCancel, ids::kSave, ids::kDefaults}) EXPECT_FALSE(dlg->IsShown(id)) << id;
    // A study offers the longer ascertainment list; a plain sample shows only "None" and "AMF".
    EXPECT_EQ(Items(dlg, ids::kAscertainment), (std::vector<std::string>{"None", "AMF", "Pi - Model", "AMF_PP",
                                                                        "AMF_PP1", "AMF_Int", "AMF_Net"}));
    EXPECT_TRUE(Enabled(w, res::ID_SERIAL_ADD_ANALYSIS));
    w->resize(1000, 620);
    Pump();
    // The picture goes to the artifact directory for inspection; only the save is checked.
    EXPECT_TRUE(w->grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath("segregation_window_serial.png")));
}

TEST_F(SerialAdd, StartValuesOfferTheStudysSegregationModels) {
    // The stored ids are Seg = 1, Link = 2 and Marker = 3.
    CSimulDoc* doc = OpenStudy([](CSimulDoc& d) {
        smptest::MakeTraitSample(d);
        AddStored(d, "Seg", 0);
        AddStored(d, "Link", 1);
        AddStored(d, "Marker", 2);
    });
    ASSERT_NE(doc, nullptr);
    CChildButton* w = OpenSegregation(doc);
    ASSERT_NE(w, nullptr);
    CSegrModelDlg* dlg = w->Dialog();
    // Three stored models give "Model3".
    EXPECT_EQ(dlg->GetControlText(ids::kModelName), "Model3");
    EXPECT_EQ(Items(dlg, ids::kStartModel),
              (std::vector<std::string>{"Simul Analogues ", "Seg", "Marker", "Derivatives"}));
    EXPECT_EQ(dlg->ItemData(ids::kStartModel, 1), 1);
    // The item data are the models' ids (1 and 3), not their positions in the list.
    EXPECT_EQ(dlg->ItemData(ids::kStartModel, 2), 3);
}

TEST_F(SerialAdd, AddsTheModelMarksTheStudyAndClosesTheWindow) {
    CSimulDoc* doc = OpenStudy([](CSimulDoc& d) {
        smptest::MakeTraitSample(d);
        AddStored(d, "Seg", 0);
        // Raising lastModelId above the count shows that the new id comes from it: 7 + 1 = 8, not
        // the model count + 1.
        d.lastModelId = 7;
    });
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->IsModified());
    CChildButton* w = OpenSegregation(doc);
    ASSERT_NE(w, nullptr);
    CSegrModelDlg* dlg = w->Dialog();
    // Item 1 is Seg, whose id 1 is expected back as initSource.
    dlg->Choose(ids::kStartModel, 1);  // "Seg"
    // The slot list and the trait are read before Add, because the add closes the window.
    const std::vector<int32_t> serialSlots = PanelSlots(dlg->Panel());
    ASSERT_FALSE(serialSlots.empty());
    const std::string trait = dlg->m_trait.m_strTrait;
    // A QPointer becomes null once the window is actually deleted.
    QPointer<CChildButton> alive(w);
    Add(w);
    ASSERT_EQ(doc->computeModels.size(), 2u);
    const CComputeModel& m = *doc->computeModels.back();
    EXPECT_EQ(m.modelId, 8);
    EXPECT_EQ(doc->lastModelId, 8);
    EXPECT_EQ(m.kind, 0);
    // The name counts the one stored model.
    EXPECT_EQ(m.GetName(), "Model1");
    EXPECT_EQ(m.traitName, trait);
    EXPECT_EQ(m.secondName, "none");
    EXPECT_EQ(m.initSource, 1);
    EXPECT_EQ(ModelSlots(m), serialSlots);
    // Hardy-Weinberg frequency and the genotype means start from the simulated sample.
    for (int32_t i = 0; i < m.nMap; ++i) {
        // Only the entries present in the map are checked, so a slot missing from the map passes
        // silently.
        if (m.paramMap[i] == 0) EXPECT_EQ(m.analogChannel[i], 57);
        if (m.paramMap[i] == 2) EXPECT_EQ(m.analogChannel[i], 0);
    }
    EXPECT_EQ(m.variant.m_settings[8], 0);  // the segregation analysis code
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(m_boxes->Boxes().empty());
    // The window leaves the sample's list at once, but the object itself goes only when deferred
    // deletes run.
    EXPECT_FALSE(Listed(doc, w));
    FlushDeletes();
    EXPECT_TRUE(alive.isNull());
}

TEST_F(SerialAdd, AfterARunTheSlotListComesFromTheRowsToo) {
    CSimulDoc* doc = OpenStudy([](CSimulDoc& d) { smptest::MakeTraitSample(d); });
    ASSERT_NE(doc, nullptr);
    CChildButton* w = OpenSegregation(doc);
    ASSERT_NE(w, nullptr);
    CParamTableDlg* panel = w->Dialog()->Panel();
    const std::vector<int32_t> serialSlots = PanelSlots(panel);
    // What a finished run leaves: the panel's optimiser with the estimates.
    auto optim = std::make_shared<COptim>();
    optim->m_values[0] = 0.25;
    panel->m_pOptim = optim;
    Add(w);
    ASSERT_EQ(doc->computeModels.size(), 1u);
    const CComputeModel& m = *doc->computeModels[0];
    EXPECT_EQ(ModelSlots(m), serialSlots);
    // Slot 0's value comes from the optimiser, not from the panel's rows.
    EXPECT_DOUBLE_EQ(m.variant.m_values[0], 0.25);  // the run's estimates are the model's values
    EXPECT_EQ(panel->m_pOptim, nullptr);              // the optimiser went with the add
}

TEST_F(SerialAdd, DuplicateNameKeepsTheWindowOpenUntilRenamed) {
    CSimulDoc* doc = OpenStudy([](CSimulDoc& d) {
        smptest::MakeTraitSample(d);
        // Taken gets id 1.
        AddStored(d, "Taken", 0);
    });
    ASSERT_NE(doc, nullptr);
    CChildButton* w = OpenSegregation(doc);
    ASSERT_NE(w, nullptr);
    CSegrModelDlg* dlg = w->Dialog();
    dlg->SetControlText(ids::kModelName, "Taken");
    Add(w);
    ASSERT_EQ(m_boxes->Boxes().size(), 1u);
    // A duplicate name is refused with a message and the window stays open.
    EXPECT_EQ(m_boxes->Boxes()[0].text, "Model <Taken> already exist !");
    EXPECT_EQ(m_boxes->Boxes()[0].caption, "ORV");
    EXPECT_EQ(doc->computeModels.size(), 1u);
    // The refused add consumes no id: lastModelId is still 1, so the next add gets 2.
    EXPECT_EQ(doc->lastModelId, 1);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(Listed(doc, w));
    dlg->SetControlText(ids::kModelName, "Fresh");
    Add(w);
    ASSERT_EQ(doc->computeModels.size(), 2u);
    EXPECT_EQ(doc->computeModels[1]->GetName(), "Fresh");
    // After renaming, the same window adds with the next id, 2.
    EXPECT_EQ(doc->computeModels[1]->modelId, 2);
    EXPECT_FALSE(Listed(doc, w));
}

TEST_F(SerialAdd, EditedModelIsReplacedOnNoAndKeptOnYes) {
    CSimulDoc* doc = OpenStudy([](CSimulDoc& d) {
        smptest::MakeTraitSample(d);
        AddStored(d, "Edited", 0);
        AddStored(d, "Other", 0);
    });
    ASSERT_NE(doc, nullptr);
    // Edited has id 1 and Other has id 2. The pointer stays valid only while Edited is not removed
    // from the list.
    CComputeModel* edited = doc->computeModels[0].get();
    {
        CChildButton* w = OpenSegregation(doc, edited);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Dialog()->GetControlText(ids::kModelName), "Edited");
        // The box helper answers the next question with No.
        m_boxes->Answer(IDNO);
        Add(w);
        ASSERT_EQ(m_boxes->Boxes().size(), 1u);
        EXPECT_EQ(m_boxes->Boxes()[0].text, "Add new model ?");
        EXPECT_EQ(m_boxes->Boxes()[0].caption, "Simulation");
        EXPECT_EQ(m_boxes->Boxes()[0].flags, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
        ASSERT_EQ(doc->computeModels.size(), 2u);
        // No replaces the model in place: the same object, at the same index, under its old id 1.
        // lastModelId is unchanged.
        EXPECT_EQ(doc->computeModels[0].get(), edited);
        EXPECT_EQ(edited->modelId, 1);
        EXPECT_GT(edited->nMap, 0);
        EXPECT_EQ(doc->lastModelId, 2);
        EXPECT_FALSE(Listed(doc, w));
    }
    // Clears the recorded boxes so the second round counts only its own question.
    m_boxes->Clear();
    {
        CChildButton* w = OpenSegregation(doc, edited);
        ASSERT_NE(w, nullptr);
        w->Dialog()->SetControlText(ids::kModelName, "Edited2");
        m_boxes->Answer(IDYES);
        Add(w);
        // The window is open on an edited model, so the question comes even under a new name.
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Add new model ?"});
        ASSERT_EQ(doc->computeModels.size(), 3u);
        // Yes appends a new model with id 3 and leaves the edited one and its name untouched.
        EXPECT_EQ(edited->GetName(), "Edited");
        EXPECT_EQ(doc->computeModels[2]->GetName(), "Edited2");
        EXPECT_EQ(doc->computeModels[2]->modelId, 3);
    }
}

TEST_F(SerialAdd, DisabledOnAPlainSampleAndOnceIterationsExist) {
    CVesku1View* sample = OpenSample([](CVesku1Doc& d) { smptest::MakeTraitSample(d); });
    ASSERT_NE(sample, nullptr);
    // OpenSample belongs to the fixture. The cast gives the plain sample document, which is not a
    // study.
    auto* sampleDoc = dynamic_cast<CVesku1Doc*>(sample->GetDocument());
    CChildButton* plain = OpenSegregation(sampleDoc);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(Enabled(plain, res::ID_SERIAL_ADD_ANALYSIS));
    EXPECT_FALSE(plain->Dialog()->IsShown(ids::kModelName));
    EXPECT_EQ(Items(plain->Dialog(), ids::kAscertainment), (std::vector<std::string>{"None", "AMF"}));
    // On a plain sample the command does nothing and the window stays listed.
    Add(plain);
    EXPECT_TRUE(Listed(sampleDoc, plain));

    CSimulDoc* doc = OpenStudy([](CSimulDoc& d) { smptest::MakeTraitSample(d); });
    ASSERT_NE(doc, nullptr);
    CChildButton* w = OpenSegregation(doc);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Enabled(w, res::ID_SERIAL_ADD_ANALYSIS));
    // Once the study has an iteration, the command is disabled and Add becomes a no-op.
    doc->seance.AddIteration(std::make_unique<CIteration>());
    EXPECT_FALSE(Enabled(w, res::ID_SERIAL_ADD_ANALYSIS));
    Add(w);
    EXPECT_TRUE(doc->computeModels.empty());
    EXPECT_TRUE(Listed(doc, w));
}

// The model host window with a test dialog (a plain segregation dialog as its kind 0): a
// replaced model gets a new id, and the question comes only under the edited model's name.
TEST_F(SerialAdd, HostWindowRenumbersAReplacedModel) {
    // Registers a factory for kind 0 of the host window. It builds a plain segregation dialog
    // bound to the host's document, staging and compute model. If creation fails, the dialog is
    // deleted and nullptr is returned.
    RegisterMarSegDialog(0, [](const MarSegDialogArgs& a, QWidget* parent) -> CDialog* {
        CMarSegChild* host = a.host;
        auto* dlg = new CSegrModelDlg(*host->m_pDoc, *host->m_pStaging, parent);
        dlg->m_pComputeModel = host->m_pComputeModel;
        if (!dlg->CreateModeless(parent)) {
            delete dlg;
            return nullptr;
        }
        return dlg;
    });
    CSimulDoc* doc = OpenStudy([](CSimulDoc& d) {
        smptest::MakeTraitSample(d);
        AddStored(d, "Marker", 2);
    });
    ASSERT_NE(doc, nullptr);
    CComputeModel* edited = doc->computeModels[0].get();
    CVesku1View* view = SampleView(doc);
    ASSERT_NE(view, nullptr);
    auto* host = dynamic_cast<CMarSegChild*>(
        LaunchModelWindow(*view, ModelWindowClass::MarSegChild, 0, LaunchSpec{}, edited));
    Pump();
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->SegrDialog(), nullptr);
    EXPECT_TRUE(Enabled(host, res::ID_SERIAL_ADD_ANALYSIS));
    m_boxes->Answer(IDNO);
    Add(host);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Add new model ?"});
    ASSERT_EQ(doc->computeModels.size(), 1u);
    EXPECT_EQ(doc->computeModels[0].get(), edited);
    // Unlike the segregation window, the host gives the replaced model a new id, 2, instead of
    // keeping 1. The model keeps the kind it had.
    EXPECT_EQ(edited->modelId, 2);
    EXPECT_EQ(edited->kind, 2);
    EXPECT_FALSE(Listed(doc, host));

    // Under another name: no question, a second model.
    m_boxes->Clear();
    // A fresh launch on the same edited model, this time renamed before the add.
    host = dynamic_cast<CMarSegChild*>(LaunchModelWindow(*view, ModelWindowClass::MarSegChild, 0, LaunchSpec{}, edited));
    Pump();
    ASSERT_NE(host, nullptr);
    host->SegrDialog()->SetControlText(ids::kModelName, "Marker2");
    Add(host);
    EXPECT_TRUE(m_boxes->Boxes().empty());
    ASSERT_EQ(doc->computeModels.size(), 2u);
    // With no question asked, a second model is appended with id 3.
    EXPECT_EQ(doc->computeModels[1]->modelId, 3);
    EXPECT_EQ(edited->GetName(), "Marker");
}

// Kinds whose models a serial run cannot fit keep the command disabled.
TEST_F(SerialAdd, HostKindsWithoutASerialRunAreDisabled) {
    CSimulDoc* doc = OpenStudy([](CSimulDoc& d) { smptest::MakeTraitSample(d); });
    ASSERT_NE(doc, nullptr);
    CVesku1View* view = SampleView(doc);
    // Kinds 5 and 7 are tried in turn; a kind whose window does not open on this sample is
    // skipped.
    for (int kind : {5, 7}) {
        auto* host = dynamic_cast<CMarSegChild*>(LaunchModelWindow(*view, ModelWindowClass::MarSegChild, kind, LaunchSpec{}));
        Pump();
        if (host == nullptr) continue;  // the kind's dialog did not open on this sample
        EXPECT_FALSE(Enabled(host, res::ID_SERIAL_ADD_ANALYSIS)) << kind;
        // Add on a disabled host leaves the study's list empty.
        Add(host);
        EXPECT_TRUE(doc->computeModels.empty()) << kind;
    }
}

// The study made from the bundled example sample: Analysis/Segregation/Conventional opens
// the serial mode, Serial/Add analysis adds "Model0", and the saved study keeps it.
TEST_F(SerialAdd, EndToEndFromTheExampleSample) {
    CSimulDoc* doc = OpenExampleStudy();
    ASSERT_NE(doc, nullptr);
    // A positive individual count shows that the example's sample was read into the study.
    ASSERT_GT(doc->m_nIndividuals, 0);
    auto* view = dynamic_cast<CSimulView*>(doc->m_pView);
    ASSERT_NE(view, nullptr);
    // The command goes to the study's own view, as the menu sends it.
    view->OnCmdMsg(res::ID_SEGREGATION_CONVENTIONAL, CN_COMMAND, nullptr, nullptr);
    Pump();
    CChildButton* w = Newest(doc);
    ASSERT_NE(w, nullptr);
    CSegrModelDlg* dlg = w->Dialog();
    EXPECT_TRUE(dlg->IsShown(ids::kModelName));
    EXPECT_FALSE(dlg->IsShown(ids::kRun));
    EXPECT_EQ(dlg->GetControlText(ids::kModelName), "Model0");
    // With no stored models, item 1 is "Derivatives", whose data -1 becomes initSource.
    dlg->Choose(ids::kStartModel, 1);  // "Derivatives"
    // Sex effect item 1 is expected as settings word 4 = 1 in the saved model.
    dlg->Choose(ids::kSexEffect, 1);
    const std::vector<int32_t> serialSlots = PanelSlots(dlg->Panel());
    Add(w);
    ASSERT_EQ(doc->computeModels.size(), 1u);
    EXPECT_FALSE(Listed(doc, w));
    const CComputeModel& added = *doc->computeModels[0];
    EXPECT_EQ(added.GetName(), "Model0");
    EXPECT_EQ(added.initSource, -1);
    EXPECT_EQ(ModelSlots(added), serialSlots);

    const std::string path = m_dir.filePath("example-again.sim").toStdString();
    ASSERT_TRUE(doc->OnSaveDocument(path));
    // Read back into a document with no window, so only the file's contents are compared.
    CSimulDoc again;
    ASSERT_TRUE(again.OnOpenDocument(path));
    ASSERT_EQ(again.computeModels.size(), 1u);
    const CComputeModel& m = *again.computeModels[0];
    EXPECT_EQ(m.GetName(), "Model0");
    EXPECT_EQ(m.initSource, -1);
    EXPECT_EQ(m.kind, 0);
    EXPECT_EQ(m.modelId, 1);
    EXPECT_EQ(m.traitName, added.traitName);
    EXPECT_EQ(m.variant.m_settings, added.variant.m_settings);
    EXPECT_EQ(m.variant.m_settings[4], 1);  // the sex effect
    EXPECT_EQ(ModelSlots(m), serialSlots);
    // The channel map comes back with the file: the genotype means by sex, the variances.
    bool sawMean = false;
    for (int32_t i = 0; i < m.nMap; ++i) {
        EXPECT_EQ(m.analogChannel[i], added.analogChannel[i]) << i;
        if (m.paramMap[i] == 2) {
            // Slot 2 expects channel 3 here, with the sex effect on, where the test without it
            // expects 0.
            EXPECT_EQ(m.analogChannel[i], 3);
            sawMean = true;
        }
    }
    EXPECT_TRUE(sawMean);
}

// The variance-component window (host kind 3): its name instead of Run, kind 9, the
// present 60-slot rows as its slot list.
TEST_F(SerialAdd, VarianceComponentWindowAddsKindNine) {
    CSimulDoc* doc = OpenExampleStudy();
    ASSERT_NE(doc, nullptr);
    auto* host = LaunchByCommand<CMarSegChild>(doc, res::ID_VC_UNIVARIATE);
    ASSERT_NE(host, nullptr);
    auto* dlg = dynamic_cast<CVarCompModelDlg*>(host->Dialog());
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->IsShown(vc_ids::kModelName));
    EXPECT_FALSE(dlg->IsShown(vc_ids::kRun));
    EXPECT_EQ(dlg->GetControlText(vc_ids::kModelName), "Model0");
    ASSERT_TRUE(Enabled(host, res::ID_SERIAL_ADD_ANALYSIS));
    std::vector<int32_t> want;
    // The variance-component slots count from row 50: slot c is row 50 + c. The loop stops at
    // kSlots60 or at the last parameter row, whichever comes first.
    for (int c = 0; c < kSlots60 && 50 + c < kParamRows; ++c)
        if (dlg->Panel()->m_rows[static_cast<size_t>(50 + c)].position >= 0) want.push_back(c);
    Add(host);
    ASSERT_EQ(doc->computeModels.size(), 1u);
    const CComputeModel& m = *doc->computeModels[0];
    EXPECT_EQ(m.kind, 9);
    // No start model was chosen, so initSource stays 0.
    EXPECT_EQ(m.initSource, 0);
    EXPECT_EQ(m.GetName(), "Model0");
    EXPECT_EQ(ModelSlots(m), want);
    EXPECT_FALSE(Listed(doc, host));
}

// The linkage of two markers (the linkage window, kind 1): never edits, a new id.
TEST_F(SerialAdd, LinkageWindowAddsKindOne) {
    CSimulDoc* doc = OpenExampleStudy();
    ASSERT_NE(doc, nullptr);
    auto* w = LaunchByCommand<CLinkChild>(doc, res::ID_LINKAGE_MARKERS);
    ASSERT_NE(w, nullptr);
    CLinkageModelDlg* dlg = w->Dialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->IsShown(link_ids::kModelName));
    EXPECT_FALSE(dlg->IsShown(link_ids::kRun));
    EXPECT_EQ(dlg->GetControlText(link_ids::kModelName), "Model0");
    ASSERT_TRUE(Enabled(w, res::ID_SERIAL_ADD_ANALYSIS));
    std::vector<int32_t> want;
    // The linkage slots are rows 50 to 106, given as 0 to 56.
    for (int f = 0; f <= 56; ++f)
        if (dlg->Panel()->m_rows[static_cast<size_t>(50 + f)].position >= 0) want.push_back(f);
    Add(w);
    ASSERT_EQ(doc->computeModels.size(), 1u);
    const CComputeModel& m = *doc->computeModels[0];
    EXPECT_EQ(m.kind, 1);
    // The study was empty, so the first id is 1.
    EXPECT_EQ(m.modelId, 1);
    EXPECT_EQ(ModelSlots(m), want);
    // Every linkage slot expects channel -1.
    for (int32_t i = 0; i < m.nMap; ++i) EXPECT_EQ(m.analogChannel[i], -1);
    EXPECT_FALSE(Listed(doc, w));
}

// The bivariate frame: the run pane's name and two start-value lists; kind 5 with the
// optimiser's estimated slots; the frame closes.
TEST_F(SerialAdd, BivariateFrameAddsKindFive) {
    CSimulDoc* doc = OpenStudy([](CSimulDoc& d) {
        smptest::MakeTraitSample(d);
        AddStored(d, "Seg", 0);
        AddStored(d, "Link", 1);
    });
    ASSERT_NE(doc, nullptr);
    auto* frame = LaunchByCommand<CBivarFrame>(doc, res::ID_BIVARIATE);
    ASSERT_NE(frame, nullptr);
    // The bivariate panes are reached through the global pane table: index 3 is the run pane and
    // index 1 the second segregation pane.
    auto* run = dynamic_cast<CBivarRunDlg*>(g_BivarPanes.pSegrPanes[3]);
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->IsShown(bivar_ids::kModelName));
    EXPECT_FALSE(run->IsShown(bivar_ids::kRun));
    // Two stored models give "Model2". The start lists again leave out the kind-1 Link model.
    EXPECT_EQ(run->GetControlText(bivar_ids::kModelName), "Model2");
    for (int id : {bivar_ids::kStartModel1, bivar_ids::kStartModel2})
        EXPECT_EQ(Items(run, id), (std::vector<std::string>{"Simul Analogues ", "Seg"})) << id;
    run->SetCurSel(bivar_ids::kStartModel1, 1);
    // Setting the selection alone sends no notification, so the change is sent the way a user's
    // pick would send it.
    run->SendCommand(bivar_ids::kStartModel1, CBN_SELCHANGE);
    run->SetCurSel(bivar_ids::kStartModel2, 1);
    run->SendCommand(bivar_ids::kStartModel2, CBN_SELCHANGE);
    auto* second = dynamic_cast<CSegrModelDlg*>(g_BivarPanes.pSegrPanes[1]);
    ASSERT_NE(second, nullptr);
    // Picks another trait for the second pane before the add.
    second->Choose(ids::kTrait, 1);
    ASSERT_TRUE(Enabled(frame, res::ID_SERIAL_ADD_ANALYSIS));
    QPointer<CBivarFrame> alive(frame);
    Add(frame);
    ASSERT_EQ(doc->computeModels.size(), 3u);
    const CComputeModel& m = *doc->computeModels[2];
    EXPECT_EQ(m.kind, 5);
    EXPECT_EQ(m.modelId, 3);
    // Item 1 of the first list is Seg, whose id 1 is expected back as initSource.
    EXPECT_EQ(m.initSource, 1);
    EXPECT_EQ(m.variant.m_settings[9], 1);  // word 10: the second trait's start model
    EXPECT_GT(m.nMap, 0);
    // Every slot must lie within the 60-slot range.
    for (int32_t i = 0; i < m.nMap; ++i) EXPECT_TRUE(m.paramMap[i] >= 0 && m.paramMap[i] < kSlots60);
    FlushDeletes();
    EXPECT_TRUE(alive.isNull());
}

// A segregation model of the study on trait, Hardy-Weinberg without sex effect, whose
// first mean (row 3) tells it apart.
CComputeModel* AddSegregation(ISerialAnalysisDoc::ModelList& list, int32_t& lastId, const char* name,
                              const char* trait, double mean) {
    auto m = std::make_unique<CComputeModel>();
    m->variant.SetName(name);
    // The id follows the list's lastId, which the caller passes in and which is updated here.
    m->modelId = ++lastId;
    m->kind = kSerialSegregation;
    m->traitName = trait;
    m->secondName = "none";
    Arch_column& v = m->variant;
    v.m_settings.fill(0);
    v.m_settings[8] = kCodeSegregation;
    for (auto& d : v.m_rows) d = ParamDef{};
    // Only rows 0, 3, 4, 5 and 12 are set and estimated, each at its own position and linked to
    // none.
    for (const int r : {0, 3, 4, 5, 12}) {
        ParamDef& d = v.m_rows[static_cast<size_t>(r)];
        d.position = r;
        d.estimate = 1;
        d.link = -1;
        // Row 0 is 0.3 and row 12 is 1.0. Rows 3 to 5 are mean, mean + 1 and mean + 2; with mean
        // 1.5 they are 1.5, 2.5 and 3.5.
        d.value = r == 0 ? 0.3 : r == 12 ? 1.0 : mean + (r - 3);
        d.step = 0.1;
        // Row 0 is bounded to [0, 1] and row 12 to [0.01, 100]. The means may range over [-100,
        // 100].
        d.lower = r == 0 ? 0.0 : r == 12 ? 0.01 : -100.0;
        d.upper = r == 0 ? 1.0 : 100.0;
    }
    list.push_back(std::move(m));
    return list.back().get();
}

// Analysis/Linkage/Model based of a study: the linkage window offers the study's
// segregation models to build on, shows the model's name instead of Run, Cancel and Save,
// and Serial/Add analysis adds a linkage model starting from the one chosen.
TEST_F(SerialAdd, LinkageWindowBuildsOnAStudySegregationModel) {
    CSimulDoc* doc = OpenStudy([](CSimulDoc& d) {
        smptest::MakeTraitSample(d);
        // The stored ids are Heights = 1, Link = 2 and Ages = 3.
        AddSegregation(d.computeModels, d.lastModelId, "Heights", "Height", 1.5);
        AddStored(d, "Link", 1);
        AddSegregation(d.computeModels, d.lastModelId, "Ages", "Age", 40.0);
    });
    ASSERT_NE(doc, nullptr);
    auto* w = LaunchByCommand<CLinkChild>(doc, res::ID_LINKAGE_MODEL_BASED);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_nKind, CLinkChild::kModelBased);
    CLinkageModelDlg* dlg = w->Dialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->IsShown(link_ids::kStartModel));
    EXPECT_EQ(dlg->GetControlText(link_ids::kStartModelLabel), "Take Initial Values from");
    // Only the segregation models are offered; Link is left out.
    EXPECT_EQ(Items(dlg, link_ids::kStartModel), (std::vector<std::string>{"Heights", "Ages"}));
    EXPECT_EQ(dlg->GetCurSel(link_ids::kStartModel), 0);
    EXPECT_EQ(dlg->GetControlText(link_ids::kModelName), "Model3");
    for (int id : {link_ids::kRun, link_ids::kCancel, link_ids::kSave, link_ids::kLoadSet})
        EXPECT_FALSE(dlg->IsShown(id)) << id;
    EXPECT_EQ(dlg->GetControlText(link_ids::kTrait), "Height");
    // The first item is selected, so the trait and row 3's value come from Heights.
    EXPECT_DOUBLE_EQ(dlg->Panel()->m_rows[3].value, 1.5);
    ASSERT_TRUE(Enabled(w, res::ID_SERIAL_ADD_ANALYSIS));
    w->resize(1000, 640);
    Pump();
    EXPECT_TRUE(w->grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath("linkage_window_serial.png")));

    dlg->Choose(link_ids::kStartModel, 1);
    // Choosing item 1 records the model's id, 3, not its index.
    EXPECT_EQ(dlg->m_nInitialModel, 3);
    EXPECT_EQ(dlg->GetControlText(link_ids::kTrait), "Age");
    EXPECT_DOUBLE_EQ(dlg->Panel()->m_rows[3].value, 40.0);
    Add(w);
    ASSERT_EQ(doc->computeModels.size(), 4u);
    const CComputeModel& m = *doc->computeModels.back();
    EXPECT_EQ(m.kind, kSerialLinkage);
    // The new model takes id 4, after the three stored ones, and initSource 3 from the chosen
    // model.
    EXPECT_EQ(m.modelId, 4);
    EXPECT_EQ(m.initSource, 3);
    EXPECT_EQ(m.traitName, "Age");
    EXPECT_EQ(m.GetName(), "Model3");
    EXPECT_FALSE(Listed(doc, w));
}

// Analysis/Linkage/JSL of a study: a joint model of linkage and segregation (word 3 = 2).
TEST_F(SerialAdd, LinkageJslOfAStudyIsAJointModel) {
    CSimulDoc* doc = OpenStudy([](CSimulDoc& d) {
        smptest::MakeTraitSample(d);
        AddSegregation(d.computeModels, d.lastModelId, "Heights", "Height", 1.5);
    });
    ASSERT_NE(doc, nullptr);
    auto* w = LaunchByCommand<CLinkChild>(doc, res::ID_LINKAGE_JSL);
    ASSERT_NE(w, nullptr);
    CLinkageModelDlg* dlg = w->Dialog();
    ASSERT_NE(dlg, nullptr);
    // Opening through the JSL command sets the linkage genotypes setting to 2, and Add stores it
    // as settings word 3.
    EXPECT_EQ(dlg->m_settings.Linkage().genotypes, 2);
    Add(w);
    ASSERT_EQ(doc->computeModels.size(), 2u);
    const CComputeModel& m = *doc->computeModels.back();
    EXPECT_EQ(m.variant.m_settings[2], 2);
    // The segregation part is estimated with the linkage: its slots are recorded as -(s + 1).
    EXPECT_TRUE(std::any_of(m.paramMap, m.paramMap + m.nMap, [](int32_t s) { return s < 0; }));
}

// The variance-component window on a marker set (a .set file): the set's twins trait and
// covariate, singles included, and the model added to the study's list.
TEST_F(SerialAdd, VarianceComponentWindowOnAMarkerSet) {
    const std::string path = m_dir.filePath("study.set").toStdString();
    {
        CMarkerSetDoc set;
        smptest::MakeTraitSample(set);
        // The set's zygosity is given by key and name before saving, so the reopened set carries
        // them.
        set.zygosityKey = 1;
        set.zygosityName = "Zyg";
        // This model goes into the set's per-trait list, not into computeModels.
        AddSegregation(set.traitModelList, set.lastModelId, "PerTrait", "Height", 1.5);
        ASSERT_TRUE(set.OnSaveDocument(path));
    }
    auto* doc = dynamic_cast<CMarkerSetDoc*>(m_app->OpenDocumentFile(path));
    Pump();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->zygosityName, "Zyg");
    auto* host = LaunchByCommand<CMarSegChild>(doc, res::ID_VC_UNIVARIATE);
    ASSERT_NE(host, nullptr);
    auto* dlg = dynamic_cast<CVarCompModelDlg*>(host->Dialog());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetControlText(vc_ids::kModelName), "Model1");
    EXPECT_EQ(dlg->GetControlText(vc_ids::kTwins), "Zyg");
    // The selected twins item carries 10, which the model keeps as settings word 13.
    EXPECT_EQ(dlg->ItemData(vc_ids::kTwins, dlg->GetCurSel(vc_ids::kTwins)), 10);
    EXPECT_EQ(Items(dlg, vc_ids::kCovariateList), (std::vector<std::string>{"N_Min_All"}));
    EXPECT_TRUE(dlg->IsShown(vc_ids::kCovariateList));
    EXPECT_FALSE(dlg->IsShown(vc_ids::kCovariate));
    EXPECT_EQ(dlg->GetControlText(vc_ids::kSample), "Incl.Singles");
    // The sample choice is shown as including singles and cannot be changed.
    EXPECT_FALSE(dlg->IsEnabled(vc_ids::kSample));
    EXPECT_EQ(dlg->GetControlText(vc_ids::kCovariateMode), "Yes");
    EXPECT_FALSE(dlg->IsEnabled(vc_ids::kCovariateMode));
    ASSERT_TRUE(Enabled(host, res::ID_SERIAL_ADD_ANALYSIS));
    Add(host);
    ASSERT_EQ(doc->computeModels.size(), 1u);
    // The add goes to computeModels, and the per-trait list keeps its one model.
    EXPECT_EQ(doc->traitModelList.size(), 1u);
    const CComputeModel& m = *doc->computeModels[0];
    EXPECT_EQ(m.kind, kSerialVarianceComponents);
    EXPECT_EQ(m.secondName, "N_Min_All");
    EXPECT_EQ(m.variant.m_settings[12], 10);  // word 13: the twins trait
    EXPECT_EQ(m.variant.m_settings[15], 20);  // word 16: "N_Min_All"
}

}  // namespace
