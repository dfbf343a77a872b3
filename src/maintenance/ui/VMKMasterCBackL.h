#pragma once
// VMKMasterCBackL.h — the "Disagreement list" of a backup check: the named ranges of
// BackupCheck.dls in which the backup and the unit differ, with the count of differing words.
#include "VmkForm.h"

#include <QPointer>
#include <QStringList>

class QPushButton;
class QStatusBar;
class QTreeWidget;

class TCBackL : public TVmkForm {
    Q_OBJECT
public:
    // The list over the check's result lines ("\"name\",count"); owner: the Backup window, which
    // closes it when it closes.
    static TCBackL *CreateWithList(const QStringList &lines, QWidget *owner);
    ~TCBackL() override;

    // A later check's lines replace the rows.
    void Refill(const QStringList &lines);
    void BitBtnClick();

    QTreeWidget *ListView1_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;
    QStatusBar *StatusBar1_ = nullptr;

protected:
    void FormShow() override;

private:
    TCBackL(const QStringList &lines, QWidget *owner);
    QStringList lines_;
};

extern QPointer<TCBackL> CBackL;
