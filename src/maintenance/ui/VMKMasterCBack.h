#pragma once
// VMKMasterCBack.h — "Backup": receives a unit's whole setting image, saves it as a .dbk file,
// opens one, transmits the image to chosen units, checks it against a unit and opens its parts
// in the views. Receive, Transmit and Check run as transfer jobs under the wait dialog.
#include "BackupCheck.h"
#include "BackupFile.h"
#include "TransferJob.h"
#include "VmkForm.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace BackupWindowSeams {
// The open (save = false) and save dialogs of backup files: the chosen path, empty when cancelled.
// proposed: the file name the save dialog offers.
using FileDialog = std::function<QString(QWidget *owner, bool save, const QString &folder, const QString &proposed)>;
FileDialog &FileDialogSeam();
// The number picker over the 32 transmit flags (modal); the flags keep what was pressed on OK.
using UnitPicker = std::function<void(QWidget *owner, int32_t flags[32])>;
UnitPicker &UnitPickerSeam();
// Today, for the proposed file name.
std::function<QDate()> &TodaySeam();
} // namespace BackupWindowSeams

// The views of other subsystems' windows on a part of the image, by the button's Tag: 6 Tool,
// 7 Program, 8 Table, 9 Judge, 10 Zone. The opener closes an open window of its kind, opens the
// view on its converted copy and returns it (null: nothing opened). A Tag without an opener has
// its button disabled.
using TBackupViewOpener = std::function<QWidget *(const STBACKUPIMAGE &image, QWidget *owner)>;
TBackupViewOpener &BackupViewOpener(int tag);

class TCBack : public TVmkForm {
    Q_OBJECT
public:
    static TCBack *Create(QWidget *owner);
    ~TCBack() override;

    // The image the window holds; the tool proofread windows read it from here.
    const STBACKUPIMAGE &Image() const { return *image_; }
    void SetImage(const STBACKUPIMAGE &image);

    // One handler for every button, by its Tag: 0 Check, 1 Open, 2 Save, 3 Transmit, 4 Receive,
    // 5 Close, 6..11 the views. The transfer job for Receive, Transmit and Check (else null).
    TTransferJob *BitBtnClick(int tag);
    void ComboBoxChange();
    // The open dialog and the file's checks; true when the image was replaced.
    bool OpenBackupFile();
    void SaveBackupFile();

    QPushButton *Button(int tag) const;
    bool Busy() const { return busy_; }
    TTransferJob *RunningJob() const { return job_; }
    const QStringList &CheckResults() const { return checkResults_; }
    QString FileOpenFolder() const { return fileOpenFolder_; }
    // The views the window opened and still owns.
    QList<QWidget *> Views() const;

    int32_t TransmitFlags_[32] = {};
    QComboBox *RSNo_ = nullptr;
    QComboBox *TSNo_ = nullptr;
    QLabel *Nam_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;
    void closeEvent(QCloseEvent *e) override;
    void CloseAtProgramEnd() override;

private:
    explicit TCBack(QWidget *owner);
    int ReceiveUnit() const;
    void ReadWriteSettings(int mode);
    TTransferJob *Receive();
    TTransferJob *Transmit();
    TTransferJob *Check();
    void OpenView(int tag);
    void ShowCheckList();
    void SetBusy(bool busy);
    void ApplyButtons();
    void Own(QWidget *view);

    std::unique_ptr<STBACKUPIMAGE> image_;
    QStringList checkResults_;
    QString fileOpenFolder_;
    bool saveEnabled_ = false, transmitEnabled_ = false, checkEnabled_ = false;
    bool busy_ = false;
    bool programEnding_ = false;
    QPointer<TTransferJob> job_;
    QList<QPointer<QWidget>> views_;
    QPushButton *buttons_[12] = {};      // BitBtn1 .. BitBtn12
};

extern QPointer<TCBack> CBack;
