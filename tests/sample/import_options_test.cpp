// The options asked before an import: which traits can relate rows to individuals, the
// marker-error choices and the key table they leave in the view's import state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sample/import_options.h"
#include "sample/vesku1doc.h"

namespace orv {
namespace {

// A text-coded trait in text slot `slot` with the given code names and one code per individual.
TraitChar* AddTextTrait(CVesku1Doc& doc, const std::string& name, int32_t type, const std::vector<std::string>& codes,
                        const std::vector<int32_t>& values) {
    auto t = std::make_unique<TraitChar>(doc.m_nNextTraitKey++);
    t->SetName(name);
    t->SetType(type);
    for (const std::string& c : codes) t->Phenotypes->AddMember(c);
    t->m_nSlot = doc.m_nTextColumns++;
    doc.ptextmas[static_cast<size_t>(t->m_nSlot)] = std::make_unique<int32_t[]>(values.size() + 1);
    for (size_t i = 0; i < values.size(); ++i) doc.ptextmas[static_cast<size_t>(t->m_nSlot)][i] = values[i];
    doc.traitList.push_back(std::move(t));
    return doc.traitList.back().get();
}

TEST(ImportReader, OptionsOfANewSampleOfferOnlyMarkerErrors) {
    CVesku1Doc doc;
    CTraitImportOptions options(doc);
    EXPECT_EQ(options.Caption(), "Sample Import");
    EXPECT_EQ(options.HelpContext(), 21);
    EXPECT_TRUE(options.KeyChoices().empty());
    EXPECT_FALSE(options.SaveErrorLogEnabled());
    options.SetProcessMarkerErrors(true);
    EXPECT_TRUE(options.SaveErrorLogEnabled());
    options.saveErrorLog = 1;
    options.SetProcessMarkerErrors(false);
    EXPECT_EQ(options.saveErrorLog, 0);
    EXPECT_FALSE(options.DeletionChoiceEnabled());
}

TEST(ImportReader, KeyTraitsAndTheSortedKeyTable) {
    CVesku1Doc doc;
    for (const char* id : {"1", "2", "3", "4"})
        doc.indList.push_back(std::make_unique<CObInd>("F", id, "", "", 1, 1, 1, 1, 0, 0));
    doc.m_nIndividuals = 4;
    // Three codes held by three individuals: a key. Three codes held by four: not one.
    TraitChar* names = AddTextTrait(doc, "Name", TraitChar::kText, {"bob", "Ann", "Carl"}, {1, 2, 0, 3});
    AddTextTrait(doc, "Group", TraitChar::kText, {"a", "b", "c"}, {1, 2, 3, 3});
    AddTextTrait(doc, "Marker", TraitChar::kMarker, {"1/1", "1/2", "2/2", "2/1"}, {1, 2, 3, 4});

    CTraitImportOptions options(doc);
    EXPECT_EQ(options.Caption(), "Trait Import");
    EXPECT_EQ(options.HelpContext(), 131647);
    EXPECT_EQ(options.KeyChoices(), (std::vector<std::string>{"Sample Key (Ped,Ind)", "Name"}));
    EXPECT_TRUE(options.SaveErrorLogEnabled());  // with individuals it does not depend on markers

    options.ChooseKey(1);
    options.saveErrorLog = 1;
    options.SetProcessMarkerErrors(true);
    options.deletionChoice = 1;
    CImportSession session;
    session.firstVisibleColumn = 4;
    ASSERT_TRUE(ApplyImportOptions(doc, session, options));
    EXPECT_EQ(session.keyMode, 3);
    EXPECT_EQ(session.keyNames, (std::vector<std::string>{"Ann", "Carl", "bob"}));  // byte order
    EXPECT_EQ(session.keyRows, (std::vector<int32_t>{1, 3, 0}));
    EXPECT_EQ(session.keyTrait, names);
    EXPECT_EQ(session.errorLog, 1);
    EXPECT_EQ(session.markerErrors, 2);
    EXPECT_EQ(session.firstVisibleColumn, 1);

    // Three codes over three individuals, but one of them twice: offered by the count,
    // refused as a key, and the view's state stays as it was.
    TraitChar* twice = AddTextTrait(doc, "Twice", TraitChar::kText, {"p", "q", "r"}, {1, 0, 1, 2});
    CTraitImportOptions again(doc);
    EXPECT_EQ(again.KeyChoices().back(), "Twice");
    again.ChooseKey(again.KeyChoices().size() - 1);
    ASSERT_EQ(again.keyTrait, twice);
    EXPECT_FALSE(ApplyImportOptions(doc, session, again));
    EXPECT_EQ(session.keyMode, 3);
    EXPECT_EQ(session.keyTrait, names);

    options.ChooseKey(0);
    options.SetProcessMarkerErrors(false);
    ASSERT_TRUE(ApplyImportOptions(doc, session, options));
    EXPECT_EQ(session.keyMode, 0);
    EXPECT_TRUE(session.keyNames.empty());
    EXPECT_EQ(session.markerErrors, 0);
}

}  // namespace
}  // namespace orv
