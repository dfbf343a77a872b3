#pragma once
// VMKMasterCDebu3.h — "Simple execute": starts one of four programs on a unit, stops it, or
// resets its error (4 to the command register); reports nothing.
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QLineEdit;
class QPushButton;

class TCDebu3 : public TVmkForm {
    Q_OBJECT
public:
    explicit TCDebu3(QWidget *owner);
    ~TCDebu3() override;
    void ProgramClick(int index);       // 0..3: Tighten 1, Loosen 1, Tighten 2, Loosen 2
    void StopClick();
    void ErrorResetClick();

    QComboBox *Sp_ = nullptr;
    QLineEdit *Edit_[4] = {};
    QPushButton *Program_[4] = {};
    QPushButton *Stop_ = nullptr, *ErrorReset_ = nullptr, *Close_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    int Unit() const;
};
extern QPointer<TCDebu3> CDebu3;
