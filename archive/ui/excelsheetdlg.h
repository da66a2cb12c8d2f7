// "Select Excel Sheet" (591): the sheets of a workbook being imported, in workbook order,
// the active one preselected; OK imports the one selected. ImportExcelSheet runs the whole
// import of a workbook sheet with this dialog as its chooser.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/ui/dialog.h"

class QListWidget;

namespace orv {

class CExcelSheetDlg : public CDialog {
    Q_OBJECT
public:
    enum : int { IDD = 591, IDC_SHEET_TEXT = 1408, IDC_SHEET_LIST = 1409 };
    static constexpr uint32_t kHelpContext = 131072 + IDD;
    static constexpr const char* kText =
        "The Excel WorkBook containes  a number of Sheets. Their names are available in the list box. The last "
        "activated  Sheet is selected . Please, adjust selection , if you need";

    explicit CExcelSheetDlg(QWidget* parent = nullptr);

    // Filled by the caller before the dialog runs; m_nSelected is read after OK.
    std::vector<std::string> m_names;  // UTF-8
    int32_t m_nSelected = 0;

    QListWidget* List() const { return m_list; }
    void OnSelChangeSheetList();

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;

private:
    QListWidget* m_list = nullptr;
};

// The text file of one sheet of the workbook at path (ImportWorkbookSheet with this dialog
// choosing among two sheets or more); empty when there is nothing to import.
std::string ImportExcelSheet(const std::string& path);

}  // namespace orv
