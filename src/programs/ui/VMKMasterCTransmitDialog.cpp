/*
 * Asks the user to confirm the unit and the program number before sending, and reports the answer
 * as the dialog's result code. The constructor builds the controls with "%s" still in the
 * captions, and FormShow fills in the two stored texts once the dialog is about to appear. Both
 * paths that change the ticks, FormShow and the user's clicks, end in CheckBoxClick, which alone
 * decides whether "Yes" is enabled.
 */
#include "VMKMasterCTransmitDialog.h"

#include "Msge.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

QPointer<TCTransmitDialog> CTransmitDialog;

// The global is a QPointer, so it turns null by itself when the dialog is destroyed; a later call
// points it at the new dialog.
TCTransmitDialog *TCTransmitDialog::CreateWithNumbers(const QString &unitText, QWidget *owner, bool preTick,
                                                      const QString &programText)
{
    CTransmitDialog = new TCTransmitDialog(unitText, owner, preTick, programText);
    return CTransmitDialog;
}

TCTransmitDialog::TCTransmitDialog(const QString &unitText, QWidget *owner, bool preTick, const QString &programText)
    : TVmkDialog(owner, QStringLiteral("CTransmitDialog")), unitText_(unitText.left(15)),
      programText_(programText.left(15)), preTick_(preTick)
{
    setWindowTitle(QStringLiteral("Confirmation"));
    QFont f(QStringLiteral("Arial Narrow"));
    f.setPixelSize(14);
    setFont(f);
    CheckBox_Spindle_ = MakeControl<QCheckBox>(this, "CheckBox_Spindle", "TCheckBox", QStringLiteral("Spindle number : %s"));
    CheckBox_Spindle_->setGeometry(40, 14, 260, 22);
    CheckBox_Program_ = MakeControl<QCheckBox>(this, "CheckBox_Program", "TCheckBox", QStringLiteral("Program number : %s"));
    CheckBox_Program_->setGeometry(40, 40, 260, 22);
    Label_Conf_ = MakeControl<QLabel>(this, "Label_Conf", "TLabel", QStringLiteral("Please check if you want to send"));
    Label_Conf_->setAlignment(Qt::AlignCenter);
    Label_Conf_->setGeometry(8, 70, 324, 20);
    Label_Msg_ = MakeControl<QLabel>(
        this, "Label_Msg", "TLabel",
        QStringLiteral("Please make sure that the tool is in the servo off state and then transmit it"));
    Label_Msg_->setAlignment(Qt::AlignCenter);
    Label_Msg_->setWordWrap(true);
    Label_Msg_->setGeometry(8, 94, 324, 40);
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Yes"));
    BitBtn1_->setGeometry(60, 144, 96, 28);
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Cancel"));
    BitBtn2_->setGeometry(184, 144, 96, 28);
    // Callers must compare the result with 1: Cancel gives 2, which is also non-zero.
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { done(1); });
    connect(BitBtn2_, &QPushButton::clicked, this, [this] { done(2); });
    // clicked fires for the user's clicks but not for setChecked, so FormShow has to call
    // CheckBoxClick itself after setting the ticks.
    connect(CheckBox_Spindle_, &QCheckBox::clicked, this, [this] { CheckBoxClick(); });
    connect(CheckBox_Program_, &QCheckBox::clicked, this, [this] { CheckBoxClick(); });
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(340, 184);
    SetKeepsPosition(false);
    FormCreated();
}

void TCTransmitDialog::FormShow()
{
    // The captions, as the language file left them, are the formats of the two texts.
    CheckBox_Spindle_->setText(QString(CheckBox_Spindle_->text()).replace(QLatin1String("%s"), unitText_));
    // With "12" the caption "Program number : %s" becomes "Program number : 12". The placeholder
    // is then gone, so showing the same dialog again leaves the text as it is.
    CheckBox_Program_->setText(QString(CheckBox_Program_->text()).replace(QLatin1String("%s"), programText_));
    if (Msge)
        Label_Msg_->setText(Msge->Text(2));
    CheckBox_Spindle_->setChecked(preTick_);
    CheckBox_Program_->setChecked(preTick_);
    CheckBoxClick();
    // Centres the dialog on the owner's window; without a parent the position is left alone.
    if (parentWidget() && parentWidget()->window())
        move(parentWidget()->window()->geometry().center() - rect().center());
}

void TCTransmitDialog::CheckBoxClick()
{
    BitBtn1_->setEnabled(CheckBox_Spindle_->isChecked() && CheckBox_Program_->isChecked());
}
