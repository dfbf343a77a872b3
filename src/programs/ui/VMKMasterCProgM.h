#pragma once
// VMKMasterCProgM.h — the "Macro" dialog: asks the values a macro's placeholders use and inserts
// its rows into the editor at the row it was opened for.
#include "ProgramMacro.h"
#include "VmkForm.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class TProgramEditorModel;

class TCProgM : public TVmkDialog {
    Q_OBJECT
public:
    static TCProgM *CreateForEditor(int row, QWidget *editor, const QString &path, TProgramEditorModel *rows);

    // Enables the fields whose placeholders the macro holds (with their labels).
    void EnableUsedInputs();
    // The keypad for a field (a click, or Enter in it).
    void EditClick(QLineEdit *edit);
    void EditKeyPress(QLineEdit *edit, int key);
    // 1 OK (fills and inserts the rows), 2 Cancel.
    void BitBtnClick(int tag);
    static QString ApplyValue(const QString &cell, const QString &typed) { return ApplyMacroValue(cell, typed); }

    QLineEdit *Edit(int field) const { return field >= 0 && field < MacroField::Count ? edits_[field] : nullptr; }
    QLabel *Label(int field) const { return field >= 0 && field < MacroField::Count ? labels_[field] : nullptr; }
    QLabel *UnitLabel(int field) const { return field >= 0 && field < 4 ? units_[field] : nullptr; }
    const TMacroRows &MacroRows() const { return macro_; }

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TCProgM(int row, QWidget *editor, const QString &path, TProgramEditorModel *rows);

    int row_;
    TProgramEditorModel *rows_;
    TMacroRows macro_;
    QString loadUnit_;
    QLineEdit *edits_[MacroField::Count] = {};
    QLabel *labels_[MacroField::Count] = {};
    QLabel *units_[4] = {};
};

extern QPointer<TCProgM> CProgM;
