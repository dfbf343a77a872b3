#pragma once
// VMKMasterCTool.h — the tool window "Tool": the main fields of one tool record, filled from a tool
// file, a tool table or a unit, saved, transmitted to one unit or a set of units, checked against
// a unit, printed, and shown whole in the motor view. Unit transfers run as transfer jobs.
#include "Keypad.h"
#include "ToolRecords.h"
#include "VmkForm.h"

#include <QPointer>
#include <QStringList>
#include <QVector>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
#include "TransferJob.h"

// Seams of the window's dialogs: tests answer them without a screen.
namespace ToolWindowSeams {
// The keypad: the typed text or empty (cancelled).
using Keypad = std::function<QString(QWidget *owner, const STKEYRANGE &range, const QString &text)>;
Keypad &KeypadDialog();
// Open and save dialogs of tool files: start folder in, chosen path out (empty: cancelled).
using FileDialog = std::function<QString(QWidget *owner, const QString &startFolder)>;
FileDialog &OpenDialog();
FileDialog &SaveDialog();
// The number picker over the 32 selection flags (true: OK).
using UnitPicker = std::function<bool(QWidget *owner, int32_t (&flags)[32])>;
UnitPicker &PickUnits();
// The proofread window that fits a tool kind; filled by the tool-microcontroller windows. Null
// result or no factory: nothing opens.
using Proofread = std::function<QWidget *(int tdKind, int unit, QWidget *owner, int tag)>;
Proofread &ProofreadFactory();
}

// One origin return mode of the list: its text and code.
struct TOriginMode {
    QString text;
    int code = 0;
};
// The design list, replaced by OriginMethod.dls beside the program when that has a line: every
// line with two comma-text fields adds (field 0, field 1 as a decimal integer, 0 when none).
QVector<TOriginMode> ReadOriginModes(const QString &path);

class TCTool : public TVmkForm {
    Q_OBJECT
public:
    explicit TCTool(QWidget *owner);
    // The window over a backup image's tool part: Tag 1000, " (Backup view)" in the caption.
    static TCTool *CreateBackupView(const STTOOLDATA &tool, QWidget *owner);
    ~TCTool() override;

    // 0: record to fields; 1: the window's record with the fields into tool.
    void SyncScreen(STTOOLDATA &tool, int direction);
    void ReadWriteSettings(int direction);
    // The label of the first item Transmit needs and lacks; empty when every item is set.
    QString MissingItem() const;
    // The stroke limit from the tool table of that type, when one can be read.
    void LoadStrokeLimit(const QString &toolTypeName);
    // The print-out of a record (the print dialog behind TPrint's seam).
    void PrintTool(const STTOOLDATA &tool);

    void BitBtnClick(int tag);
    void SpChange();
    void GmoChange();
    void EditClick(QLineEdit *edit);

    const STTOOLDATA &Record() const { return tool_; }
    void SetRecord(const STTOOLDATA &tool) { tool_ = tool; }
    double StrokeLimit() const { return strokeLimit_; }
    int32_t (&Flags())[32] { return flags_; }
    int Tag() const { return tag_; }
    // The job of the transfer that runs now (null when none): tests wait for it.
    TTransferJob *RunningJob() const { return job_; }
    const QVector<TOriginMode> &OriginModes() const { return origins_; }
    const QStringList &Differences() const { return differences_; }
    STKEYRANGE KeyRange(int tag) const;

    QComboBox *Sp_ = nullptr;
    QLabel *Tty_ = nullptr;
    QLabel *Mty_ = nullptr;
    QLabel *Trq_ = nullptr;
    QLabel *Label1_ = nullptr;      // the load unit
    QLineEdit *Str_ = nullptr;
    QComboBox *Gmo_ = nullptr;
    QComboBox *Off_ = nullptr;
    QLineEdit *Acm_ = nullptr;
    QLineEdit *Acp_ = nullptr;
    QComboBox *Lcc_ = nullptr;
    QLabel *LccLabel_ = nullptr;
    QLineEdit *Tit_ = nullptr;
    QLabel *TitLabel_ = nullptr;
    QLabel *Ger_ = nullptr;
    QLabel *Lea_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;    // Open
    QPushButton *BitBtn2_ = nullptr;    // Save
    QPushButton *BitBtn3_ = nullptr;    // Transmit
    QPushButton *BitBtn4_ = nullptr;    // Receive
    QPushButton *BitBtn5_ = nullptr;    // Print
    QPushButton *BitBtn6_ = nullptr;    // Check
    QPushButton *BitBtn7_ = nullptr;    // "..." motor view
    QPushButton *BitBtn8_ = nullptr;    // Proofread
    QPushButton *BitBtn9_ = nullptr;    // Close
    QPushButton *BitBtn10_ = nullptr;   // "..." tool table

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Build();
    void ShowRecord();
    void FillOriginModes();
    bool OriginSelected();          // false after the error report
    void WarnBadKeys(const QStringList &keys);
    void Transmit();
    void TransmitOne(int unit);
    void TransmitMany();
    void Receive(int unit);
    void Check(int unit);
    void Proofread(int unit);
    void ShowMotorView();
    void Finish(TTransferJob *job);
    int SelectedUnit() const;

    STTOOLDATA tool_{};
    double strokeLimit_ = 0;
    int32_t flags_[32] = {};
    QStringList differences_;
    QVector<TOriginMode> origins_;
    int tag_ = 0;
    QPointer<TTransferJob> job_;
};

extern QPointer<TCTool> CTool;
