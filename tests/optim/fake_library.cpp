/*
 * Stands in for the numerical library during tests by filling an export table with C functions and
 * installing it through orv::SetExports. Functions that register buffers or settings (getBuf16,
 * getOptpar, getModel, getCovpar, getFilename_output, getError) copy what they are given into one
 * shared Registered record under the mutex, then log the call. Model functions log their name and
 * arguments, then hand progress, user, status and lnL to the body the test installed, whose return
 * value becomes the call's result. The free functions reach the fake only through g_fake, so a
 * FakeLibrary must exist before any export is called.
 */
#include "fake_library.h"

namespace fakelib {

namespace {

// Set by the constructor and cleared by the destructor; with two fakes alive, the export table
// reaches whichever was constructed last.
FakeLibrary* g_fake = nullptr;

// Widens every argument to intptr_t so that one vector can hold a call's integers and pointers in
// their parameter order, and the test can read them back by index.
template <class... A>
std::vector<intptr_t> Args(A... a) {
    return {(intptr_t)(a)...};
}

intptr_t P(const void* p) { return reinterpret_cast<intptr_t>(p); }

// The call is recorded before the body runs, so inside the body Calls().back() is this call's
// record, and args[k] is its k-th parameter.
int32_t Model(const char* name, std::vector<intptr_t> args, OptimProgressFn progress, void* user, int32_t* status,
              double* lnL) {
    // Recording and answering lock the mutex separately, so the mutex is not held while the body
    // runs.
    g_fake->Record({name, std::move(args)});
    return g_fake->Answer({name, progress, user, status, lnL});
}

extern "C" {

// Only the pointers are kept, not the data, so a later Reg() reads through them into the caller's
// live buffers.
int32_t fGetBuf16(int32_t* ins, float* dat, int32_t* ips, int32_t* icvl, int32_t* ncv, int32_t* mmm, float* tdat,
                  int32_t* probStat, int32_t* luk, float missing, float* output, VarianceDecomposition* vd) {
    {
        std::lock_guard lock(g_fake->Mutex());
        Registered& r = g_fake->RegLocked();
        r.ins = ins, r.dat = dat, r.ips = ips, r.icvl = icvl, r.ncv = ncv, r.mmm = mmm, r.tdat = tdat;
        r.probStat = probStat, r.luk = luk, r.missing = missing, r.output = output, r.decomposition = vd;
    }
    // Slot 9 is a 0 in place of the float missing value, so that output sits at index 10 and vd at
    // 11, matching their parameter positions.
    g_fake->Record({"getBuf16", {P(ins), P(dat), P(ips), P(icvl), P(ncv), P(mmm), P(tdat), P(probStat), P(luk), 0,
                                 P(output), P(vd)}});
    return 0;
}

int32_t fGetOptpar(double* values, double* steps, double* upper, double* lower, int32_t* estimate, char* marks,
                   int32_t* links, float tolerance, float contraction, float third) {
    {
        std::lock_guard lock(g_fake->Mutex());
        Registered& r = g_fake->RegLocked();
        r.values = values, r.steps = steps, r.upper = upper, r.lower = lower, r.estimate = estimate;
        r.marks = marks, r.links = links, r.tolerance = tolerance, r.contraction = contraction, r.third = third;
    }
    g_fake->Record({"getOptpar", {P(values), P(steps), P(upper), P(lower), P(estimate), P(marks), P(links)}});
    return 0;
}

int32_t fGetModel(const ::ModelSettings* m) {
    {
        std::lock_guard lock(g_fake->Mutex());
        // The settings struct is copied by value, so later changes by the caller are not seen; the
        // test reads word 11 from this copy.
        g_fake->RegLocked().model = *m;
    }
    g_fake->Record({"getModel", {}});
    return 0;
}

int32_t fGetCovpar(float mn, float mx, float notRead, float quadratic, const float* centring, const float* dist) {
    {
        std::lock_guard lock(g_fake->Mutex());
        Registered& r = g_fake->RegLocked();
        r.covMin = mn, r.covMax = mx, r.covNotRead = notRead, r.covQuadratic = quadratic;
        r.centring = centring, r.distribution = dist;
    }
    g_fake->Record({"getCovpar", {P(centring), P(dist)}});
    return 0;
}

int32_t fGetFilename(const char* path) {
    {
        std::lock_guard lock(g_fake->Mutex());
        // A null path is stored as an empty string.
        g_fake->RegLocked().folder = path != nullptr ? path : "";
    }
    g_fake->Record({"getFilename_output", {}});
    return 0;
}

int32_t fGetError(double* se, double* corr) {
    {
        std::lock_guard lock(g_fake->Mutex());
        Registered& r = g_fake->RegLocked();
        r.stdErrors = se, r.correlations = corr;
        // Counts getError calls since the last Clear, as well as keeping the latest two pointers.
        ++r.getErrorCalls;
    }
    g_fake->Record({"getError", {P(se), P(corr)}});
    return 0;
}

int32_t fTamsel(int32_t P_, int32_t N, int32_t n, int32_t it, int32_t mode, OptimProgressFn cb, void* user,
                int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t* status, double* lnL) {
    return Model("tamsel", Args(P_, N, n, it, mode, P((void*)cb), P(user), a, b, c, d, e, P(status), P(lnL)), cb,
                 user, status, lnL);
}
int32_t fTamselErr(int32_t P_, int32_t N, int32_t n, int32_t it, int32_t mode, OptimProgressFn cb, void* user,
                   int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t* status, double* lnL) {
    return Model("tamsel_err", Args(P_, N, n, it, mode, P((void*)cb), P(user), a, b, c, d, e, P(status), P(lnL)),
                 cb, user, status, lnL);
}
int32_t fMarkerSegr(int32_t* ngn, int32_t** sp, char** mao, int32_t* pairs, int32_t P_, int32_t N, int32_t n,
                    int32_t it, int32_t mode, OptimProgressFn cb, void* user, int32_t* status, double* lnL) {
    return Model("MarkerSegr",
                 Args(P(ngn), P(sp), P(mao), P(pairs), P_, N, n, it, mode, P((void*)cb), P(user), P(status), P(lnL)),
                 cb, user, status, lnL);
}
int32_t fMarkerSegrErr(int32_t* ngn, int32_t** sp, char** mao, int32_t* pairs, int32_t P_, int32_t N, int32_t n,
                       int32_t it, int32_t mode, OptimProgressFn cb, void* user, int32_t* status, double* lnL,
                       int32_t* twins) {
    return Model("MarkerSegrErr",
                 Args(P(ngn), P(sp), P(mao), P(pairs), P_, N, n, it, mode, P((void*)cb), P(user), P(status), P(lnL),
                      P(twins)),
                 cb, user, status, lnL);
}
// These two calls give the body null progress, user, status and lnL.
int32_t fSegRank(int32_t P_, int32_t N) { return Model("SegRank", Args(P_, N), nullptr, nullptr, nullptr, nullptr); }
int32_t fSegPredict(int32_t P_, int32_t N) {
    return Model("SegPredict", Args(P_, N), nullptr, nullptr, nullptr, nullptr);
}
int32_t fBivariate(int32_t P_, int32_t N, float* dat2, float* tdat2, float mn, float mx, float nr, float q,
                   const float* centring, const float* dist, int32_t n, int32_t it, int32_t mode, OptimProgressFn cb,
                   void* user, int32_t zero, int32_t* status, double* lnL) {
    (void)mn, (void)mx, (void)nr, (void)q;
    return Model("Bivariate",
                 Args(P_, N, P(dat2), P(tdat2), P(centring), P(dist), n, it, mode, P((void*)cb), P(user), zero,
                      P(status), P(lnL)),
                 cb, user, status, lnL);
}
int32_t fInitLinkage(int32_t* ngn, int32_t* ninc, int32_t** sp, int32_t** mem, char** mao, int32_t* table,
                     double* v, double* s, double* lo, double* up, int32_t* flags, int32_t count, int32_t gcount,
                     int32_t P_, int32_t N, int32_t n, int32_t it, int32_t mode, OptimProgressFn cb, void* user,
                     int32_t* status, double* lnL) {
    return Model("InitLinkage",
                 Args(P(ngn), P(ninc), P(sp), P(mem), P(mao), P(table), P(v), P(s), P(lo), P(up), P(flags), count,
                      gcount, P_, N, n, it, mode, P((void*)cb), P(user), P(status), P(lnL)),
                 cb, user, status, lnL);
}
int32_t fMarkerLinkage(int32_t* ngn, int32_t* ninc, int32_t** sp, char** mao, int32_t* t1, int32_t** ssp,
                       char** smao, int32_t* t2, double* v, double* s, double* lo, double* up, int32_t* flags,
                       int32_t count, int32_t g1, int32_t g2, int32_t it, int32_t mode, OptimProgressFn cb,
                       void* user, int32_t* status, double* lnL) {
    return Model("MarkerLinkage",
                 Args(P(ngn), P(ninc), P(sp), P(mao), P(t1), P(ssp), P(smao), P(t2), P(v), P(s), P(lo), P(up),
                      P(flags), count, g1, g2, it, mode, P((void*)cb), P(user), P(status), P(lnL)),
                 cb, user, status, lnL);
}
int32_t fVarianceComponent(int32_t n, int32_t it, int32_t mode, OptimProgressFn cb, void* user, int32_t* status,
                           double* lnL, int32_t* counts, RelativePair** lists, int32_t* twins, float* out) {
    // Here out is args[10], twins args[9]; the test's body writes the adjusted values through
    // args[10] when it is not null.
    return Model("VarianceComponent",
                 Args(n, it, mode, P((void*)cb), P(user), P(status), P(lnL), P(counts), P(lists), P(twins), P(out)),
                 cb, user, status, lnL);
}
int32_t fVarianceCompErr(int32_t n, int32_t it, int32_t mode, OptimProgressFn cb, void* user, int32_t* status,
                         double* lnL, int32_t* counts, RelativePair** lists, int32_t* twins) {
    return Model("VarianceCompErr",
                 Args(n, it, mode, P((void*)cb), P(user), P(status), P(lnL), P(counts), P(lists), P(twins)), cb, user,
                 status, lnL);
}
int32_t fPrincipal(int32_t n, int32_t it, int32_t mode, OptimProgressFn cb, void* user, int32_t* status, double* lnL,
                   int32_t* counts, RelativePair** lists, int32_t* twins, float* out) {
    return Model("PrincipalPhenotype",
                 Args(n, it, mode, P((void*)cb), P(user), P(status), P(lnL), P(counts), P(lists), P(twins), P(out)),
                 cb, user, status, lnL);
}
int32_t fTriangle(int32_t n, int32_t it, int32_t mode, OptimProgressFn cb, void* user, int32_t* status, double* lnL,
                  int32_t* counts, RelativePair** lists, int32_t* twins, float* out) {
    return Model("TriangleModels",
                 Args(n, it, mode, P((void*)cb), P(user), P(status), P(lnL), P(counts), P(lists), P(twins), P(out)),
                 cb, user, status, lnL);
}
int32_t fVCBivariate(int32_t n, int32_t it, int32_t mode, OptimProgressFn cb, void* user, int32_t* status,
                     double* lnL, int32_t* counts, RelativePair** lists, int32_t* twins, double* t1, double* t2) {
    // For the bivariate call, twins is args[9], and the two double arrays t1 and t2 are args[10]
    // and args[11].
    return Model("VCBivariate",
                 Args(n, it, mode, P((void*)cb), P(user), P(status), P(lnL), P(counts), P(lists), P(twins), P(t1),
                      P(t2)),
                 cb, user, status, lnL);
}
int32_t fVCBivarError(int32_t n, int32_t it, int32_t mode, OptimProgressFn cb, void* user, int32_t* status,
                      double* lnL, int32_t* counts, RelativePair** lists, int32_t* twins, double* t1, double* t2) {
    return Model("VCBivarError",
                 Args(n, it, mode, P((void*)cb), P(user), P(status), P(lnL), P(counts), P(lists), P(twins), P(t1),
                      P(t2)),
                 cb, user, status, lnL);
}

}  // extern "C"

}  // namespace

FakeLibrary::FakeLibrary() {
    // g_fake is set before the table is installed, so no export can be reached while g_fake is
    // still null.
    g_fake = this;
    table.getBuf16 = fGetBuf16;
    table.getOptpar = fGetOptpar;
    table.getModel = fGetModel;
    table.getCovpar = fGetCovpar;
    table.getFilename_output = fGetFilename;
    table.getError = fGetError;
    table.tamsel = fTamsel;
    table.tamsel_err = fTamselErr;
    table.MarkerSegr = fMarkerSegr;
    table.MarkerSegrErr = fMarkerSegrErr;
    table.SegRank = fSegRank;
    table.SegPredict = fSegPredict;
    table.Bivariate = fBivariate;
    table.InitLinkage = fInitLinkage;
    table.MarkerLinkage = fMarkerLinkage;
    table.VarianceComponent = fVarianceComponent;
    table.VarianceCompErr = fVarianceCompErr;
    table.PrincipalPhenotype = fPrincipal;
    table.VCBivariate = fVCBivariate;
    table.VCBivarError = fVCBivarError;
    table.TriangleModels = fTriangle;
    orv::SetExports(&table);
}

FakeLibrary::~FakeLibrary() {
    // The exports are removed before g_fake is cleared, so the installed table never points at
    // functions whose global is already null.
    orv::SetExports(nullptr);
    g_fake = nullptr;
}

void FakeLibrary::Record(Call c) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(c));
}

int32_t FakeLibrary::Answer(const ExportContext& ctx) {
    // The body is copied under the lock and called after the lock is released, so a body that
    // itself calls Calls() or Reg(), as the test's does, takes the mutex on its own; with no body
    // every model call returns 0.
    std::function<int32_t(const ExportContext&)> b;
    {
        std::lock_guard lock(m_mutex);
        b = body;
    }
    return b ? b(ctx) : 0;
}

std::vector<Call> FakeLibrary::Calls() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy, so the caller can read the log while worker threads keep appending.
    return m_calls;
}

std::vector<std::string> FakeLibrary::Names() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> n;
    for (const Call& c : m_calls) n.push_back(c.name);
    return n;
}

int FakeLibrary::Count(const std::string& name) const {
    int k = 0;
    // Takes no lock itself; Names() locks and returns a copy. For example, after
    // VarianceComponent, VarianceCompErr, VarianceComponent, Count("VarianceComponent") is 2.
    for (const std::string& n : Names()) k += n == name ? 1 : 0;
    return k;
}

// The copy holds the same raw pointers the library functions were given, so reading through them
// is only meaningful while those buffers are alive.
Registered FakeLibrary::Reg() const {
    std::lock_guard lock(m_mutex);
    return m_reg;
}

// Empties the call log and resets every registered value, including getErrorCalls; the installed
// body is left as it was.
void FakeLibrary::Clear() {
    std::lock_guard lock(m_mutex);
    m_calls.clear();
    m_reg = Registered{};
}

}  // namespace fakelib
