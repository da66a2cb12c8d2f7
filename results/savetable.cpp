#include "results/savetable.h"

#include <cstdio>
#include <filesystem>

#include "framework/core/doctemplate.h"
#include "framework/core/msgbox.h"
#include "framework/core/tempdir.h"
#include "results/archtables.h"
#include "results/splits.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

std::string Trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Types whose tables are matched by their stored covariate list (several covariates).
bool MatchesByCovariateList(int32_t type) { return type == 9 || type == 11 || type == 15 || type == 17; }

}  // namespace

CSaveTable::CSaveTable(CVesku1Doc& doc, ISaveTableOwner& owner) : m_doc(doc), m_owner(owner) {}

void CSaveTable::ReadOwner() {
    const ModelSettings& w = m_owner.Settings();
    m_strTraitName = m_owner.TraitName();
    m_strCovariate = m_owner.CovariateText();
    m_nSecondKey = 0;
    m_nSecondCovKey = 0;
    m_nType = w.Code();
    switch (m_owner.OwnerKind()) {
        case ISaveTableOwner::kSegregation:
            m_nSecondKey = w.Segr().markerKey;
            if (m_nType == kCodeBiCross) {
                m_nSecondKey = w.Segr().secondTrait;
                m_nSecondCovKey = w.Segr().secondCovariate;
            }
            // The alternative marker-segregation model shares the tables of its family.
            if (m_nType == kCodeMarkerSegregation7) m_nType = kCodeMarkerSegregation;
            m_bAutoSave = m_owner.AutoSaveRequested();
            break;
        case ISaveTableOwner::kLinkage: m_nSecondKey = w.Linkage().markerKey; break;
        case ISaveTableOwner::kBivariateRun:
            m_nSecondKey = w.Segr().secondTrait;
            m_nSecondCovKey = w.Segr().secondCovariate;
            break;
        case ISaveTableOwner::kVarComp:
            if (m_nType == kCodeVCBivariate || m_nType == kCodeQuasiVCBivariate) {
                const ModelSettings* second = m_owner.SecondPaneSettings();
                const ConstVcWords s = (second != nullptr ? *second : w).Vc();
                m_nSecondKey = s.traitKey;
                m_nSecondCovKey = s.covariateKey;
            } else {
                const ConstVcWords v = w.Vc();
                if (v.severalCovariates == 1) {
                    if (v.covariates > 1) m_nSecondKey = v.covariateKey2;
                    if (v.covariates > 2) m_nSecondCovKey = v.covariateKey3;
                }
                if (m_nType == kCodeTriangle) m_nSecondKey = v.covariateKey2;
            }
            break;
        default: break;
    }
}

void CSaveTable::OnInitDialog() {
    ReadOwner();
    m_strCaption = "Trait - " + m_strTraitName + " \\Covariate - " + m_strCovariate;
    m_strTableKey = m_strTraitName + m_strCovariate;
    m_entries.clear();
    // The principal phenotype and the triangle series always go to a table of their own.
    if (m_nType != kCodePrincipal && m_nType != kCodeTriangle) {
        for (size_t pos = 0; pos < TableCount(m_doc); ++pos) {
            Arch_tables* t = TableAt(m_doc, pos);
            if (t == nullptr) continue;
            const std::string key =
                t->GetTraitName() + (MatchesByCovariateList(m_nType) ? t->GetCovariateList() : t->GetCovariateName());
            if (key != m_strTableKey || t->m_nSecondKey != m_nSecondKey || t->m_nSecondCovKey != m_nSecondCovKey ||
                t->m_nType != m_nType)
                continue;
            Entry e;
            e.text = t->GetName();
            e.table = true;
            e.shown = true;
            e.tablePos = pos;
            m_entries.push_back(e);
            for (size_t v = 0; v < t->m_variants.size(); ++v) {
                Entry ve;
                ve.text = t->m_variants[v]->GetName();
                ve.tablePos = pos;
                ve.variantPos = v;
                m_entries.push_back(ve);
            }
        }
    }
    m_nCurrent = m_entries.empty() ? -1 : 0;
    FillList();
    // With no table to choose the box takes the name of a new one from the start (Save
    // below makes it); an empty box still proposes a name on Save.
    if (m_entries.empty()) m_bTableBoxReadOnly = false;
    if (m_bAutoSave) OnSave();
}

void CSaveTable::ShowEntryText(const Entry& e) {
    if (e.table)
        m_strTableBox = e.text;
    else
        m_strVariantBox = e.text;
}

void CSaveTable::FillList() {
    m_items.clear();
    for (Entry& e : m_entries) {
        e.item = -1;
        if (!e.shown) continue;
        e.item = static_cast<int>(m_items.size());
        m_items.push_back({e.text, e.table ? 0 : 1});
    }
    if (const Entry* e = CurrentEntry()) ShowEntryText(*e);
}

void CSaveTable::OnSelChanged(int item) {
    if (item < 0) return;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].item == item) {
            m_nCurrent = static_cast<int>(i);
            // Clicking a listed table instead of typing a name chooses that table: Save
            // then keeps the variant there, not in a table of the name the box held.
            if (m_bNewTable && m_entries[i].table) EndNewTableMode(m_entries[i]);
            ShowEntryText(m_entries[i]);
            return;
        }
}

void CSaveTable::OnDoubleClick(int item) {
    if (item >= 0) {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].item != item) continue;
            m_nCurrent = static_cast<int>(i);
            Entry& clicked = m_entries[i];
            // A double click chooses where Save goes, a variant's table too: the box no
            // longer shows a new name the variant would not go to.
            if (m_bNewTable) EndNewTableMode(clicked);
            if (clicked.table) {
                clicked.opened = true;
                for (Entry& e : m_entries) e.shown = !e.table && e.tablePos == clicked.tablePos;
            }
            ShowEntryText(clicked);
            break;
        }
    }
    FillList();
}

void CSaveTable::OnUpToTables() {
    if (m_entries.empty()) return;
    for (Entry& e : m_entries) e.shown = e.table;
    FillList();
    // The first table's name shows; Save still goes by the current entry.
    m_strTableBox = m_entries.front().text;
    m_strVariantBox.clear();
}

void CSaveTable::OnAddTable() {
    if (!m_bNewTable) {
        char name[32];
        std::snprintf(name, sizeof name, "Table.%d", static_cast<int>(TableCount(m_doc)) + 1);
        m_strTableBox = name;
        m_bTableBoxReadOnly = false;
        m_strLabel = kLabelNew;
        m_bNewTable = true;
        return;
    }
    MakeNewTable();
}

void CSaveTable::EndNewTableMode(const Entry& chosen) {
    m_bNewTable = false;
    m_strLabel = kLabelSave;
    m_bTableBoxReadOnly = true;
    if (const Arch_tables* t = TableAt(m_doc, chosen.tablePos)) m_strTableBox = t->GetName();
}

bool CSaveTable::MakeNewTable() {
    m_bTableBoxReadOnly = true;
    const std::string name = Trimmed(m_strTableBox);
    // A refused name leaves the mode on with the box open for another one (choosing a listed
    // table ends the mode): a read-only box would leave nothing to do but repeat the refusal.
    if (name.empty()) {
        MessageBox(kMsgEmptyName, kCaption, MB_OK);
        m_bTableBoxReadOnly = false;
        return false;
    }
    for (size_t pos = 0; pos < TableCount(m_doc); ++pos)
        if (const Arch_tables* t = TableAt(m_doc, pos); t != nullptr && t->GetName() == name) {
            MessageBox("Table <" + name + "> already exist !", kCaption, MB_OK);
            m_bTableBoxReadOnly = false;
            return false;
        }
    m_strLabel = kLabelSave;
    m_bNewTable = false;
    auto table = std::make_unique<Arch_tables>();
    table->SetDocument(&m_doc);
    table->SetName(name);
    table->SetTraitName(m_strTraitName);
    table->SetCovariateText(m_strCovariate);
    table->m_nSecondKey = m_nSecondKey;
    table->m_nSecondCovKey = m_nSecondCovKey;
    table->m_nType = m_nType;
    AppendTable(m_doc, std::move(table));
    Entry e;
    e.text = name;
    e.table = true;
    e.shown = true;
    e.tablePos = TableCount(m_doc) - 1;
    m_entries.push_back(e);
    FillList();
    m_strTableBox = name;
    m_nCurrent = static_cast<int>(m_entries.size()) - 1;
    return true;
}

bool CSaveTable::SaveInto(Arch_tables& table, const std::string& variantName) {
    const int kind = m_owner.OwnerKind();
    if (kind == ISaveTableOwner::kVarComp) {
        const int32_t code = m_owner.Settings().Code();
        if (code == kCodeVCBivariate || code == kCodeQuasiVCBivariate) {
            // A pane without its variant adds nothing: the run has to be finished first.
            if (!m_owner.HasBivariateVariants()) {
                MessageBox(kMsgBivariateNotReady, kCaption, MB_OK);
                return false;
            }
            auto variants = m_owner.TakeBivariateVariants();
            for (const auto& v : variants)
                if (!v) {
                    MessageBox(kMsgBivariateNotReady, kCaption, MB_OK);
                    return false;
                }
            variants[2]->SetName(variantName);
            for (auto& v : variants) table.m_variants.push_back(std::move(v));
            return true;
        }
        if (code == kCodePrincipal) {
            SplitPrincipal(m_doc, table, m_owner, variantName);
            return true;
        }
        if (code == kCodeTriangle) {
            SplitTriangle(m_doc, table, m_owner, variantName);
            return true;
        }
    }
    if (kind == ISaveTableOwner::kSegregation || kind == ISaveTableOwner::kLinkage ||
        kind == ISaveTableOwner::kBivariateRun || kind == ISaveTableOwner::kVarComp) {
        std::unique_ptr<ModelDescription> d = m_owner.Describe(variantName);
        if (d) table.AddColumn(*d);
    }
    return true;
}

std::string CSaveTable::BackupPath(const CVesku1Doc& doc) {
    const std::string& path = doc.GetPathName();
    if (path.empty()) {
        // A fixed name in the working folder could be anyone's: the private folder instead.
        const std::string folder = GetTempFolder();
        return folder.empty() ? std::string() : folder + "Unt.tmp";
    }
    // Only the file name's extension changes, whatever points the folders' names hold.
    std::filesystem::path p(path);
    p.replace_extension(".tmp");
    return p.string();
}

void CSaveTable::OnSave() {
    if (Trimmed(m_strTableBox).empty()) {
        m_bNewTable = false;
        OnAddTable();  // proposes a name
        if (!m_bAutoSave) return;
    }
    // A name typed into the box while no table is chosen is the new table's: typing it
    // must not wait for a first Save to open the box.
    if (!m_bNewTable && CurrentEntry() == nullptr && !m_bTableBoxReadOnly) m_bNewTable = true;
    // A refused name stops the Save: the entry chosen before the new name was asked for is
    // not where the user meant the variant to go. Nothing is stored until the user types
    // another name or chooses a listed table (the automatic save likewise waits).
    if (m_bNewTable && !MakeNewTable()) return;
    Entry* current = CurrentEntry();
    if (current == nullptr) {
        MessageBox(kMsgChangeName, kCaption, MB_OK);
        m_bTableBoxReadOnly = false;
        return;
    }
    Arch_tables* table = TableAt(m_doc, current->tablePos);
    if (table == nullptr) return;
    std::string variantName = m_strVariantBox;
    if (variantName.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "Variant%i", static_cast<int>(table->m_variants.size()) + 1);
        variantName = name;
    }
    if (!SaveInto(*table, variantName)) return;

    m_doc.SetModifiedFlag(true);
    m_doc.UpdateAllViews(nullptr);
    WriteBackup();
    m_doc.SetModifiedFlag(true);
    m_bClosed = true;
}

void CSaveTable::WriteBackup() {
    // The copy is the document's own save written elsewhere: path, title and the recent
    // files stay, and the document stays modified (the copy does not count as saving it).
    const std::string backup = BackupPath(m_doc);
    if (backup.empty()) {
        MessageBox(CDocument::kMsgFailedToSave, std::string(), MB_ICONEXCLAMATION);
        return;
    }
    // A document read from a ".tmp" file would have its copy written over its own file: its
    // file would change without the user saving it. It gets no copy.
    const FileIdentity own = m_doc.FileLock().Identity();
    if ((!m_doc.GetPathName().empty() && SamePath(backup, m_doc.GetPathName())) ||
        (own.known && IdentityOfFile(backup) == own))
        return;
    // The copy follows the rules of every save: a file marked read-only, or one that another
    // window or program has open, is kept as it is (the user is told once, naming it), and is
    // held while the copy is written so that no other program opens it halfway.
    CDocumentFileLock hold;
    if (takeBackupFile) {
        if (!takeBackupFile(backup, hold)) return;
    } else {
        if (const std::string readOnly = ReadOnlyFileRefusal(backup); !readOnly.empty()) {
            MessageBox(readOnly, std::string(), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        if (!TakeDocumentFile(backup, hold)) return;
    }
    m_doc.OnSaveDocument(backup);
}

}  // namespace orv
