#pragma once
// VMKMasterCProgR.h — "Receive/Del": the programs one unit holds (slot, tool type, date), to
// receive into the editor, delete, or pick for Check; over a backup image it picks a slot to view.
#include "ProgramRecords.h"
#include "VmkForm.h"

#include <QPointer>

#include <memory>

class QLabel;
class QComboBox;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QWidget;
struct STBACKUPIMAGE;

class TCProgR : public TVmkDialog {
    Q_OBJECT
public:
    static constexpr int kBackupTag = 1000;
    // Modal result 1 Receive, 3 Check, 2 Cancel; *programNumber gets the chosen slot.
    static TCProgR *CreateForUnit(QWidget *owner, int unit, int *programNumber);
    // Modal result 1 OK, 2 Cancel; Receive and Delete hidden.
    static TCProgR *CreateBackupView(const STBACKUPIMAGE &image, QWidget *owner, int *programNumber);
    ~TCProgR() override;

    // 0 Receive (also a double click), 1 Delete, 2 Check, 3 Cancel.
    void BitBtnClick(int tag);
    // Reads the unit's directory on a transfer job and fills the list when it ends.
    void ListPrograms(int unit);
    bool BackupView() const { return Tag_ == kBackupTag; }

    QTreeWidget *ListView_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;
    QPushButton *BitBtn2_ = nullptr;
    QPushButton *BitBtn3_ = nullptr;
    QPushButton *BitBtn4_ = nullptr;
    QWidget *Panel2_ = nullptr;
    QStatusBar *StatusBar_ = nullptr;

protected:
    void FormShow() override;

private:
    TCProgR(QWidget *owner, int unit, int *programNumber, const STBACKUPIMAGE *image);
    int SelectedProgram() const;
    void DeleteSelected(int program);

    int Tag_ = 0;
    int unit_ = 0;
    int *programNumber_ = nullptr;
    std::unique_ptr<STBACKUPIMAGE> image_;
};

extern QPointer<TCProgR> CProgR;
