#pragma once
// VMKMasterCDebu6.h — "Stroke monitor": the press and its stroke bar on a scale laid out from the
// unit's tool record, with speed, stroke and load. A record that cannot place anything (no tool
// data, or a zero maximum stroke, gear rate or pulse count) leaves the display blank with
// "System home ( Error )" and no polling.
#include "DebugTests.h"
#include "ToolRecords.h"
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class TStrokeView;
class TTransferJob;

class TCDebu6 : public TVmkForm {
    Q_OBJECT
public:
    explicit TCDebu6(QWidget *owner);
    ~TCDebu6() override;
    void UnitChange();
    void TimerTimer();

    bool Polling() const;
    bool ToolReading() const { return toolRead_ != nullptr; }
    bool Blank() const { return blank_; }
    int BarHeight() const { return barHeight_; }
    const DebugTests::TStrokeScale &Scale() const { return scale_; }

    QComboBox *Sp_ = nullptr;
    TStrokeView *Image1_ = nullptr;
    QLabel *MStr_ = nullptr, *SHom2_ = nullptr, *Off_ = nullptr;
    QLabel *Spd_ = nullptr, *Str_ = nullptr, *Loa_ = nullptr, *Label8_ = nullptr;
    QPushButton *Close_ = nullptr;
    QTimer *Timer_ = nullptr;

    // The scale's fixed geometry inside the picture.
    static constexpr int kImageTop = 40, kBevel2Top = 300, kBevel4Height = 260;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    friend class TStrokeView;
    void BlankDisplay();
    QString Format(const QString &format, double value) const;

    STTOOLDATA tool_ {};
    DebugTests::TStrokeScale scale_;
    double strokeOffset_ = 10.0;
    int barHeight_ = 0;
    bool blank_ = true;
    bool closing_ = false;
    int toolUnit_ = 0;
    QPointer<TTransferJob> poll_, toolRead_;
};
extern QPointer<TCDebu6> CDebu6;
