// Serial/Add analysis (command 32810): a model window turns the model it shows into an
// analysis model of a Simulation document's serial analysis, which the serial run then fits
// on every simulated replicate. The four windows that offer the command (the segregation
// window, the model host window, the linkage window and the bivariate frame) differ only in
// a few points, which the table of rules below holds; the steps are the same for all.
//
// The model windows see a Simulation document through ISerialAnalysisDoc: the documents of
// the serial analysis live above the model windows, and implement it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "optim/records.h"

namespace orv {

class CComputeModel;
class CVesku1Doc;

// What a model window reads and changes of a Simulation document's serial analysis.
class ISerialAnalysisDoc {
public:
    using ModelList = std::vector<std::unique_ptr<CComputeModel>>;
    virtual ~ISerialAnalysisDoc() = default;
    // The analysis models of the serial analysis and the model-id counter.
    virtual ModelList& SerialModels() = 0;
    virtual int32_t& SerialLastModelId() = 0;
    // A MarkerSet document's second list of analysis models; null for any other document.
    virtual ModelList* MarkerSetModels() { return nullptr; }
    // A MarkerSet document's twins (zygosity) trait name; empty for none or any other document.
    virtual std::string MarkerSetTwinsTrait() const { return std::string(); }
    // Iterations recorded so far (models can be added only before the first).
    virtual int32_t SerialIterations() const = 0;
};

// The document's serial analysis, or null when it is not a Simulation document.
ISerialAnalysisDoc* SerialAnalysisOf(CVesku1Doc* doc);
// A MarkerSet document (its serial analysis has the second model list).
bool IsMarkerSetDocument(CVesku1Doc* doc);
// Working traits of a marker set's sample part that its run rewrites for every marker: the
// model windows do not offer the second marker of a pair to the marker segregation and TDT
// models, nor the haplotype to interval linkage.
inline constexpr const char* kMarkerSetMarker2 = "Marker2";
inline constexpr const char* kMarkerSetHaplotype = "Haplotype";
// The item value under which a twins list offers a marker set's own twins trait.
inline constexpr int32_t kMarkerSetTwinsValue = 10;
// Serial/Add analysis is offered: a Simulation document without iterations.
bool CanAddToSerialAnalysis(CVesku1Doc* doc);

// The windows that add models, and what each one does differently.
enum class SerialAddWindow { Segregation = 0, ModelHost = 1, Linkage = 2, Bivariate = 3 };
enum class SerialEditedRule {
    AskWhenEditing,   // asks "Add new model ?" whenever the window edits a model
    AskWhenSameName,  // asks only when the name is the edited model's; another name adds
    NeverEdits,       // the window never edits a model of the analysis
};
struct SerialAddRule {
    SerialAddWindow window;
    SerialEditedRule edited;
    bool idForReplaced;       // a replaced model gets a fresh id too
    bool markerSetOwnList;    // in a MarkerSet document: its own list, no channel map
};
const SerialAddRule& SerialAddRuleOf(SerialAddWindow window);

// The kind a model host window's model gets, by the host's kind number 0-7 (marker
// segregation, TDT, bi-cross-sectional, variance components, interval linkage, principal
// phenotype, quasi-variance components, triangle matrix); -1: the model cannot be added.
// The bi-cross-sectional model gets kind 5, the two-trait layout the serial run gives it.
int32_t SerialKindOfHost(int hostKind);

// What the window hands over (its dialog's members after the data exchange).
struct SerialAddRequest {
    SerialAddWindow window = SerialAddWindow::Segregation;
    int32_t kind = 0;
    std::string name;        // the model (variant) name
    std::string traitName;
    std::string covariateName = "none";
    int32_t initSource = 0;  // "Take Initial Values from": 0 analogues, -1 derivatives, else a model id
};

enum class SerialAddResult {
    NotAvailable,  // not a Simulation document, or it already has iterations: nothing done
    Refused,       // a model of that name exists, or the description failed: nothing changed
    Added,
    Replaced,
};

inline constexpr const char* kMsgAddNewModel = "Add new model ?";
inline constexpr const char* kCaptionSimulation = "Simulation";
inline constexpr const char* kMsgModelExists = "Model <%s> already exist !";

// The description of the window's model under that name; it fills the serial model's slot
// list when it is given one. Null: no description (nothing is added).
using SerialDescribe = std::function<std::unique_ptr<ModelDescription>(const std::string& name, CComputeModel* serial)>;

// The common steps: decides about the edited model (asking when the window's rule says so;
// Yes clears edited), refuses a duplicate name, fills a new or the edited model, appends a
// new one, builds its channel map, has the views updated and marks the document modified.
// The caller then drops its optimiser and closes the window when the result is Added or
// Replaced. An edited model that is no longer in the list is treated as absent.
SerialAddResult AddToSerialAnalysis(CVesku1Doc& doc, const SerialAddRequest& request, CComputeModel*& edited,
                                    const SerialDescribe& describe);

// The segregation family's slot list: the optimiser slot of every parameter row 0-49 in the
// model, in row order (at most 100).
std::vector<int32_t> SegrSerialSlots(const ParamRow* rows);
// Writes a slot list into the serial model (count and entries).
void SetSerialSlots(CComputeModel& model, const std::vector<int32_t>& serialSlots);

// The "Take Initial Values from" list of a Simulation document: "Simul Analogues " (0), the
// models of kind 0 and 2 by name with their ids, "Derivatives" (-1).
struct StartModelItem {
    std::string text;
    int32_t id = 0;
};
// selected: the position of startId (a model's id, or -1 "Derivatives"); 0 when none has it.
// A MarkerSet document's own models follow when none of the simulation's has that id.
std::vector<StartModelItem> SerialStartModels(ISerialAnalysisDoc& serial, int32_t startId, int& selected);
// The number of models a new model's default name counts ("Model%i").
int32_t SerialModelCount(ISerialAnalysisDoc& serial);
// The default name of a new model: "Model%i" with count; in a marker set with the first
// number from count on whose name is in neither of the set's two model lists.
std::string SerialDefaultModelName(ISerialAnalysisDoc& serial, int32_t count);

}  // namespace orv
