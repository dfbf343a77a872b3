#pragma once
// VMKMasterCSemo.h — "Serial monitor": the bytes one unit receives (IN) and sends (OUT) on one of
// its serial channels, cut into frames between header and terminal codes, the last 100 shown as
// text or hexadecimal lines; and its dialog "Setting" for the codes.
#include "SerialMonitor.h"
#include "TransferJob.h"
#include "VmkForm.h"

#include <QPointer>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QTimer;

class TCSemoS : public TVmkDialog {
    Q_OBJECT
public:
    static TCSemoS *CreateWithCodes(SerialMonitor::STSERIALCODES &codes, QWidget *owner);
    void BitBtnClick(int tag);      // 0 OK, 1 Cancel

    QLineEdit *Hed_ = nullptr;
    QLineEdit *Ter_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;
    QPushButton *BitBtn2_ = nullptr;

private:
    TCSemoS(SerialMonitor::STSERIALCODES &codes, QWidget *owner);
    SerialMonitor::STSERIALCODES &codes_;
};

class TCSemo : public TVmkForm {
    Q_OBJECT
public:
    explicit TCSemo(QWidget *owner);
    ~TCSemo() override;

    void SpeedButtonClick();
    void TimerTimer();
    void RadioGroupClick();         // the display form
    void BitBtnClick(int tag);      // 0 Clear, 1 Setting, 2 Close
    int Unit() const;
    bool Monitoring() const { return monitoring_; }
    SerialMonitor::STSERIALCODES &Codes() { return codes_; }
    const SerialMonitor::TFrameHistory &History() const { return history_; }
    QStringList Lines() const;
    TTransferJob *RunningJob() const { return job_; }

    QComboBox *Sp_ = nullptr;
    QPushButton *SpeedButton1_ = nullptr;
    QRadioButton *Ch_[3] = {};
    QButtonGroup *ChGroup_ = nullptr;
    QRadioButton *Df_[2] = {};      // ASCII, HEX
    QButtonGroup *DfGroup_ = nullptr;
    QCheckBox *RbI_ = nullptr;
    QCheckBox *RbO_ = nullptr;
    QTextEdit *RichEdit_ = nullptr;
    QPushButton *BitBtn1_ = nullptr, *BitBtn2_ = nullptr, *BitBtn3_ = nullptr;
    QTimer *Timer_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void ReadWriteSettings(int direction);
    void ShowFrame(const SerialMonitor::TFrame &frame);
    void Redraw();
    void SetIdle(bool idle);

    SerialMonitor::STSERIALCODES codes_{};
    SerialMonitor::TFrameHistory history_;
    int lastIn_ = 0, lastOut_ = 0;
    bool monitoring_ = false;
    bool closing_ = false;
    int session_ = 0;               // counts starts: a poll of an ended session shows nothing
    QPointer<TTransferJob> job_;
};

extern QPointer<TCSemo> CSemo;
extern QPointer<TCSemoS> CSemoS;
