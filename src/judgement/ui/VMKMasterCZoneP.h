#pragma once
// VMKMasterCZoneP.h — "Setting": the zone editor's twelve colours (waves 01..10, upper and
// lower line) in a grid of swatches, modal.
#include "VmkForm.h"

#include <QPointer>

#include <cstdint>

class QTableWidget;

class TCZoneP : public TVmkDialog {
    Q_OBJECT
public:
    TCZoneP(int32_t *colours, QWidget *owner);
    ~TCZoneP() override;

    // A click on a colour cell (row 1..12): the colour picker starting at its colour.
    void StringGridClick(int row);
    // 0 OK, 1 Cancel.
    void BitBtnClick(int tag);
    QTableWidget *StringGrid_ = nullptr;

protected:
    void FormShow() override;

private:
    int32_t *colours_;
};

extern QPointer<TCZoneP> CZoneP;
