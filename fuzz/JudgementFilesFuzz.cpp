// The judgement files as anything on disk may hold them, read from memory: the judge table
// (.djt), the zone file (.dzd) and the post-judge file (.dpj). The first byte chooses the kind,
// the rest is the file's start (the record's remaining bytes zero). Whatever the numbers, the
// grid, the zone lines, the unit's zone table, the post-judge summary, the editor's dialogs and
// the judgement of a wave stay inside their records, and every count used stays in its range.
#include "FuzzCheck.h"
#include "JudgeTables.h"
#include "PostJudgeEdit.h"
#include "PostJudgeFiles.h"
#include "ZoneData.h"
#include "ZoneFile.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

template <typename T>
std::unique_ptr<T> RecordOf(const uint8_t *data, size_t size)
{
    auto record = std::make_unique<T>();
    std::memset(static_cast<void *>(record.get()), 0, sizeof(T));
    std::memcpy(static_cast<void *>(record.get()), data, std::min(size, sizeof(T)));
    return record;
}

void JudgeTable(const uint8_t *data, size_t size)
{
    const auto table = RecordOf<STJUDGETABLE>(data, size);
    TJudgeGridCells grid = EmptyJudgeGrid();
    JudgeTableToGrid(*table, grid, TJudgeFormats());
    for (int row = 0; row < kJudgeGridRows; ++row)
        for (int column = 0; column < kJudgeGridColumns; ++column)
            (void)JudgeCellDisplayText(row, column, grid[size_t(row)][size_t(column)]);
    const STJUDGETABLE back = JudgeTableFromGrid(grid);
    // The use flags and NG bits go through the grid as the numbers they are.
    TJudgeGridCells again = EmptyJudgeGrid();
    JudgeTableToGrid(back, again, TJudgeFormats());
    for (int row = kJudgeGridHeaderRows; row < kJudgeGridRows; ++row)
        FUZZ_CHECK(again[size_t(row)][JudgeColumn::Use] == grid[size_t(row)][JudgeColumn::Use]);
}

void Zone(const uint8_t *data, size_t size)
{
    // The waveform window's reader takes the exact size only; the start holds the two lines.
    QByteArray file(ZONE_FILE_SIZE, '\0');
    std::memcpy(file.data(), data, std::min(size, size_t(ZONE_FILE_SIZE)));
    STZONEPAIR pair {};
    FUZZ_CHECK(ZonePairFromBytes(file, pair));
    FUZZ_CHECK(pair.Lower.Count >= 0 && pair.Lower.Count <= ZONE_POINT_MAX);
    FUZZ_CHECK(pair.Upper.Count >= 0 && pair.Upper.Count <= ZONE_POINT_MAX);
    FUZZ_CHECK(!ZonePairFromBytes(file.left(ZONE_FILE_SIZE - 1), pair));

    const auto record = RecordOf<STZONEDATA>(data, size);
    STZONETABLEPC table {};
    ZoneData::ToTable(*record, table);
    FUZZ_CHECK(table.Count[0] >= 0 && table.Count[0] <= ZONE_POINT_MAX);
    FUZZ_CHECK(table.Count[1] >= 0 && table.Count[1] <= ZONE_POINT_MAX);
    auto back = std::make_unique<STZONEDATA>();
    std::memset(static_cast<void *>(back.get()), 0, sizeof(STZONEDATA));
    ZoneData::FromTable(table, *back);
    ZoneData::ShowTable(table, *back);
    float low = 0, high = 0;
    (void)ZoneData::LoadRangeAt(record->RefWaves, record->ZoneOp.StrokeStart, &low, &high);
    ZoneData::GenerateZone(*record);
    FUZZ_CHECK(ClampedPointCount(record->LowerLine) == record->LowerLine.Count);
    FUZZ_CHECK(ClampedPointCount(record->UpperLine) == record->UpperLine.Count);
}

void PostJudge(const uint8_t *data, size_t size)
{
    const auto record = RecordOf<STPOSTJUDGEFILE>(data, size);
    (void)PostJudgeSummary(*record);
    const TPjFormats formats;
    TPjBpControls bp = BlockingControls(record->BlockingPoint, formats);
    FUZZ_CHECK(bp.BasicWave >= 0 && bp.BasicWave < REFERENCE_WAVE_MAX);
    StoreBlockingPoint(bp, record->BlockingPoint);
    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        (void)FrameTexts(record->Frame[k], formats);
        (void)FrameShape(*record, k);
    }
    (void)ZoneTexts(record->Zone, formats);
    (void)DotsIndex(record->Zone.Dots);
    (void)UseControls(record->Use);
    (void)DisplayControls(record->Display);
    (void)StrokeRangeLines(*record, true);
    (void)ReferenceRange(record->Reference);
    (void)MarkerShapes(record->BlockingPoint, BasicWave(*record, record->BlockingPoint.BasicWave));
    int16_t mask = 0;
    float bottom = 0, rate = 0;
    (void)JudgeWave(*record, record->Reference.Wave[0].Wave, &mask, &bottom, &rate);
    UpdateZone(*record, true);
    FUZZ_CHECK(ClampedPointCount(record->Zone.Lower) == record->Zone.Lower.Count);
    FUZZ_CHECK(ClampedPointCount(record->Zone.Upper) == record->Zone.Upper.Count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0] % 3) {
    case 0: JudgeTable(data + 1, size - 1); break;
    case 1: Zone(data + 1, size - 1); break;
    default: PostJudge(data + 1, size - 1); break;
    }
    return 0;
}
