#pragma once
// VMKMasterCProgT.h — the "Trace" window: steps through an editor's recorded steps (or the unit's
// tag trace) and marks each in the editor; opens and saves trace files.
#include "VmkForm.h"

#include <QPointer>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QStatusBar;
class TCProg;

// The trace file dialogs (mode 0 .dtc, 1 .dtg): the chosen path, empty after a cancel.
std::function<QString(QWidget *owner, bool save, int mode, const QString &folder)> &TraceFileDialog();

class TCProgT : public TVmkDialog {
    Q_OBJECT
public:
    // mode 0 trace, 1 tag trace. At most one exists (CProgT).
    static TCProgT *CreateForEditor(int mode, TCProg *editor, int count);
    ~TCProgT() override;

    // 0 first, 1 previous, 2 next, 3 last, 4 Open, 5 Save.
    void ButtonClick(int tag);
    void CheckBoxClick();
    void ShowPointer();
    bool LoadTraceFile(const QString &path);
    bool SaveTraceFile(const QString &path);
    // The view's entry count (panel 1); the pointer back to the first entry.
    void SetCount(int count);
    int Mode() const { return mode_; }
    int Pointer() const { return pointer_; }
    int Count() const { return count_; }
    // The editor releases its button itself: no release back to it.
    void DetachEditor() { editor_ = nullptr; }

    QPushButton *Button_[6] = {};
    QCheckBox *CheckBox_File_ = nullptr;
    QStatusBar *StatusBar_ = nullptr;
    QLabel *Panels_[5] = {};

protected:
    void FormShow() override;
    void FormClose() override;

private:
    TCProgT(int mode, TCProg *editor, int count);
    int mode_;
    QPointer<TCProg> editor_;
    int count_;
    int pointer_ = 0;
};

extern QPointer<TCProgT> CProgT;
