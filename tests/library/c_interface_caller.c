/* A caller written in C: it fills the library's records with C alone and
 * calls exports through the interface header, which is compiled here as C11. */
#include <stdio.h>
#include <string.h>

#include "library/interface/vesku_dll.h"

/* Registers a model through getModel from a record built in C; returns the
 * export's result. */
int32_t CCallGetModel(int32_t ascertainment, int32_t modelCode) {
    ModelSettings settings;
    memset(&settings, 0, sizeof settings);
    snprintf(settings.name, sizeof settings.name, "%s", "From C");
    settings.ascertainment = ascertainment;
    settings.modelCode = modelCode;
    settings.sexEffect = 1;
    settings.covariateTypeFemale = 4;
    return getModel(&settings);
}

/* The layout facts a C caller relies on. */
size_t CModelSettingsSize(void) { return sizeof(ModelSettings); }
size_t COptimParameterSetSize(void) { return sizeof(OptimParameterSet); }
size_t CRelativePairSize(void) { return sizeof(RelativePair); }
