// The options dialog (575) that opens every import before the file is chosen: how the
// rows relate to the sample's individuals (their codes, or a text-coded key trait that
// names each individual once) and whether and how marker errors are processed. The
// answers are CTraitImportOptions, which the import command applies to its session.
#pragma once
#include "framework/ui/dialog.h"
#include "sample/import_options.h"

namespace orv {

class CVesku1Doc;

class CTraitImportDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    enum : int {
        IDD = 575,
        IDC_RELATION_LABEL = 1377,
        IDC_KEY_LIST = 1367,
        IDC_SAVE_ERROR_LOG = 1368,
        IDC_PROCESS_MARKER_ERRORS = 1372,
        IDC_MARKER_GROUP = 1376,
        IDC_DELETE_FAMILY = 1374,
        IDC_DELETE_INDIVIDUALS = 1375,
    };

    explicit CTraitImportDlg(const CVesku1Doc& doc, QWidget* parent = nullptr);

    // The answers: key trait (null: "Sample Key (Ped,Ind)"), error log, marker errors and
    // the deletion choice (0 the whole family, 1 the conflicting individuals).
    CTraitImportOptions m_options;
    void* m_pView = nullptr;  // the sample view that runs the import (set by the caller)

    void OnKeyChanged();
    void OnProcessMarkerErrors();
    bool OnHelpInfo() override;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    bool m_hasIndividuals;
};

}  // namespace orv
