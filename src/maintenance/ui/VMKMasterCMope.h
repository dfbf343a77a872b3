#pragma once
// VMKMasterCMope.h — "Execute": runs a short sequence of programs on one unit again and again,
// started through the unit's remote inputs and watched every 100 ms; its dialogs "Setting" (NG
// processing and sound file) and the sound dialog that loops a wave file until "Stop".
#include "ProgramRuns.h"
#include "VmkForm.h"

#include <QPointer>

class IClock;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableWidget;
class QTimer;

class TCMope : public TVmkForm {
    Q_OBJECT
public:
    explicit TCMope(QWidget *owner);
    ~TCMope() override;

    static IClock *&Clock();         // the wait after a start (tests give a fake one)

    void BitBtnClick(int tag);       // 0 Start, 1 Stop, 2 Emergency stop, 3 Setting, 4 Close
    void SpeedButton1Click();        // Pause
    void Timer1Timer();
    void CellClick(int row, int column);
    void AcnClick();
    void AcnExit();

    int Unit() const;
    bool Busy() const { return busy_; }
    const TSequenceEngine &Engine() const { return engine_; }
    QString StatusText() const;

    QComboBox *SNo_ = nullptr;
    QTableWidget *StringGrid_ = nullptr;
    QLineEdit *Acn_ = nullptr;
    QLabel *PNo_ = nullptr, *Stp_ = nullptr, *Cnt_ = nullptr;
    QPushButton *BitBtn_[5] = {};
    QPushButton *SpeedButton1_ = nullptr;
    QStatusBar *StatusBar_ = nullptr;
    QLabel *Status_[2] = {};
    QTimer *Timer1_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void ReadWriteSettings(int direction);
    void Handle(const TSequenceStep &step);
    void ShowState();
    void StoppedUi();

    TSequenceEngine engine_;
    QStringList texts_;
    bool busy_ = false;              // a poll or start job is out
};

extern QPointer<TCMope> CMope;

// "Setting": NG processing and the sound file.
class TCMopeS : public TVmkDialog {
    Q_OBJECT
public:
    static TCMopeS *CreateWithSettings(int *ngProcessing, QWidget *owner, QString *soundFile);
    void OkClick();
    void BrowseClick();
    QRadioButton *Items_[3] = {};
    QLineEdit *Edit1_ = nullptr;

private:
    TCMopeS(int *ngProcessing, QWidget *owner, QString *soundFile);
    int *ng_;
    QString *sound_;
};

// The sound dialog: the wave file loops while it is open.
class TCMopeA : public TVmkDialog {
    Q_OBJECT
public:
    static TCMopeA *CreateWithSound(const QString &soundFile, QWidget *owner);
    ~TCMopeA() override;

private:
    TCMopeA(const QString &soundFile, QWidget *owner);
};

namespace ExecuteSeams {
// The sound dialog run modally (tests answer it); the default creates TCMopeA.
std::function<void(QWidget *owner, const QString &file)> &SoundDialog();
// The wave file chooser of "Setting": a path, or empty when cancelled.
std::function<QString(QWidget *owner, const QString &path)> &WaveFileDialog();
}
