// The maintenance screens' files as anything on disk may hold them, read from memory: the backup
// file (.dbk), the file manager's memo lists, the I/O monitor's IOlist.dls and the memory
// control's item list. The first byte chooses the kind, the rest is the file. A backup is taken
// only whole and every view cut from it keeps its counts in range; a memo list answers for what
// it holds; the lamps and views stay what their lines allow.
#include "BackupFile.h"
#include "FileManager.h"
#include "FuzzCheck.h"
#include "IoMonitor.h"
#include "MemoryControl.h"

#include <QByteArray>

#include <cstring>
#include <memory>

namespace {

void BackupFile(const QByteArray &bytes)
{
    auto image = std::make_unique<STBACKUPIMAGE>();
    std::memset(static_cast<void *>(image.get()), 0x5A, sizeof(STBACKUPIMAGE));
    const Backup::TFileResult r = Backup::ParseFile(bytes, *image);
    if (r != Backup::FileOk) {
        FUZZ_CHECK(r == Backup::FileRefused || r == Backup::FileVersionRefused);
        const auto *b = reinterpret_cast<const uint8_t *>(image.get());
        for (size_t i = 0; i < sizeof(STBACKUPIMAGE); i += 997)
            FUZZ_CHECK(b[i] == 0x5A);   // a refused file leaves the image alone
        // The views of whatever the unit's image may hold: the input's bytes as an image.
        std::memset(static_cast<void *>(image.get()), 0, sizeof(STBACKUPIMAGE));
        std::memcpy(static_cast<void *>(image.get()), bytes.constData(),
                    std::min(size_t(bytes.size()), sizeof(STBACKUPIMAGE)));
    }
    FUZZ_CHECK(r != Backup::FileOk || bytes.size() == Backup::kFileSize);
    (void)Backup::ToolPart(*image);
    auto program = std::make_unique<STPROGRAM>();
    for (int n : {1, 17, 31})
        (void)Backup::ProgramPart(*image, n, program.get());
    (void)Backup::ProgramTablePart(*image);
    auto judge = std::make_unique<STJUDGETABLE[]>(JUDGE_TABLE_COUNT);
    Backup::JudgeTablesPart(*image, judge.get());
    auto zones = std::make_unique<STZONETABLEPC[]>(Backup::kZoneTables);
    Backup::ZoneTablesPart(*image, zones.get());
    for (int t = 0; t < Backup::kZoneTables; ++t)
        for (int h = 0; h < 2; ++h)
            FUZZ_CHECK(zones[t].Count[h] >= 0 && zones[t].Count[h] <= ZONE_POINT_MAX);
}

void MemoList(const QByteArray &bytes)
{
    FileManager::TMemoList list;
    list.LoadBytes(bytes);
    const int n = list.Count();
    FUZZ_CHECK(n >= 0 && n <= bytes.count('\n') + 1);
    // Paths with a line end cannot come from the file's lines: they meet only the lines set here.
    list.Set(QStringLiteral("/a\nb.dpg"), QStringLiteral("memo"));
    FUZZ_CHECK(list.Get(QStringLiteral("/A\nB.DPG")) == QStringLiteral("memo"));
    list.Rename(QStringLiteral("/a\nb.dpg"), QStringLiteral("/a\nc.dpg"));
    FUZZ_CHECK(list.Get(QStringLiteral("/a\nc.dpg")) == QStringLiteral("memo"));
    FUZZ_CHECK(list.Get(QStringLiteral("/a\nb.dpg")).isEmpty());
    list.Remove(QStringLiteral("/a\nc.dpg"));
    FUZZ_CHECK(list.Count() == n);
}

void IoList(const QByteArray &bytes)
{
    const IoMonitor::TIoList list = IoMonitor::ReadIoListBytes(bytes);
    for (int side = 0; side < IoMonitor::Sides; ++side)
        for (int bit = 0; bit < IoMonitor::Bits; ++bit)
            FUZZ_CHECK(list.lamp[side][bit].visible || list.lamp[side][bit].caption.isEmpty());
}

void ItemList(const QByteArray &bytes)
{
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        using namespace MemoryControl;
        const TView v = ParseView(line);
        TAddress a;
        if (!v.hasAddress || !ParseAddress(v.address, &a))
            continue;
        FUZZ_CHECK(a.number >= 0 && a.number <= 999999);
        const int columns = CountOf(v.columns, kMaxColumns);
        const int rows = CountOf(v.rows, kMaxRows);
        FUZZ_CHECK(columns >= 1 && columns <= kMaxColumns && rows >= 1 && rows <= kMaxRows);
        (void)RangeFits(a.number, columns, rows);
    }
    FUZZ_CHECK(MemoryControl::ViewNames(lines).size() <= lines.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0: BackupFile(bytes); break;
    case 1: MemoList(bytes); break;
    case 2: IoList(bytes); break;
    default: ItemList(bytes); break;
    }
    return 0;
}
