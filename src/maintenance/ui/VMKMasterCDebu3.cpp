/*
 * Starts a program by number on the selected unit, stops the unit or resets its error. Each action
 * copies the unit number and hands the communication to a background helper, so the window does
 * not wait, and the results are dropped without a message. The list position and the four program
 * texts are kept in the forms ini file between openings.
 */
#include "VMKMasterCDebu3.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "ManualUnitForms.h"
#include "MonitorPoll.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "WinComms.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace ManualUnitForms;

QPointer<TCDebu3> CDebu3;

TCDebu3::TCDebu3(QWidget *owner) : TVmkForm(owner, QStringLiteral("CDebu3"))
{
    setWindowTitle(QStringLiteral("Simple execute"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."))->setGeometry(8, 10, 60, 20);
    Sp_ = UnitList(this);
    Sp_->setGeometry(70, 8, 60, 22);
    const char *captions[4] = {"Tighten 1", "Loosen 1", "Tighten 2", "Loosen 2"};
    for (int i = 0; i < 4; ++i) {
        // Edit1 to Edit4 are numbered from 1 while the array starts at 0; FormShow and
        // FormCloseQuery use the same i + 1 for their ini keys.
        Edit_[i] = MakeControl<QLineEdit>(this, QByteArray("Edit").append(QByteArray::number(i + 1)).constData(), "TEdit");
        Edit_[i]->setGeometry(8, 40 + i * 30, 60, 24);
        Program_[i] = MakeControl<QPushButton>(this, QByteArray("Button").append(QByteArray::number(i + 1)).constData(),
                                               "TButton", QString::fromLatin1(captions[i]));
        Program_[i]->setGeometry(74, 40 + i * 30, 100, 24);
        // i is captured by value, so each button keeps its own row after the loop has moved on.
        connect(Program_[i], &QPushButton::clicked, this, [this, i] { ProgramClick(i); });
        MarkUnitChanging(Program_[i]);
    }
    Stop_ = MakeControl<QPushButton>(this, "Button5", "TButton", QStringLiteral("Stop"));
    ErrorReset_ = MakeControl<QPushButton>(this, "Button6", "TButton", QStringLiteral("Error reset"));
    Close_ = MakeControl<QPushButton>(this, "Button7", "TButton", QStringLiteral("Close"));
    QPushButton *right[3] = {Stop_, ErrorReset_, Close_};
    for (int i = 0; i < 3; ++i)
        right[i]->setGeometry(184, 40 + i * 30, 100, 24);
    connect(Stop_, &QPushButton::clicked, this, &TCDebu3::StopClick);
    connect(ErrorReset_, &QPushButton::clicked, this, &TCDebu3::ErrorResetClick);
    connect(Close_, &QPushButton::clicked, this, &QWidget::close);
    MarkUnitChanging(Stop_);
    MarkUnitChanging(ErrorReset_);
    setFixedSize(292, 166);
    FixedFrame(this);
    CDebu3 = this;
    FormCreated();
}

TCDebu3::~TCDebu3()
{
    // Clears the global only if it still points here, so a form created later stays reachable.
    if (CDebu3 == this)
        CDebu3 = nullptr;
}

// The list text is the unit number, and text that is not a number gives 0.
int TCDebu3::Unit() const
{
    bool ok = false;
    const int unit = Sp_->currentText().toInt(&ok);
    return ok ? unit : 0;
}

void TCDebu3::FormShow()
{
    TIniFile ini(FormsIni::Path());
    Sp_->setCurrentIndex(ini.ReadIntegerIn(QStringLiteral("CDebu3"), QStringLiteral("SpindleIndex"), 0, 0, 31));
    // A missing key gives an empty box, which ProgramClick ignores.
    for (int i = 0; i < 4; ++i)
        Edit_[i]->setText(ini.ReadString(QStringLiteral("CDebu3"), QStringLiteral("Edit%1").arg(i + 1), QString()));
}

bool TCDebu3::FormCloseQuery()
{
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(QStringLiteral("CDebu3"), QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    // The text is stored as typed, with no check; it is parsed when its button is clicked.
    for (int i = 0; i < 4; ++i)
        ini.WriteString(QStringLiteral("CDebu3"), QStringLiteral("Edit%1").arg(i + 1), Edit_[i]->text());
    return true;
}

void TCDebu3::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TVmkForm::keyPressEvent(e);
}

void TCDebu3::ProgramClick(int index)
{
    if (index < 0 || index > 3)
        return;
    bool ok = false;
    // Surrounding blanks are accepted, so " 12 " starts program 12. Empty text, text that is not a
    // number and 0 do nothing.
    const int program = Edit_[index]->text().trimmed().toInt(&ok);
    if (!ok || program == 0)
        return;
    const int unit = Unit();
    // detail is there because the call needs somewhere to put it; neither it nor the call's result
    // is used, and the job returns 0 either way.
    StartMonitorJob(this, [unit, program](TTransferContext &cx) { int detail = 0; cx.Comms().StartProgram(unit, program, &detail); return 0; }, nullptr);
}

void TCDebu3::StopClick()
{
    const int unit = Unit();
    // Unlike the other two actions, this passes no form to the helper, and the lambda holds
    // nothing but the unit number.
    StartDetachedWrite([unit](TWinComms &c) { c.SendStopRequest(unit); });
}

void TCDebu3::ErrorResetClick()
{
    const int unit = Unit();
    StartMonitorJob(this, [unit](TTransferContext &cx) {
        // The word is a local of the lambda, so its address stays valid for the whole write on the
        // job's side.
        const uint16_t reset = 4;
        cx.Comms().WriteWords(unit, 1, 1, "C000324", &reset);
        return 0;
    }, nullptr);
}
