// The runs that fit several models at once, saved as several variants of one table: the
// principal phenotype (one variant per component trait, then the joint model, and on
// request the designed phenotype as a new trait) and the triangle-matrix series (one
// variant per nested model with the parameters it fixes marked, then the variance
// components of the last model).
#pragma once
#include <string>
#include <vector>

namespace orv {

class CVesku1Doc;
class Arch_tables;
class ISaveTableOwner;

// Names of the principal phenotype's components by their index 3 to 7 (0 to 2 carry none).
const char* VarComponentName(int index);

inline constexpr const char* kMsgSavePhenotype = "Do you wont to save designed phenotype as new trait?";
inline constexpr const char* kCaptionPrincipal = "Principal Phenotype";
// The question is asked only while the document holds fewer traits than this.
inline constexpr int kMaxTraitsForPhenotype = 293;
// Chi-square with one degree of freedom at 5 %: a likelihood-ratio statistic above it marks
// the parameter as significant.
inline constexpr float kChiSquare1 = 3.841459f;

// A triangle-matrix result block that holds a whole series: the header of its first row
// names M >= 1 fitted models and the block holds their rows and the flag row. A series that
// the library ended early (a trait without familial component, a stop, a failure) has no
// header and nothing to split.
bool TriangleSeriesComplete(const std::vector<float>& block);

void SplitPrincipal(CVesku1Doc& doc, Arch_tables& table, ISaveTableOwner& owner, const std::string& variantName);
void SplitTriangle(CVesku1Doc& doc, Arch_tables& table, ISaveTableOwner& owner, const std::string& variantName);

}  // namespace orv
