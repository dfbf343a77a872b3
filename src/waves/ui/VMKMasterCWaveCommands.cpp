// The waveform window's Save and Clear commands.
#include "VMKMasterCWave.h"

#include "DBModule.h"
#include "DataFileDialogs.h"
#include "Msge.h"
#include "SystemData.h"
#include "VMKMasterCWaveM.h"
#include "VMKMasterCWaveP.h"
#include "VMKMasterCWaveR.h"
#include "WaveDialogRules.h"
#include "WaveExports.h"
#include "WaveSaveDialog.h"
#include "WaveSources.h"

#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QTableWidget>

#include <memory>
#include <vector>

namespace {
void Warn(int message)
{
    if (Msge)
        Msge->Warning(message);
}
}

std::vector<const VMKWAVE *> TCWave::ShownWaves() const
{
    std::vector<const VMKWAVE *> shown;
    for (int s = 0; s < WAVE_SHOWN_SLOTS; ++s)
        if (slots_->IsSlotShown(s))
            shown.push_back(&slots_->Slot[s]);
    return shown;
}

const VMKWAVE *TCWave::CurrentColumnWave() const
{
    const int column = StringGrid_ ? StringGrid_->currentColumn() : -1;
    // The monitor's columns after the 30 slots are the zone lines; the viewer has its two
    // references before them.
    const int slotColumns = Mode() == 0 ? WAVE_SHOWN_SLOTS : WAVE_SLOT_COUNT;
    if (column < 0 || column >= slotColumns || TWaveSlots::IsEmpty(slots_->Slot[column]))
        return nullptr;
    return &slots_->Slot[column];
}

void TCWave::SaveCommand()
{
    const TWaveSaveChoice choice = RunWaveSaveDialog(this, form_.FileSaveFolder);
    if (choice.Path.isEmpty())
        return;
    std::unique_ptr<TDBModule> own;
    TDBModule *db = DBModule;
    if (!db) {
        own = std::make_unique<TDBModule>();
        db = own.get();
    }
    const std::vector<const VMKWAVE *> shown = ShownWaves();
    switch (choice.Kind) {
    case WAVE_SAVE_WAVES:
        if (WaveExports::SaveWaveFile(*db, choice.Path, shown.data(), int(shown.size())) >= 0)
            Warn(87);
        break;
    case WAVE_SAVE_ENVELOPE:
        switch (WaveExports::SaveEnvelopeFile(*db, choice.Path, shown.data(), int(shown.size()),
                                              WaveExports::LoadAtStroke())) {
        case WaveExports::TEnvelopeSave::Refused:
            ToolWarning(this, ToolText(QStringLiteral("CWave"), QStringLiteral("EnvelopeRefused"),
                                       QStringLiteral("This file is the day file the collection writes now.\n"
                                                      "Choose another file for the envelope.")));
            break;
        case WaveExports::TEnvelopeSave::DeleteFailed: Warn(9); break;
        case WaveExports::TEnvelopeSave::StoreFailed: Warn(87); break;
        case WaveExports::TEnvelopeSave::Saved:
        case WaveExports::TEnvelopeSave::Nothing: break;
        }
        break;
    case WAVE_SAVE_CSV: {
        const VMKWAVE *wave = CurrentColumnWave();
        if (!wave) {
            Warn(36);
            break;
        }
        if (!SystemData || !WaveExports::SaveCsvFile(*SystemData, choice.Path, *wave))
            Warn(9);
        break;
    }
    default: return;
    }
    form_.FileSaveFolder = QDir::toNativeSeparators(QFileInfo(choice.Path).absolutePath());
}

void TCWave::ParametorCommand()
{
    const int unit = SNo_ && !SNo_->isHidden() ? TSystemData::SelectedUnit(SNo_) : 0;
    TCWaveP *dialog = TCWaveP::CreateWithSettings(unit, this, Mode(), &slots_->Setting);
    if (dialog->exec() != 1)
        return;
    if (StringGrid_)
        StringGrid_->viewport()->update();
    ApplyChartColours();
    DrawCharts(0);
    LoadSaveDisplaySettings(1);
}

void TCWave::ManualCommand(int chart)
{
    if (chart < 1 || chart > WAVE_CHART_COUNT)
        return;
    TCWaveM *dialog = TCWaveM::CreateForScale(&slots_->Setting.Scale[chart - 1], this);
    if (dialog->exec() != 1)
        return;
    if (slots_->Setting.Scale[chart - 1].XAllCh != 0)
        CopyXScaleToAll(slots_->Setting, chart - 1);
}

void TCWave::ReceiveCommand()
{
    const int unit = SNo_ ? TSystemData::SelectedUnit(SNo_) : 0;
    if (unit < 1 || unit > 32)
        return;
    auto buffer = std::make_unique<VMKWAVE[]>(WAVE_SHOWN_SLOTS);
    TCWaveR *dialog = TCWaveR::CreateForUnit(unit, this, buffer.get());
    if (dialog->exec() == 1)
        LoadWaves(buffer.get(), WAVE_LOAD_REPLACE, nullptr);
}

void TCWave::ClearCommand()
{
    WaveExports::ClearWaves(*slots_, WaveSources::Get().History);
    DrawCharts(0);
    ClearResultTable();
}
