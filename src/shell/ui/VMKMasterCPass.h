#pragma once
// VMKMasterCPass.h — "Operation authority": changes the current user level (raising it needs the
// password), registers a new password and sets the level at start. The level logic lives in
// OperationAuthority.h; the window shows its pages and passes the clicks on.
#include "OperationAuthority.h"
#include "VmkForm.h"

#include <QPointer>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class TCPass : public TVmkForm {
    Q_OBJECT
public:
    explicit TCPass(QWidget *owner = nullptr);
    ~TCPass() override;

    // Mode 0 reads the stored password; mode 1 stores a password typed into Pas2 (the position
    // is kept by the form base in section CPass). False when a store failed.
    bool ReadWriteSettings(int mode);
    void ChangeLevel();                 // the User page's OK
    void RadioGroupClick();             // Usr: the password is asked for "All operations" only
    void BitBtnClick(int tag);          // 1 User OK, 2 Password OK, 3 Starting OK, 4 Close

    int UsrIndex() const;
    int StaIndex() const;
    void SetUsrIndex(int index);
    const TAuthorityPages &Pages() const { return pages_; }

    QTabWidget *PageControl1_ = nullptr;
    QLabel *Label_Pas_ = nullptr;
    QLineEdit *Pas_ = nullptr;
    QGroupBox *Usr_ = nullptr;
    QRadioButton *Usr0_ = nullptr;
    QRadioButton *Usr1_ = nullptr;
    QLabel *Label_Pas2_ = nullptr;
    QLineEdit *Pas2_ = nullptr;
    QGroupBox *Sta_ = nullptr;
    QRadioButton *Sta0_ = nullptr;
    QRadioButton *Sta1_ = nullptr;
    QPushButton *BitBtn_UserOK_ = nullptr;
    QPushButton *BitBtn_PasswordOK_ = nullptr;
    QPushButton *BitBtn_StartingOK_ = nullptr;
    QPushButton *BitBtn_Close_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    void ShowPages();
    static int Checked(QButtonGroup *group);
    static void Select(QButtonGroup *group, int index);

    QButtonGroup *usrGroup_ = nullptr;
    QButtonGroup *staGroup_ = nullptr;
    TAuthorityPages pages_;
    TPasswordStore::TStored stored_;
};

extern QPointer<TCPass> CPass;
