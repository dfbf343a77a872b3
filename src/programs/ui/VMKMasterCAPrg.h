#pragma once
// VMKMasterCAPrg.h — "Automatic generation": a wizard that writes a press program from a few
// process values into a new editor, and carries its values into the judge-table and
// program-table windows of a chosen unit. "Spindle select" (TCAPrgS) is its unit picker.
#include "ProgramWizard.h"
#include "ToolRecords.h"
#include "VmkForm.h"

#include <QHash>
#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TCProg;

// What the wizard asks of the user; tests answer them.
struct TWizardSeams {
    // The keypad: the typed text, empty after a cancel.
    std::function<QString(QWidget *owner, const STKEYRANGE &range, const QString &initial)> keypad;
    // The tool table pick (SelectToolTable's results: 0 read, 1 cancelled, 2 unreadable).
    std::function<int(QString *name, STTOOLDATA *tool)> selectTool;
    // "Spindle select" over the unit: true after OK.
    std::function<bool(QWidget *owner, int &unit)> spindle;
};
TWizardSeams &WizardSeams();
void ResetWizardSeams();

class TCAPrg : public TVmkForm {
    Q_OBJECT
public:
    explicit TCAPrg(QWidget *owner);
    ~TCAPrg() override;

    void ShowPage(int page);
    int Page() const;
    // The program editor a generation opened (null when none or on a failed check).
    TCProg *GenerateProgram(const QString &templateName);
    // The controls' state as generation reads it.
    TWizardControls Controls() const;
    void ShowToolLimits(const STTOOLDATA &tool);

    // Handlers. 0 Back, 1 Next, 2 Judge Table, 3 Program Table, 4 Cancel, 5 "...".
    void BitBtnClick(int tag);
    void ComboBoxChange(QComboBox *box);
    void EditClick(QLineEdit *edit, bool enterKey = false);
    void SpeedButtonClick(QToolButton *button);

    // Controls by name (the wizard's components).
    QLineEdit *Edit(const QString &name) const { return edits_.value(name); }
    QComboBox *Combo(const QString &name) const { return combos_.value(name); }
    QCheckBox *Check(const QString &name) const { return checks_.value(name); }
    QToolButton *SpeedButton(const QString &name) const { return speed_.value(name); }
    QPushButton *Button(int tag) const { return tag >= 0 && tag < 6 ? buttons_[tag] : nullptr; }
    QLabel *Initial_ToolType_ = nullptr;
    QStackedWidget *PageControl_ = nullptr;
    int DefaultSpindleNo_ = 1;

protected:
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *BuildPage(int page);
    void BuildValuePage(QWidget *sheet, int page);
    void PageSettings(bool write);
    void WindowSettings(bool write);
    void NextClick();
    void JudgeTableClick();
    void ProgramTableClick();
    void SyncTableBoxes(int page, const TWizardTableBoxes &boxes);
    TWizardTableBoxes TableBoxes(int page) const;
    QChar Decimal() const;

    QHash<QString, QLineEdit *> edits_;
    QHash<QString, QComboBox *> combos_;
    QHash<QString, QCheckBox *> checks_;
    QHash<QString, QToolButton *> speed_;
    QVector<QLabel *> loadUnitLabels_;
    QPushButton *buttons_[6] = {};
    QString hints_[kWizardPages];
};

extern QPointer<TCAPrg> CAPrg;

// "Spindle select": a unit 1..32 for the judge-table and program-table steps.
class TCAPrgS : public TVmkDialog {
    Q_OBJECT
public:
    // unit: shown at start; OK writes the chosen unit back (0 when none is chosen).
    static TCAPrgS *CreateWithUnit(int *unit, QWidget *owner);
    void BitBtnClick(int tag);
    QComboBox *Sp_ = nullptr;

private:
    TCAPrgS(int *unit, QWidget *owner);
    int *unit_;
};
