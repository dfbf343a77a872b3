/*
 * Steps a viewer through the records of one database file. The constructor derives position_ from
 * the path and the record already shown; a button moves position_, and the button states and the
 * viewer are then renewed from it. Each step reads its record again through the window's own
 * database module and replaces what the viewer holds.
 */
#include "VMKMasterCWaveS.h"

#include "DBModule.h"
#include "VMKMasterCWave.h"
#include "VMKMasterMain.h"
#include "WaveSlots.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <cstring>
#include <memory>

QPointer<TCWaveS> CWaveS;

TCWaveS *TCWaveS::CreateForFile(const QString &path, TCWave *owner, int recNo)
{
    return new TCWaveS(path, owner, recNo);
}

// The parent is the main window when there is one and the viewer otherwise. The viewer can
// therefore be destroyed first, which is why viewer_ is a QPointer and is tested before use.
TCWaveS::TCWaveS(const QString &path, TCWave *owner, int recNo)
    : TVmkForm(Main ? static_cast<QWidget *>(Main.data()) : owner, QStringLiteral("CWaveS")), path_(path), viewer_(owner),
      db_(std::make_unique<TDBModule>())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Skip"));
    position_ = SkipPositionFor(*db_, path, recNo);
    const char *captions[5] = {"|<Head", "<Prev", "Next>", "Last>|", "Close"};
    auto *g = new QGridLayout(this);
    Info_ = MakeControl<QLabel>(this, "Info", "TPanel");
    Indx_ = MakeControl<QLabel>(this, "Indx", "TPanel");
    for (QLabel *l : {Info_, Indx_}) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
    }
    g->addWidget(Info_, 0, 0, 1, 2);
    g->addWidget(Indx_, 0, 2, 1, 2);
    for (int t = 0; t < 5; ++t) {
        const QByteArray name = "BitBtn" + QByteArray::number(t + 1);
        BitBtn_[t] = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QLatin1String(captions[t]));
        BitBtn_[t]->setProperty("Tag", t);
        connect(BitBtn_[t], &QPushButton::clicked, this, [this, t] { BitBtnClick(t); });
        g->addWidget(BitBtn_[t], 1, t);
    }
    resize(380, 80);
    FormCreated();
}

TCWaveS::~TCWaveS()
{
    if (CWaveS == this)
        CWaveS = nullptr;
}

void TCWaveS::FormShow()
{
    ShowRecord();
    UpdateButtons();
}

void TCWaveS::UpdateButtons()
{
    // Four states for five buttons: Close is left out and stays enabled.
    bool enabled[4];
    SkipButtonStates(position_, enabled);
    for (int t = 0; t < 4; ++t)
        BitBtn_[t]->setEnabled(enabled[t]);
}

void TCWaveS::ShowRecord()
{
    // An empty record list or a position outside it leaves the viewer and both labels as they are.
    if (position_.current < 0 || position_.current >= int(position_.recNos.size()) || !viewer_)
        return;
    // LoadWaves is handed an array of WAVE_SELECT_MAX records although one is read; make_unique
    // zeroes the others.
    auto waves = std::make_unique<VMKWAVE[]>(WAVE_SELECT_MAX);
    STZONEPAIR zone {};
    // A failed read shows nothing: both stay zero.
    if (!db_->ReadRecord(path_, position_.recNos[size_t(position_.current)], &zone, waves[0])) {
        std::memset(static_cast<void *>(&waves[0]), 0, sizeof(VMKWAVE));
        zone = STZONEPAIR {};
    }
    viewer_->LoadWaves(waves.get(), WAVE_LOAD_REPLACE, &zone);
    Info_->setText(SkipInfoText(position_));
    Indx_->setText(QString::number(waves[0].Nume.Index));
}

void TCWaveS::BitBtnClick(int tag)
{
    if (tag == 4) {
        // The return keeps tag 4 away from SkipMove, which is meant for the four moves.
        close();
        return;
    }
    SkipMove(position_, tag);
    UpdateButtons();
    ShowRecord();
}
