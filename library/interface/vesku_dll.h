// The C interface of the computing library vesku_dll.
//
// A run is one sequence of calls from the program's optimiser: the setters
// getBuf16, getOptpar, getModel, getCovpar, getFilename_output (and getError
// before the runs with standard errors), then exactly one model export. The
// library keeps pointers to the caller's arrays until that export returns and
// writes its results into them in place.
//
// Model exports return 0 finished (converged or iteration limit reached),
// 1 stopped through the status word (also: work storage could not be
// allocated), 2 likelihood not computable, 3 standard errors not settled;
// TriangleModels also 3, 4 or 5. A log-likelihood that cannot be computed is
// -1e18.
//
// The header is C (C11) as well as C++: every record that crosses the interface
// is plain data of fixed layout (no C++ type), so the library can be called from
// C, Python ctypes or R .C as well as from the program.
#ifndef VESKU_DLL_H
#define VESKU_DLL_H

#include <stdint.h>

#if defined(_WIN32)
#define VESKU_API __declspec(dllexport)
#else
#define VESKU_API __attribute__((visibility("default")))
#endif

// ---------------------------------------------------------------------------
// Records the library reads

// Size of the name buffer of ModelSettings, terminating zero included.
#define VESKU_MODEL_NAME_SIZE 128

// The model settings of a run: a name and sixteen words; the library reads
// words 1 to 14 (the name and the last two are carried only).
//
// The name is a fixed char array, not a pointer: the record is then plain data
// that a caller fills and copies by value (getModel copies it) with no question
// of who owns the text or how long it lives, and ctypes and R .C see one flat
// block. The program converts its own settings record at the boundary: the
// name's bytes, cut to VESKU_MODEL_NAME_SIZE - 1 bytes and zero-terminated (the
// library never reads the name, so a cut name changes no result).
typedef struct ModelSettings {
    char name[VESKU_MODEL_NAME_SIZE];
    int32_t covariateMatrix;       // 1  variance components: several covariates (1) or one (0)
    int32_t ascertainment;         // 2  0 None, 1 AMF, 2 Pi-Model, 3 AMF_PP, 4 AMF_PP1, 5 AMF_Int, 6 AMF_Net
    int32_t genotypeDistribution;  // 3  0 Hardy-Weinberg, 1 Arbitrary, 2 two loci; linkage: the kind 0..4
    int32_t assortativeMating;     // 4
    int32_t sexEffect;             // 5
    int32_t covariateTypeMale;     // 6  0 None, 1 Linear, 2 Quadratic, 3 Linear+None, 4 None+Linear
    int32_t covariateTypeFemale;   // 7
    int32_t transmissionCode;      // 8  segregation: transmission; variance components: sample unit
    int32_t modelCode;             // 9  analysis code
    int32_t modelRows;             // 10
    int32_t modelOption1;          // 11
    int32_t modelOption2;          // 12
    int32_t modelOption3;          // 13
    int32_t modelOption4;          // 14
    int32_t word15;                // 15 not read by the library
    int32_t word16;                // 16 not read by the library
} ModelSettings;

// Covariate summary of a trait inside the program's work arrays. The
// optimiser hands the library centring, freq, variance (as the quadratic
// centring constant), minimum and maximum; mean is passed and not read.
typedef struct CovariateStats {
    float centring[3][2];  // by genotype (A1A1, A1A2, A2A2) and sex (males or both, females)
    float freq[100];       // relative frequencies of the integer covariate values 0..99
    float maleFraction;
    float mean;
    float variance;
    float minimum;
    float maximum;
} CovariateStats;

// The parameter arrays registered through getOptpar. The values, steps and
// limits have 30 or 60 slots by run type; flags, marks and links always 60.
typedef struct OptimParameterSet {
    double* values;
    double* steps;
    double* upperLimits;
    double* lowerLimits;
    int32_t* estimateFlags;  // 1 estimated, 0 not
    char* fixedMarks;        // '*' fixed
    int32_t* links;          // -1 none, else the slot whose value this slot takes
    float tolerance;          // 1e-6
    float contractionFactor;  // 0.5
    float thirdSetting;       // 1e-21, not used
} OptimParameterSet;

// A pair of distant relatives of one pedigree.
typedef struct RelativePair {
    int32_t member1;    // 0-based position within the pedigree
    int32_t member2;
    int32_t kind;       // packed generation counts; not read by the library
    float coefficient;  // additive relationship of the pair
} RelativePair;

// Output block of the expectation prediction: 25 floats.
typedef struct VarianceDecomposition {
    float v[25];
} VarianceDecomposition;

// ---------------------------------------------------------------------------
// Callbacks

// Progress report: user data, parameter values, steps, log-likelihood,
// iteration code, status word. Called only when the user data is not null;
// the library reads the status word (0 run, 1 stop requested) after the call.
typedef void (*OptimProgressFn)(void* userData, double* values, double* steps, double lnL,
                                int32_t iteration, int32_t* status);

// A likelihood of the library: computes the log-likelihood of the current
// parameter values into the run state (-1e18 when it cannot be computed).
typedef void (*LikelihoodFn)(int32_t, int32_t, int32_t);

// Receives the library's messages (stand-in for the platform message box:
// no caption, OK button). The default writes the text to standard error.
typedef void (*VeskuMessageFn)(const char* text);

// ---------------------------------------------------------------------------
// Exports

#ifdef __cplusplus
extern "C" {
#endif

// Setters, called before every model export. ncv holds the nuclear-family
// records of every pedigree in peeling order, each as count (children + 2),
// pivot (member number from 1; negative on the pedigree's last record), first
// parent, second parent, then count - 2 children; the next record follows at
// count + 2.
VESKU_API int32_t getBuf16(int32_t* ins, float* dat, int32_t* ips, int32_t* icvl, int32_t* ncv,
                           int32_t* mmm, float* tdat, int32_t* iProbStat, int32_t* luk,
                           float missingCode, float* traitMatrix,
                           VarianceDecomposition* varianceDecomposition);
VESKU_API int32_t getOptpar(double* values, double* steps, double* upperLimits,
                            double* lowerLimits, int32_t* estimateFlags, char* fixedMarks,
                            int32_t* links, float tolerance, float contractionFactor,
                            float thirdSetting);
VESKU_API int32_t getModel(const ModelSettings* settings);
VESKU_API int32_t getCovpar(float covariateMin, float covariateMax, float notRead,
                            float quadraticCentring, const float* centring /* [3][2] */,
                            const float* distribution /* [100] */);
VESKU_API int32_t getFilename_output(const char* path);
VESKU_API int32_t getError(double* stdErrorOut, double* errorCorrelationOut);

// Installs the receiver of the library's messages; null restores the default.
VESKU_API void SetMessageHandler(VeskuMessageFn handler);

// Segregation family.
VESKU_API int32_t tamsel(int32_t P, int32_t N, int32_t nParams, int32_t iterationLimit,
                         int32_t mode, OptimProgressFn progress, void* userData, int32_t, int32_t,
                         int32_t, int32_t, int32_t, int32_t* status, double* lnL);
VESKU_API int32_t tamsel_err(int32_t P, int32_t N, int32_t nParams, int32_t iterationLimit,
                             int32_t mode, OptimProgressFn progress, void* userData, int32_t,
                             int32_t, int32_t, int32_t, int32_t, int32_t* status, double* lnL);
VESKU_API int32_t MarkerSegr(int32_t* NuclearGlobNumber, int32_t** Spouses,
                             char** MembAsOffspring, int32_t* genotypeAlleles, int32_t P,
                             int32_t N, int32_t nParams, int32_t iterationLimit, int32_t mode,
                             OptimProgressFn progress, void* userData, int32_t* status,
                             double* lnL);
VESKU_API int32_t MarkerSegrErr(int32_t* NuclearGlobNumber, int32_t** Spouses,
                                char** MembAsOffspring, int32_t* genotypeAlleles, int32_t P,
                                int32_t N, int32_t nParams, int32_t iterationLimit, int32_t mode,
                                OptimProgressFn progress, void* userData, int32_t* status,
                                double* lnL, int32_t* twinCodes);
VESKU_API int32_t SegRank(int32_t P, int32_t N);
VESKU_API int32_t SegPredict(int32_t P, int32_t N);
VESKU_API int32_t Bivariate(int32_t P, int32_t N, float* dat2, float* tdat2, float covariateMin,
                            float covariateMax, float notRead, float quadraticCentring,
                            const float* centring /* [3][2] */,
                            const float* distribution /* [100] */, int32_t nParams,
                            int32_t iterationLimit, int32_t mode, OptimProgressFn progress,
                            void* userData, int32_t notUsed, int32_t* status, double* lnL);

// Linkage.
VESKU_API int32_t InitLinkage(int32_t* NuclearGlobNumber, int32_t* NuclearInNcv,
                              int32_t** Spouses, int32_t** Members, char** MembAsOffspring,
                              int32_t* genotypeTable, double* values, double* steps,
                              double* lowerLimits, double* upperLimits, int32_t* flags,
                              int32_t linkParameterCount, int32_t genotypeCount, int32_t P,
                              int32_t N, int32_t nParams, int32_t iterationLimit, int32_t mode,
                              OptimProgressFn progress, void* userData, int32_t* status,
                              double* lnL);
VESKU_API int32_t MarkerLinkage(int32_t* NuclearGlobNumber, int32_t* NuclearInNcv,
                                int32_t** Spouses, char** MembAsOffspring,
                                int32_t* genotypeTable1, int32_t** savedSpouses,
                                char** savedMembAsOffspring, int32_t* genotypeTable2,
                                double* values, double* steps, double* lowerLimits,
                                double* upperLimits, int32_t* flags, int32_t linkParameterCount,
                                int32_t genotypeCount1, int32_t genotypeCount2,
                                int32_t iterationLimit, int32_t mode, OptimProgressFn progress,
                                void* userData, int32_t* status, double* lnL);

// Variance components.
VESKU_API int32_t VarianceComponent(int32_t n, int32_t iterationLimit, int32_t mode,
                                    OptimProgressFn progress, void* userData, int32_t* status,
                                    double* lnL, int32_t* relativePairCounts,
                                    RelativePair** relativePairLists, int32_t* twinCodes,
                                    float* residualOut);
VESKU_API int32_t VarianceCompErr(int32_t n, int32_t iterationLimit, int32_t mode,
                                  OptimProgressFn progress, void* userData, int32_t* status,
                                  double* lnL, int32_t* relativePairCounts,
                                  RelativePair** relativePairLists, int32_t* twinCodes);
VESKU_API int32_t PrincipalPhenotype(int32_t n, int32_t iterationLimit, int32_t mode,
                                     OptimProgressFn progress, void* userData, int32_t* status,
                                     double* lnL, int32_t* relativePairCounts,
                                     RelativePair** relativePairLists, int32_t* twinCodes,
                                     float* output);
VESKU_API int32_t VCBivariate(int32_t n, int32_t iterationLimit, int32_t mode,
                              OptimProgressFn progress, void* userData, int32_t* status,
                              double* lnL, int32_t* relativePairCounts,
                              RelativePair** relativePairLists, int32_t* twinCodes,
                              double* trait1Estimates, double* trait2Estimates);
VESKU_API int32_t VCBivarError(int32_t n, int32_t iterationLimit, int32_t mode,
                               OptimProgressFn progress, void* userData, int32_t* status,
                               double* lnL, int32_t* relativePairCounts,
                               RelativePair** relativePairLists, int32_t* twinCodes,
                               double* trait1Estimates, double* trait2Estimates);
// TriangleModels writes its result rows of VESKU_TRIANGLE_COLUMNS floats into
// resultRows: at most VESKU_TRIANGLE_ROWS_TWO_TRAITS rows with two traits and
// VESKU_TRIANGLE_ROWS_THREE_TRAITS with three (the flag row included); the
// caller's array has exactly that many rows, and the series never writes past
// them.
#define VESKU_TRIANGLE_COLUMNS 16
#define VESKU_TRIANGLE_ROWS_TWO_TRAITS 17
#define VESKU_TRIANGLE_ROWS_THREE_TRAITS 35
VESKU_API int32_t TriangleModels(int32_t n, int32_t iterationLimit, int32_t mode,
                                 OptimProgressFn progress, void* userData, int32_t* status,
                                 double* lnL, int32_t* relativePairCounts,
                                 RelativePair** relativePairLists, int32_t* twinCodes,
                                 float* resultRows);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // VESKU_DLL_H
