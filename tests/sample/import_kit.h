// Imports into samples that already have individuals, driven as the column panel drives
// them: a session over a table text, the options of the import dialog, the assignment.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "import_test_util.h"
#include "sample/import_assignment.h"
#include "sample/import_options.h"
#include "sample/import_reader.h"
#include "sample/vesku1doc.h"
#include "smp_fixture.h"

namespace orv::importtest {

// MakeFamilies (13 individuals: S1, S2, pedigree A of 8, pedigree B of 3) with a text-coded
// trait "ID" naming each individual once ("id1" .. "id13", codes in row order).
inline void MakeKeyedFamilies(CVesku1Doc& doc) {
    smptest::MakeFamilies(doc);
    std::vector<int32_t> codes;
    for (int32_t i = 1; i <= doc.m_nIndividuals; ++i) codes.push_back(i);
    TraitChar& id = smptest::AddTrait<int32_t>(doc, 1, TraitChar::kText, "ID", codes, 0);
    for (int32_t i = 1; i <= doc.m_nIndividuals; ++i) id.Phenotypes->AddMember("id" + std::to_string(i));
}

// The table read from text; line 1 names the columns, data from line 2. keyTrait: a
// key-trait import by that trait (null: by codes). Options: error log and marker errors.
inline std::unique_ptr<CImportSession> StartImport(CVesku1Doc& doc, const std::string& text,
                                                  TraitChar* keyTrait = nullptr, int32_t errorLog = 0,
                                                  int32_t markerErrors = 0) {
    auto s = std::make_unique<CImportSession>();
    CTraitImportOptions options(doc);
    const std::vector<std::string> choices = options.KeyChoices();
    if (keyTrait != nullptr)
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i] == keyTrait->m_strName) options.ChooseKey(i);
    options.saveErrorLog = errorLog;
    options.processMarkerErrors = markerErrors > 0 ? 1 : 0;
    options.deletionChoice = markerErrors > 1 ? 1 : 0;
    EXPECT_TRUE(ApplyImportOptions(doc, *s, options));
    EXPECT_TRUE(BeginImport(doc, *s, WriteFixture("table.txt", text)));
    CImportAssignment::Init(doc, *s);
    CImportAssignment::SetNamesLine(*s, 1);
    CImportAssignment::SetFirstRow(*s, 2);
    return s;
}

// Values of a trait's column, one text per individual ("" missing).
inline std::vector<std::string> Values(const CVesku1Doc& doc, const std::string& name) {
    std::vector<std::string> out;
    const TraitChar* t = nullptr;
    for (const auto& x : doc.traitList)
        if (x->m_strName == name) t = x.get();
    if (t == nullptr) return out;
    for (int32_t i = 0; i < doc.m_nIndividuals; ++i) out.push_back(t->FormatValue(i, doc.pmas, doc.pxmas, doc.ptextmas));
    return out;
}

}  // namespace orv::importtest
