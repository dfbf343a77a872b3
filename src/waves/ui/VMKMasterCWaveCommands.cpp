// The waveform window's Save and Clear commands.
#include "VMKMasterCWave.h"

#include "Chart.h"
#include "DBModule.h"
#include "DateText.h"
#include "Print.h"
#include "WaveDrawPlan.h"
#include "DataFileDialogs.h"
#include "Msge.h"
#include "SystemData.h"
#include "VMKMasterCWaveDc.h"
#include "VMKMasterCWaveM.h"
#include "VMKMasterCWaveP.h"
#include "VMKMasterCWaveR.h"
#include "WaveDialogRules.h"
#include "WaveExports.h"
#include "WaveSaveDialog.h"
#include "WaveSources.h"

#include <QDateTime>
#include <QDir>
#include <QPainter>
#include <QFileInfo>
#include <QComboBox>
#include <QTableWidget>

#include <memory>
#include <vector>

namespace {
// Msge may be null; the message is then dropped and the calling command carries on.
void Warn(int message)
{
    if (Msge)
        Msge->Warning(message);
}
}

// Returns pointers into the slots, in slot order, without copying. They hold only while the slots
// keep their contents, so use them before any load or clear. The viewer's two reference slots lie
// past the loop's end and are never included.
std::vector<const VMKWAVE *> TCWave::ShownWaves() const
{
    std::vector<const VMKWAVE *> shown;
    for (int s = 0; s < WAVE_SHOWN_SLOTS; ++s)
        if (slots_->IsSlotShown(s))
            shown.push_back(&slots_->Slot[s]);
    return shown;
}

// Maps the table's current column straight to a slot index. Null means no table, no current
// column, a zone-line column or an empty slot. It does not ask whether the slot is shown, so a
// hidden wave can still be returned.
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
    // Without the shared DBModule a private one is made; own keeps it alive until the command
    // ends, and db points to whichever is used.
    std::unique_ptr<TDBModule> own;
    TDBModule *db = DBModule;
    if (!db) {
        own = std::make_unique<TDBModule>();
        db = own.get();
    }
    const std::vector<const VMKWAVE *> shown = ShownWaves();
    switch (choice.Kind) {
    case WAVE_SAVE_WAVES:
        // Only a negative result counts as failure; zero passes without a warning.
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
        // Nothing ends silently, just like Saved.
        case WaveExports::TEnvelopeSave::Nothing: break;
        }
        break;
    case WAVE_SAVE_CSV: {
        const VMKWAVE *wave = CurrentColumnWave();
        if (!wave) {
            Warn(36);
            break;
        }
        // The null test comes first, so without SystemData no CSV is attempted and the same
        // warning appears as for a failed write.
        if (!SystemData || !WaveExports::SaveCsvFile(*SystemData, choice.Path, *wave))
            Warn(9);
        break;
    }
    default: return;
    }
    // Reached after failed or refused saves too, because those cases break rather than return.
    // Only an empty path or an unknown kind leaves the remembered folder unchanged.
    form_.FileSaveFolder = QDir::toNativeSeparators(QFileInfo(choice.Path).absolutePath());
}

void TCWave::ParametorCommand()
{
    // A missing or hidden unit box gives unit 0.
    const int unit = SNo_ && !SNo_->isHidden() ? TSystemData::SelectedUnit(SNo_) : 0;
    // The dialog gets the address of the window's own settings, so the steps after OK read them
    // from the slots and nothing is copied back here.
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
    // Charts count from 1 but Scale from 0, so chart 3 edits Scale[2]. The range test above guards
    // this index.
    TCWaveM *dialog = TCWaveM::CreateForScale(&slots_->Setting.Scale[chart - 1], this);
    if (dialog->exec() != 1)
        return;
    // Runs after OK, so the X scale just accepted is the one spread to the other charts. Nothing
    // is redrawn here.
    if (slots_->Setting.Scale[chart - 1].XAllCh != 0)
        CopyXScaleToAll(slots_->Setting, chart - 1);
}

void TCWave::ReceiveCommand()
{
    const int unit = SNo_ ? TSystemData::SelectedUnit(SNo_) : 0;
    if (unit < 1 || unit > 32)
        return;
    // Heap storage for one record per shown slot, zeroed by make_unique. It lives until this
    // method returns, which covers both the dialog and LoadWaves.
    auto buffer = std::make_unique<VMKWAVE[]>(WAVE_SHOWN_SLOTS);
    TCWaveR *dialog = TCWaveR::CreateForUnit(unit, this, buffer.get());
    if (dialog->exec() == 1)
        LoadWaves(buffer.get(), WAVE_LOAD_REPLACE, nullptr);
}

void TCWave::ClearCommand()
{
    // The waves go first, so that the redraw below works from the emptied slots.
    WaveExports::ClearWaves(*slots_, WaveSources::Get().History);
    DrawCharts(0);
    ClearResultTable();
}

void TCWave::PrintCommand()
{
    QStringList comments;
    QStringList items;
    // The dialog receives both lists and the item flags by address, and PrintWaves then uses the
    // same three. Any result other than WAVEDC_CANCEL prints.
    TCWaveDc *dialog = TCWaveDc::CreateWithLists(&comments, &items, form_.PrintItems, this);
    if (dialog->exec() == WAVEDC_CANCEL)
        return;
    PrintWaves(comments, items, form_.PrintItems);
}

void TCWave::PrintWaves(const QStringList &comments, const QStringList &items, const int32_t *flags)
{
    TPrint print(this);
    if (!print.BeginDoc(QStringLiteral("Wave"), 0))
        return;
    print.PrintHeading(QStringLiteral("Wave"), 14, 1, true);
    print.AdvanceLines(1);
    const double now = DateText::Encode(QDateTime::currentDateTime());
    const QString date = SystemData ? SystemData->FormatDateTime(QStringLiteral("ddddd"), now)
                                    : QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    print.PrintLine(QStringLiteral("The printing date : ") + date);
    // Read before the 44-row advance below, which reserves the chart band; taken later, the charts
    // would start beneath their own space.
    const int bandTop = print.GetLineBottom();
    print.SetFontSize(8);
    print.PrintColumn(0, QString(), 3);
    print.AdvanceLines(44);
    // Rows from here on are 8-point rows: the layout places row n at top + n x that height.
    const int rowHeight = std::max(1, (8 * print.Printer().logicalDpiY() + 36) / 72);
    int originLeft = 0, originTop = 0;
    print.GetOrigin(originLeft, originTop);
    // Reads the print line at each call, so the result moves down as rows are printed.
    auto rowTop = [&print, rowHeight, originTop] { return originTop + print.GetLine() * rowHeight; };
    // Stops half a row short, leaving a gap between the charts and the legend.
    const int bandBottom = rowTop() - rowHeight / 2;

    // The charts of the visible page go into the band on this first page, stacked 50 pixels
    // apart, scaled down (aspect kept) when the stack is taller than the band.
    if (QPainter *painter = print.Painter()) {
        const QRect page = print.PageRect();
        const int first = PageFirstChart(VisiblePage());
        const int count = PageChartCount(VisiblePage());
        std::vector<int> heights;
        int total = 0;
        for (int i = 0; i < count; ++i) {
            const TChart *c = Chart(first + i);
            // Height the chart would have at full page width; a missing or zero-width chart counts
            // as 0.
            const int h = c && c->width() > 0 ? page.width() * c->height() / c->width() : 0;
            heights.push_back(h);
            total += h + (i > 0 ? 50 : 0);
        }
        const int band = std::max(bandBottom - bandTop, 1);
        // Shrinks but never enlarges. Three charts of height 2000 with two gaps total 6100; a band
        // of 3050 gives scale 0.5, so each takes 1000 and each gap 25.
        const double scale = total > band ? double(band) / double(total) : 1.0;
        int y = bandTop;
        for (int i = 0; i < count; ++i) {
            const int w = int(page.width() * scale);
            const int h = int(heights[size_t(i)] * scale);
            DrawChartForPrint(first + i, *painter, QRect(page.left(), y, w, h));
            y += h + int(50 * scale);
        }
    }

    // Draws a wave's line style across one cell, at mid-height of the current row: top 1000 and
    // height 67 give 1033. Call it before the row is ended, or the sample lands one row too low.
    auto lineSample = [&print, &rowTop, rowHeight](int column, const FWAVELINE &line) {
        const TPrintRect r = print.GetCellRect(column);
        const int mid = (2 * rowTop() + rowHeight) / 2;
        print.DrawLine(uint32_t(line.Colour), 5 * line.Width, r.left, mid, r.right, mid);
    };

    // Legend of the shown waves.
    print.SetColumns(10);
    print.DrawRule(0, 9, true);
    print.PrintColumn(0, QStringLiteral("Color"), 0);
    print.PrintColumn(1, QStringLiteral("SP No"), 1);
    print.PrintColumn(2, QStringLiteral("Exp1"), 0);
    print.PrintColumn(5, QStringLiteral("Exp2"), 0);
    print.PrintColumn(0, QString(), 3);
    print.DrawRule(0, 9, true);
    // Same slot order and filter as the item table below, so the rows of both correspond.
    for (int s = 0; s < WAVE_SHOWN_SLOTS; ++s) {
        if (!IsSlotShown(s))
            continue;
        const VMKWAVE &w = slots_->Slot[s];
        lineSample(0, slots_->Setting.Line[s]);
        print.PrintColumn(1, QString::asprintf("%2.2d", w.Nume.Spindle), 1);
        QString exp1, exp2;
        GetExpNames(w.ExpChannel, exp1, exp2);
        print.PrintColumn(2, exp1, 0);
        print.PrintColumn(5, exp2, 0);
        print.PrintColumn(0, QString(), 3);
    }
    print.AdvanceLines(1);

    // The table of the chosen items, one row per shown wave.
    int32_t chosenFlags[WAVE_PRINT_ITEMS] = {};
    // The caller's array must hold at least WAVE_PRINT_ITEM_COUNT flags; entries beyond those stay
    // 0.
    std::copy(flags, flags + WAVE_PRINT_ITEM_COUNT, chosenFlags);
    const std::vector<int> chosen = ChosenPrintItems(chosenFlags);
    const int columns = PrintTableColumns(int(chosen.size()));
    print.SetColumns(columns);
    print.DrawRule(0, columns - 1, true);
    for (size_t k = 0; k < chosen.size(); ++k) {
        const int item = chosen[k];
        // Item numbers start at 1, the lists at 0. A name missing from the caller's list falls
        // back to the built-in one: with three names, item 5 uses PrintItems()[4].
        const QString name = item - 1 < items.size() ? items[item - 1] : QLatin1String(PrintItems()[item - 1].Name);
        print.PrintColumn(int(k), name, PrintItems()[item - 1].Align);
    }
    print.PrintColumn(0, QString(), 3);
    print.DrawRule(0, columns - 1, true);
    for (int s = 0; s < WAVE_SHOWN_SLOTS; ++s) {
        if (!IsSlotShown(s))
            continue;
        for (size_t k = 0; k < chosen.size(); ++k) {
            const int item = chosen[k];
            // Item 1 is the line sample, not text. The other cells stay blank without SystemData,
            // but the row is still printed.
            if (item == 1)
                lineSample(int(k), slots_->Setting.Line[s]);
            else if (SystemData)
                print.PrintColumn(int(k), PrintItemText(*SystemData, item, slots_->Slot[s]), PrintItems()[item - 1].Align);
        }
        print.PrintColumn(0, QString(), 3);
    }
    print.AdvanceLines(1);
    for (const QString &line : comments)
        print.PrintLine(line);
    print.EndDoc();
}
