// What the Simulation window's navigator tree shows, as a plain tree of nodes built from
// the document on every update: its simulated pedigrees, the trait and marker model, the
// analysis models and likelihood-ratio tests, and the statistics. The window
// (app/simultree.*) mirrors these nodes; the build needs no screen.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv {

class CObject;
class CSimulDoc;

enum class SimNodeKind { Section, Pedigree, Model, Test, Statistic, JointDistribution, TraitEntry, MarkerEntry };

struct SimNode {
    std::string text;  // as shown (UTF-8)
    int image = 0;     // index in the application's image list
    SimNodeKind kind = SimNodeKind::Section;
    const CObject* object = nullptr;  // the model, test or statistic it stands for
    int32_t pedigree = -1;            // a pedigree node's index (0-based)
    bool expanded = false;
    SimNode* parent = nullptr;
    std::vector<std::unique_ptr<SimNode>> children;

    SimNode* Add(std::string text, int image, SimNodeKind kind, const CObject* object = nullptr);
};

inline constexpr const char* kSimRoot = "SIMULATION";
inline constexpr const char* kSimPedigrees = "PEDIGREE SAMPLE";
inline constexpr const char* kSimTraitModel = "TRAIT MODEL";
inline constexpr const char* kSimMarkerModel = "MARKER MODEL";
inline constexpr const char* kSimAnalysis = "ANALYSIS";
inline constexpr const char* kSimStatistics = "STATISTICS";
// A marker set's tree (app/marsettree.h).
inline constexpr const char* kMarkerSetRoot = "MULTY MARKER SET";
inline constexpr const char* kMarkerSetTraits = "TRAITS";
inline constexpr const char* kMarkerSetMarkers = "MARKERS";
// The image of the marker set's active filter among the statistics.
inline constexpr int kActiveFilterImage = 20;

// Images of an analysis model of that kind code: its normal image and its active image
// (-1 when the kind has none). Tests use the same table without the entry of kind 9.
int SimModelImage(int32_t kind);
int SimModelActiveImage(int32_t kind);
int SimTestImage(int32_t kind);
// The image a selected model's item gets: its active image, or the image whose index is
// its kind code when it has none.
int SimSelectedModelImage(int32_t kind);
// Image of a statistic: 25 a filter (mode 0), 26 a joint distribution, else 5.
int SimStatisticImage(const CObject* statistic);

// Text of a pedigree node: " %i " of the 1-based number and one degree sign per member, at
// most 28.
std::string SimPedigreeText(int32_t oneBased, int32_t members);

class CSimTreeModel {
public:
    // The whole tree again: three top nodes ("SIMULATION", "ANALYSIS", "STATISTICS"), the
    // first two and the statistics expanded; the active model's node with its active image.
    // In a marker set's tree the root is "MULTY MARKER SET" with "TRAITS" and "MARKERS" in
    // place of the trait and marker model, the set's own models come first under
    // "ANALYSIS", and the active filter has image 20.
    void Build(const CSimulDoc& doc);
    bool markerSetTree = false;  // the tree is a marker set's

    // The top nodes (children of root).
    std::vector<std::unique_ptr<SimNode>> roots;
    SimNode* Find(const CObject* object) const;
    SimNode* FindText(const std::string& text) const;
};

}  // namespace orv
