/*
 * Declares a window whose unit list starts reads and whose two mode buttons start writes, both
 * finishing after the calling method has returned.
 */
#pragma once
// VMKMasterCBrak.h — "Brake": shows and switches one unit's brake mode.
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QPushButton;

class TCBrak : public TVmkForm {
    Q_OBJECT
public:
    explicit TCBrak(QWidget *owner);
    ~TCBrak() override;
    void SpChange();
    void SpeedButtonClick(int tag);     // 0 OFF, 1 ON
    bool Busy() const { return busy_; }

    QComboBox *Sp_ = nullptr;
    QPushButton *SpeedButton_[2] = {};
    QPushButton *BitBtn1_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    // Number of the latest SpChange call; a read answering with an older number is ignored.
    int choice_ = 0;
    bool busy_ = false;
};
extern QPointer<TCBrak> CBrak;
