#pragma once
// VMKMasterASele.h — the number picker "Number selection": units and programs are picked from
// numbered buttons, one (single mode) or a set (multi mode).
#include "NumberPicker.h"
#include "VmkForm.h"

#include <QList>
#include <QPointer>

#include <cstdint>

class QPushButton;
class QWidget;

class TASele : public TVmkDialog {
    Q_OBJECT
public:
    // One number: result holds the current number and receives the picked one (0 when the
    // pressed button was released, possible only with allowAllUp).
    static TASele *CreateSingle(uint16_t &result, QWidget *owner, bool allowAllUp, int last, int first);
    // A set: entry i of result is the flag of number first + i, read now and written on OK for
    // every shown button; capacity bounds what is read and written.
    static TASele *CreateMulti(int32_t *result, QWidget *owner, bool allowAllUp, int last, int first,
                               int capacity = TPickerLayout::MaxButtons);
    ~TASele() override;

    void SpeedButtonClick(QPushButton *button);
    void BitBtnClick(int tag);          // 1 OK, 2 Cancel

    // SpeedButton1 to SpeedButton65.
    QPushButton *SpeedButton(int k) const { return k >= 1 && k <= int(buttons_.size()) ? buttons_[k - 1] : nullptr; }
    QWidget *Panel1_ = nullptr;         // the number buttons
    QWidget *Panel2_ = nullptr;         // OK and Cancel
    QPushButton *BitBtn1_ = nullptr;    // OK (multi mode only)
    QPushButton *BitBtn2_ = nullptr;    // Cancel

protected:
    void FormShow() override;

private:
    explicit TASele(QWidget *owner);
    void Build(int last, int first, bool allowAllUp, bool multi);

    QList<QPushButton *> buttons_;
    int shown_ = 0;
    bool multi_ = false;
    bool allowAllUp_ = false;
    uint16_t *single_ = nullptr;
    int32_t *entries_ = nullptr;
    int capacity_ = 0;
};

extern QPointer<TASele> ASele;
