// Save in Table (template 142) without its window: the results tables that fit the model
// and their variants as list entries, opening a table, making a new one, and Save, which
// appends the model as a variant (or several) and writes the document's backup copy.
// The window (results/ui/savetabledlg.h) shows this state and feeds it the user's input:
// it copies the two edit boxes in before a command and shows the state after it.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/docfilelock.h"
#include "optim/records.h"
#include "results/archtables.h"

namespace orv {

// Control ids of template 142.
namespace savetable_ids {
inline constexpr int kLabel = 1206;
inline constexpr int kTableBox = 1089;
inline constexpr int kList = 1085;
inline constexpr int kSave = 1045;
inline constexpr int kCancel = 2;
inline constexpr int kVariantBox = 1088;
inline constexpr int kUpToTables = 811;
inline constexpr int kAddTable = 812;
}  // namespace savetable_ids

// The model dialog that asks to save, as Save in Table reads it.
class ISaveTableOwner {
public:
    enum Kind : int { kSegregation = 0, kLinkage = 1, kVarComp = 2, kBivariateRun = 5 };
    virtual ~ISaveTableOwner() = default;
    virtual int OwnerKind() const = 0;
    // The owner's settings words; for kind 5 those of the first trait pane.
    virtual const ModelSettings& Settings() const = 0;
    // The trait name and covariate text (kind 5 and the bivariate variance components:
    // those of the first pane).
    virtual std::string TraitName() const = 0;
    virtual std::string CovariateText() const = 0;
    // The bivariate variance-component window's second pane's settings (codes 11, 17).
    virtual const ModelSettings* SecondPaneSettings() const { return nullptr; }
    // Set while a run saves its results without asking (the TDT run).
    virtual bool AutoSaveRequested() const { return false; }
    // A description of the current model, named name (null when there is none).
    virtual std::unique_ptr<ModelDescription> Describe(const std::string& name) = 0;

    // ---- Multi-model runs of the variance-component dialogs
    // The three variants a bivariate run prepared (first trait, second trait, bivariate);
    // the caller takes them. An entry the run has not prepared is null, and nothing is taken.
    virtual std::array<std::unique_ptr<Arch_column>, 3> TakeBivariateVariants() { return {}; }
    virtual bool HasBivariateVariants() const { return false; }
    // The owner's parameter rows (the principal phenotype's rows 70 on hold trait keys).
    virtual const ParamRow* Rows() const { return nullptr; }
    // The run's result block of floats (principal phenotype, triangle matrix).
    virtual std::vector<float> ResultBlock() const { return {}; }
    // The panel's parameter text ("Parameters:" and a line per parameter).
    virtual std::string ParameterText() { return {}; }
    // The designed phenotype, one value per individual in document order.
    virtual std::vector<float> DesignedPhenotype() const { return {}; }
};

class CSaveTable {
public:
    static constexpr uint32_t kTemplateId = 142;
    static constexpr uint32_t kHelpId = 0x20000 + kTemplateId;  // 131214
    static constexpr const char* kCaption = "ORV";
    static constexpr const char* kLabelSave = "Save in Table";
    static constexpr const char* kLabelNew = "Enter New Table Name";
    static constexpr const char* kColumnTitle = "TABLES NAME";
    static constexpr const char* kTipUp = "Up to tables";
    static constexpr const char* kTipAdd = "Add new table";
    static constexpr const char* kMsgEmptyName = "Enter the name of new table !!";
    static constexpr const char* kMsgChangeName = "Please change the Name of the Table !";
    static constexpr const char* kMsgBivariateNotReady = "The bivariate run has not prepared its three variants !";

    struct Entry {
        int item = -1;          // list item index while shown
        std::string text;       // table or variant name
        bool table = false;
        bool shown = false;
        bool opened = false;
        size_t tablePos = 0;    // position in the document's list of tables
        size_t variantPos = 0;  // position in the table's variants (variants only)
    };
    struct Item {
        std::string text;
        int image = 0;  // 0 table, 1 variant
    };

    CSaveTable(CVesku1Doc& doc, ISaveTableOwner& owner);

    // ---- The window's input (copied in before a command)
    std::string m_strTableBox;
    std::string m_strVariantBox;

    // ---- What the window shows
    std::string m_strCaption;
    std::string m_strLabel = kLabelSave;
    bool m_bTableBoxReadOnly = true;
    std::vector<Item> m_items;
    bool m_bClosed = false;  // Save finished: the dialog closes
    // The entry index of the current entry (-1 none).
    int m_nCurrent = -1;

    // ---- Commands
    // Initialisation (after the window's controls exist); may save at once (automatic save).
    void OnInitDialog();
    void OnSelChanged(int item);
    void OnDoubleClick(int item);
    void OnUpToTables();
    void OnAddTable();
    void OnSave();

    // ---- State
    const std::vector<Entry>& Entries() const { return m_entries; }
    bool NewTableMode() const { return m_bNewTable; }
    const std::string& TableKey() const { return m_strTableKey; }
    int32_t Type() const { return m_nType; }
    int32_t SecondKey() const { return m_nSecondKey; }
    int32_t SecondCovariateKey() const { return m_nSecondCovKey; }
    // Where the backup copy of doc goes: beside its file with the extension ".tmp", or
    // "Unt.tmp" in the private temporary folder for a document never stored.
    static std::string BackupPath(const CVesku1Doc& doc);
    // Takes the file at path that the backup copy is about to replace, and holds it while
    // the copy is written: false when it may not be replaced, the user told why (once). Null:
    // a read-only file and a file another running program holds are refused. The window
    // puts in the check of every save, which also refuses a file open in another of its
    // windows.
    std::function<bool(const std::string& path, CDocumentFileLock& hold)> takeBackupFile;

private:
    void ReadOwner();
    void FillList();
    void ShowEntryText(const Entry& e);
    Entry* CurrentEntry() { return m_nCurrent >= 0 ? &m_entries[static_cast<size_t>(m_nCurrent)] : nullptr; }
    // The second press of "Add new table": false when the name is refused (nothing is made,
    // and the mode stays on with the box open for another name).
    bool MakeNewTable();
    // A listed table is chosen while a new table's name is asked for: the mode ends and the
    // box shows the chosen table's name, read-only as when the dialog opened.
    void EndNewTableMode(const Entry& chosen);
    // Appends the variant(s) to table; false when nothing could be saved and the dialog stays.
    bool SaveInto(Arch_tables& table, const std::string& variantName);
    // Writes the document's backup copy (Save's last step).
    void WriteBackup();

    CVesku1Doc& m_doc;
    ISaveTableOwner& m_owner;
    std::vector<Entry> m_entries;
    bool m_bNewTable = false;
    bool m_bAutoSave = false;
    std::string m_strTraitName;
    std::string m_strCovariate;
    std::string m_strTableKey;
    int32_t m_nSecondKey = 0;
    int32_t m_nSecondCovKey = 0;
    int32_t m_nType = 0;
};

}  // namespace orv
