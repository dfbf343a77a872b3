#pragma once
// VMKMasterCFold.h — "Folder": where collected data goes, the free-space check, the hour a
// production day begins and the management area the collection reads. Works on TSystemData's
// FFOLDER: OK stores into it at once (FolderSetting.din is written at the program's end).
#include "FolderControls.h"
#include "VmkForm.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TCFold : public TVmkForm {
    Q_OBJECT
public:
    static TCFold *CreateWithFolder(FFOLDER &folder, QWidget *owner);
    ~TCFold() override;

    TFolderControls Controls() const;
    void SetControls(const TFolderControls &c);
    void BitBtnClick(int tag);          // 1 OK, 2 Cancel, 3 "..."

    QLineEdit *DataSave_ = nullptr;
    QPushButton *BitBtn_Browse_ = nullptr;
    QCheckBox *WSCheck_ = nullptr;
    QLineEdit *WSSize_ = nullptr;
    QCheckBox *FUCheck_ = nullptr;
    QLineEdit *FUTime_ = nullptr;
    QComboBox *AreaNumber_ = nullptr;
    QPushButton *BitBtn_OK_ = nullptr;
    QPushButton *BitBtn_Cancel_ = nullptr;

protected:
    void FormShow() override;

private:
    TCFold(FFOLDER &folder, QWidget *owner);
    FFOLDER *folder_;
};

extern QPointer<TCFold> CFold;
