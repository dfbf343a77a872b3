#pragma once
// VMKMasterCWaveM.h — "Manual": the limits of one chart, typed on the keypad, and its X scale
// mode; OK stores them into the chart's record (WaveDialogRules.h), Cancel leaves it.
#include "WaveSetting.h"

#include "VmkForm.h"

#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The keypad of the four edits: the new text, empty when cancelled. Tests answer; empty: the
// numeric keypad (-32000..32000, 2 decimals, the edit's hint as its title).
using TWaveScaleKeypad = std::function<QString(QWidget *owner, const QString &title, const QString &initial)>;
TWaveScaleKeypad &WaveScaleKeypadSeam();

class TCWaveM : public TVmkDialog {
    Q_OBJECT
public:
    static TCWaveM *CreateForScale(FCHARTSCALE *scale, QWidget *owner);
    ~TCWaveM() override;

    // The keypad for one of the four edits.
    void EditClick(QLineEdit *edit);
    void OkClick();

    QLineEdit *YMax_ = nullptr;
    QLineEdit *YMin_ = nullptr;
    QLineEdit *XMin_ = nullptr;
    QLineEdit *XMax_ = nullptr;
    QComboBox *XAuto_ = nullptr;
    QCheckBox *All_ = nullptr;
    QPushButton *OK_ = nullptr;
    QPushButton *Cancel_ = nullptr;

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TCWaveM(FCHARTSCALE *scale, QWidget *owner);
    FCHARTSCALE *scale_;
};

extern QPointer<TCWaveM> CWaveM;
