/*
 * Builds a table of library entry points by looking each one up by name among the symbols already
 * loaded into the process, and lets callers swap in another table. LinkedExports fills its table
 * on first call; CurrentExports returns an installed table when SetExports stored one, otherwise
 * the linked one.
 */
#include "optim/exports.h"

#include <dlfcn.h>

#include <atomic>

namespace orv {

namespace {

template <class Fn>
void Find(Fn& slot, const char* name) {
    // dlsym with RTLD_DEFAULT searches the process's global symbols, and a name it cannot resolve
    // gives null, so that slot stays null.
    slot = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

std::atomic<const LibraryExports*> g_table{nullptr};

}  // namespace

const LibraryExports& LinkedExports() {
    // A function-local static is initialised only once, even when threads race to the first call,
    // so each lookup runs once.
    static const LibraryExports table = [] {
        LibraryExports t;
        Find(t.getBuf16, "getBuf16");
        Find(t.getOptpar, "getOptpar");
        Find(t.getModel, "getModel");
        Find(t.getCovpar, "getCovpar");
        Find(t.getFilename_output, "getFilename_output");
        Find(t.getError, "getError");
        Find(t.tamsel, "tamsel");
        Find(t.tamsel_err, "tamsel_err");
        Find(t.MarkerSegr, "MarkerSegr");
        Find(t.MarkerSegrErr, "MarkerSegrErr");
        Find(t.SegRank, "SegRank");
        Find(t.SegPredict, "SegPredict");
        Find(t.Bivariate, "Bivariate");
        Find(t.InitLinkage, "InitLinkage");
        Find(t.MarkerLinkage, "MarkerLinkage");
        Find(t.VarianceComponent, "VarianceComponent");
        Find(t.VarianceCompErr, "VarianceCompErr");
        Find(t.PrincipalPhenotype, "PrincipalPhenotype");
        Find(t.VCBivariate, "VCBivariate");
        Find(t.VCBivarError, "VCBivarError");
        Find(t.TriangleModels, "TriangleModels");
        return t;
    }();
    return table;
}

const LibraryExports& CurrentExports() {
    const LibraryExports* t = g_table.load();
    return t != nullptr ? *t : LinkedExports();
}

void SetExports(const LibraryExports* table) { g_table.store(table); }

}  // namespace orv
