#pragma once
// VMKMasterCZoneO.h — "Operation": the zone editor's generation and scale parameters and the
// seven toggles of its chart modes. Modeless, on top of the editor, at most one.
#include "ZoneData.h"
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCZone;

class TCZoneO : public TVmkDialog {
    Q_OBJECT
public:
    TCZoneO(TCZone *zone, STZONEOPERATION *op);
    ~TCZoneO() override;

    // direction 0: record -> dialog; 1: dialog -> record.
    void SyncOperation(STZONEOPERATION *op, int direction);
    // The four edits only while the editor has reference waves.
    void UpdateEditState();
    void SetManualScale(float loadMin, float loadMax, float strokeMin, float strokeMax);
    // After a zoom or its undo: the scale box shows Manual (1) or Auto (0).
    void ShowScale(int mode);
    // Releases the pressed toggle (the editor's mode went to 0).
    void ReleaseToggles();

    // Handlers.
    void SpeedButtonClick(int tag);
    void EditClick(QLineEdit *edit);
    void ComboBoxChange(QComboBox *box);
    void ZoneUpdate();

    QPushButton *Toggle(int tag) const { return tag >= 1 && tag <= 7 ? toggles_[tag - 1] : nullptr; }
    QComboBox *Sca_ = nullptr;
    QComboBox *Poi_ = nullptr;
    QLineEdit *UppMgn_ = nullptr;
    QLineEdit *LowMgn_ = nullptr;
    QLineEdit *StaStrk_ = nullptr;
    QLineEdit *EndStrk_ = nullptr;
    QPushButton *Update_ = nullptr;
    const float *ManualScale() const { return manual_; }

protected:
    void FormClose() override;
    // Without a kept position: centred on the screen.
    void ReadFormPosition() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString LoadText(float v) const;
    QString StrokeText(float v) const;

    QPointer<TCZone> zone_;
    STZONEOPERATION *op_;
    float manual_[4] = {};      // LoadMin, LoadMax, StrokeMin, StrokeMax
    QPushButton *toggles_[7] = {};
    QLabel *units_[2] = {};
    bool syncing_ = false;
};

extern QPointer<TCZoneO> CZoneO;

// The number a text holds (either decimal separator), 0 when it holds none.
float ZoneEditNumber(const QString &text);
