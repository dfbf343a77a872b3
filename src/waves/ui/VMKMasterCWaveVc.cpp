/*
 * Asks for a resistance and shows the capacity in uF that VoltageWaveTool::CapacityText works out
 * from it and a discharge found earlier. CreateWithDischarge is the way in: it keeps one dialog at
 * a time in CWaveVc and hands over the discharge, which the dialog holds as its own copy. FormShow
 * brings back the last typed resistance from the ini file, and FormCloseQuery stores the current
 * one.
 */
#include "VMKMasterCWaveVc.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "WindowPlace.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QPointer<TCWaveVc> CWaveVc;

namespace {
const QString kSection = QStringLiteral("CWaveVc");
}

TCWaveVc *TCWaveVc::CreateWithDischarge(const STDISCHARGE &discharge, QWidget *owner)
{
    // The old dialog goes first, while CWaveVc still points at it, so its destructor empties the
    // pointer before the new one is stored.
    delete CWaveVc.data();
    CWaveVc = new TCWaveVc(discharge, owner);
    return CWaveVc;
}

TCWaveVc::TCWaveVc(const STDISCHARGE &discharge, QWidget *owner)
    : TVmkDialog(owner, QStringLiteral("CWaveVc")), discharge_(discharge)
{
    SetKeepsPosition(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Capacitor"));
    Ans_ = MakeControl<QLineEdit>(this, "Ans", "TEdit");
    Cap_ = MakeControl<QLabel>(this, "Cap", "TPanel");
    Cap_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Cap_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Calculation"));
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Close"));
    connect(BitBtn1_, &QPushButton::clicked, this, &TCWaveVc::CalculationClick);
    connect(BitBtn2_, &QPushButton::clicked, this, [this] { done(2); });
    auto *g = new QGridLayout(this);
    g->addWidget(MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("R:")), 0, 0);
    g->addWidget(Ans_, 0, 1);
    g->addWidget(MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Capacity of capacitor:")), 1, 0);
    g->addWidget(Cap_, 1, 1);
    g->addWidget(MakeControl<QLabel>(this, "Label3", "TLabel", QStringLiteral("uF")), 1, 2);
    g->addWidget(BitBtn1_, 2, 1);
    g->addWidget(BitBtn2_, 2, 2);
    setFixedSize(260, 113);
    FormCreated();
}

TCWaveVc::~TCWaveVc()
{
    // Only the dialog that is still current may empty the pointer; a later one keeps its place.
    if (CWaveVc == this)
        CWaveVc = nullptr;
}

void TCWaveVc::FormShow()
{
    CentreOverMainWindow(this);
    const TIniFile ini(FormsIni::Path());
    Ans_->setText(ini.ReadString(kSection, QStringLiteral("Ans"), QString()));
}

bool TCWaveVc::FormCloseQuery()
{
    TIniFile ini(FormsIni::Path());
    // The text is stored as typed, unchecked, even when Calculation was not pressed.
    ini.WriteString(kSection, QStringLiteral("Ans"), Ans_->text());
    return true;
}

void TCWaveVc::CalculationClick()
{
    Cap_->setText(VoltageWaveTool::CapacityText(discharge_, Ans_->text()));
}
