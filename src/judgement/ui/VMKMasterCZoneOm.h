#pragma once
// VMKMasterCZoneOm.h — "Manual": the zone editor's manual chart scale, modal.
#include "VmkForm.h"

#include <QPointer>

class QLineEdit;

class TCZoneOm : public TVmkDialog {
    Q_OBJECT
public:
    // scale: LoadMin, LoadMax, StrokeMin, StrokeMax, written on OK only.
    TCZoneOm(float *scale, QWidget *owner);
    ~TCZoneOm() override;

    void EditClick(QLineEdit *edit);
    // 0 OK, 1 Cancel.
    void BitBtnClick(int tag);

    QLineEdit *LMax_ = nullptr;
    QLineEdit *LMin_ = nullptr;
    QLineEdit *SMin_ = nullptr;
    QLineEdit *SMax_ = nullptr;

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    float *scale_;
};

extern QPointer<TCZoneOm> CZoneOm;
