/*
 * Declares a form that holds a grid and coefficients, hands both to the calculation as one
 * TFitSheet and takes them back through SetSheet. Transfers to and from a tool run as a job kept
 * in job_, while tool_ holds the form's own record.
 */
#pragma once
// VMKMasterCQuad.h — "Quadratic function": a tool's load correction fitted to reference-cell
// measurements and written to the tool.
#include "LoadCorrectionFit.h"
#include "ToolRecords.h"
#include "TransferJob.h"
#include "VmkForm.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

class TCQuad : public TVmkForm {
    Q_OBJECT
public:
    explicit TCQuad(QWidget *owner);
    ~TCQuad() override;

    void Calculate();
    bool ReadCoefficientFile(const QString &path);
    bool WriteCoefficientFile(const QString &path);
    void ReadWriteSettings(int direction);
    void BitBtnClick(int tag);
    void SpeedButtonClick(bool down);
    void TimerTimer();
    // Null when no job is held, so callers must test it before use.
    TTransferJob *RunningJob() const { return job_; }

    // The grid and the coefficients as the calculation sees them, and back.
    TFitSheet Sheet() const;
    void SetSheet(const TFitSheet &sheet);

    // BtnClose has to stay last, because Button_ takes its size from it: with values 0 to 6 the
    // array has seven slots.
    enum Button { BtnCalculate, BtnTransmit, BtnReceive, BtnOpen, BtnSave, BtnClear, BtnClose };

    QComboBox *Sp_ = nullptr;
    QLineEdit *Adm_ = nullptr, *Trq_ = nullptr, *Ove_ = nullptr, *Coe_ = nullptr;
    QLineEdit *CoeA_ = nullptr, *CoeB_ = nullptr, *CoeC_ = nullptr;
    QCheckBox *CheckBox_C_Use_ = nullptr;
    QPushButton *Monitor_ = nullptr;
    QLabel *Loa_ = nullptr;
    QTableWidget *StringGrid_ = nullptr;
    QPushButton *Button_[BtnClose + 1] = {};
    QTimer *Timer_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    void Build();
    void Transmit();
    void Receive();
    int Unit() const;
    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString &text);
    void ErrorBox(const QString &text);

    STTOOLDATA tool_{};
    // A QPointer, so it turns null by itself once the job object is deleted.
    QPointer<TTransferJob> job_;
};

extern QPointer<TCQuad> CQuad;
