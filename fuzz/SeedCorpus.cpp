// Writes the seed corpus of every fuzz target into <folder>/<target>/: frames, files and words
// as the tests and the emulator make them. Run by hand when a format changes:
//   build-asan/fuzz/fuzz_seeds fuzz/corpus
#include "BackupFile.h"
#include "DBModule.h"
#include "DemoResults.h"
#include "DateText.h"
#include "EmulatedUnit.h"
#include "FakeClock.h"
#include "JudgeTables.h"
#include "LoadCorrectionFit.h"
#include "PostJudgeDemo.h"
#include "PostJudgeFiles.h"
#include "ToolFile.h"
#include "ToolProofread.h"
#include "ToolTable.h"
#include "UnitFrame.h"
#include "ZoneData.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace unitemu;

namespace {

// Set once by main before the first seed is written; Seed and WrittenBytes build their paths from
// it, so neither may run earlier.
QString gRoot;

// Creates the target's folder on demand and replaces a seed of the same name. A failed write is
// reported on stderr and the run goes on with the next seed. A plain literal turns into a
// QByteArray only up to its first NUL, so callers with zero bytes in a seed pass the length
// themselves.
void Seed(const char *target, const char *name, const QByteArray &bytes)
{
    const QString folder = gRoot + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(folder);
    QFile f(folder + QLatin1Char('/') + QLatin1String(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s/%s\n", target, name);
}

QByteArray Bytes(const std::vector<uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

// Splits each word low byte first whatever the host's byte order: 0x4000 becomes 00 40.
QByteArray WordBytes(const std::vector<uint16_t> &words)
{
    QByteArray b;
    for (uint16_t w : words) {
        b.append(char(w & 0xFF));
        b.append(char(w >> 8));
    }
    return b;
}

// Each seed starts with four bytes that repeat what the answer belongs to: the unit, the number
// given to the encoder, and a count with its high byte first. For "area-block" they are 1, 7 and
// 0x000E = 14, matching the arguments of EncodeReadAnswer; keep both sides in step when changing
// one.
void LinkAnswers()
{
    const uint16_t block[14] = {3, 4, 0, 5, 6, 0, 0, 0, 0, 0x4000, 0, 0, 0, 0};
    // The explicit 4 is needed because the header holds a zero byte, which would end the literal
    // early.
    Seed("fuzz_link_answer", "area-block", QByteArray("\x01\x07\x00\x0e", 4)
         + Bytes(EncodeReadAnswer(1, 55, 7, block, 14)));
    // 502 is 0x01F6, the last two header bytes below. The words run from 0 to 501 * 31 = 15531, so
    // none wraps and each is different, which makes a swapped or shifted word visible.
    std::vector<uint16_t> many(502);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = uint16_t(i * 31);
    Seed("fuzz_link_answer", "502-words", QByteArray("\x20\xff\x01\xf6", 4)
         + Bytes(EncodeReadAnswer(32, 55, 255, many.data(), 502)));
    Seed("fuzz_link_answer", "write-ack", QByteArray("\x01\x09\x00\x01", 4) + Bytes(EncodeWriteAnswer(true, 9)));
    Seed("fuzz_link_answer", "write-nak", QByteArray("\x01\x09\x00\x01", 4) + Bytes(EncodeWriteAnswer(false, 9)));
    // Four header bytes and seven characters of text make the 11; no encoded frame follows here.
    Seed("fuzz_link_answer", "address", QByteArray("\x01\x01\x00\x01R047210", 11));
}

// One byte goes before each request frame: 0 for the reads and the acknowledge, 1 for the clock, 2
// for the command. The last argument of EncodeWriteRequest has to equal the length of the array
// passed, since only a pointer goes along with it.
void EmulatorRequests()
{
    Seed("fuzz_emulator_request", "read-pointers", QByteArray(1, '\0') + Bytes(EncodeReadRequest(1, 55, 1, 'R', 47210, 3)));
    Seed("fuzz_emulator_request", "read-area-block", QByteArray(1, '\0') + Bytes(EncodeReadRequest(1, 55, 2, 'D', 130, 14)));
    Seed("fuzz_emulator_request", "read-wave", QByteArray(1, '\0') + Bytes(EncodeReadRequest(1, 55, 3, 'R', 266000, 502)));
    const uint16_t ack[3] = {0, 0, 1};
    Seed("fuzz_emulator_request", "write-ack", QByteArray(1, '\0') + Bytes(EncodeWriteRequest(1, 55, 4, 'D', 130, ack, 3)));
    const uint16_t clock[4] = {1, 0x2405, 0x0112, 0x3000};
    Seed("fuzz_emulator_request", "write-clock-60", QByteArray(1, '\1') + Bytes(EncodeWriteRequest(1, 55, 5, 'C', 9, clock, 4)));
    const uint16_t command[2] = {1, 0};
    Seed("fuzz_emulator_request", "write-command-all", QByteArray(1, '\2') + Bytes(EncodeWriteRequest(255, 55, 6, 'C', 324, command, 2)));
}

void IniFiles()
{
    Seed("fuzz_ini", "main-settings",
         "; settings of the line\r\n[System]\r\nUserLevel=1\r\nShortDateFormat=yyyy/mm/dd\r\n"
         "[TWinComms]\r\nRetryCount=3\r\nTimeout=50\r\n[PortArray]\r\n1=5004\r\n2=5005\r\n"
         "[Communication]\r\nLAN_IPAddress=127.0.55.*\r\n01=0,\"Press 1\"\r\n[WorkPositionName]\r\n"
         "No01=\"  left \"\r\n");
    // Bare LF line ends, blanks around "=" and a negative number, in contrast to the CRLF text
    // above.
    Seed("fuzz_ini", "forms", "[Main]\nFormTop=10\nFormLeft=-20\nFormWidth=1024\n\n[CWave]\nFormTop = 5 \n; x\n");
    // A Latin-1 comment and a CP932 value, as older tools wrote them.
    Seed("fuzz_ini", "eight-bit", QByteArray("; r\xe9glage\n[WorkPositionName]\nNo01=\x83\x76\x83\x8c\x83\x58\n[Main]\nA=1"));
    // Packs the irregular cases into one text: a byte order mark, a section that appears twice,
    // single quotes, an empty quoted value, a lone CR, a header without its closing bracket, a
    // word without "=" and a "=" without a key.
    Seed("fuzz_ini", "odd-lines", QByteArray("\xef\xbb\xbf[a]\r\nk='q'\n[a]\nk2=\"\"\r[b\nx\n=y\n"));
}

void CommaTexts()
{
    // Has an empty field in the middle and a comma at the very end.
    Seed("fuzz_comma_text", "plain", "a,b,,c,");
    // Covers a comma-free quoted field, doubled quotes inside quotes, blanks and a tab around a
    // separator, and an empty quoted field.
    Seed("fuzz_comma_text", "quoted", "\"Press 1\", \"he said \"\"hi\"\"\" ,\t x y,\"\"");
    Seed("fuzz_comma_text", "unit-line", "0,\"127.0.55.1\",5004");
}

void DateTexts()
{
    Seed("fuzz_date_text", "zeros", QByteArray(32, '\0'));
    // The literal is split after \x00 because a hex escape takes in all hex digits that follow, so
    // "2024" would otherwise become part of it.
    Seed("fuzz_date_text", "pattern", QByteArray("\x02\x01\x00\x00\x00\x00\x00\x40\xe6\x40yyyy/mm/dd hh:nn:ss 'x' ddddd zzz\x00" "2024/05/01 08:00:00", 60));
}

// The target takes the first byte modulo 4 as the kind of blob: 0 numerical, 1 wave, 2 compressed
// wave, 3 compressed zone. The prefixes here must follow its switch.
void ResultBlobs()
{
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR zone;
    MakeDemoResult(3, DateText::Encode(QDate(2024, 5, 1), QTime(8, 0)), 1000, wave.get(), &zone);
    TDBModule db;
    std::vector<uint8_t> numeric(NUMERICAL_BLOB_SIZE);
    db.ConvertNumericalBlob(wave->Nume, numeric.data(), true, NUMERICAL_BLOB_SIZE);
    Seed("fuzz_result_blob", "numerical", QByteArray(1, '\0') + Bytes(numeric));
    // Cut to the shortest length the target insists on being readable: it accepts a refusal only
    // below NUMERICAL_BLOB_MINIMUM.
    Seed("fuzz_result_blob", "numerical-old", QByteArray(1, '\0') + Bytes(numeric).left(NUMERICAL_BLOB_MINIMUM));
    std::vector<uint8_t> blob(WAVE_BLOB_SIZE);
    db.ConvertWaveBlob(*wave, blob.data(), true);
    Seed("fuzz_result_blob", "wave", QByteArray(1, '\1') + Bytes(blob));
    TCompress zip;
    std::vector<uint8_t> packed(DB_WORK_BUFFER_SIZE);
    int n = zip.Compress(blob.data(), WAVE_BLOB_SIZE, DB_WORK_BUFFER_SIZE, packed.data());
    // The buffer is larger than the result, so left(n) keeps just the compressed bytes. This also
    // lets the zone reuse the buffer below without leftovers of the wave getting into its seed.
    Seed("fuzz_result_blob", "wave-packed", QByteArray(1, '\2') + Bytes(packed).left(n));
    n = zip.Compress(&zone, int(sizeof zone), DB_WORK_BUFFER_SIZE, packed.data());
    Seed("fuzz_result_blob", "zone-packed", QByteArray(1, '\3') + Bytes(packed).left(n));
}

void PollWords()
{
    FakeClock clock;
    UnitSite site;
    site.ports = {5004};
    for (const Profile profile : {Profile::V102, Profile::V101}) {
        // A new unit for each profile, so the second pair of seeds carries nothing over from the
        // first press.
        EmulatedUnit unit(4, profile, site, clock, 11u, {{1, 3, "Exp"}, {2, 0, "Q16"}});
        PressSpec spec;
        spec.samples = 120;
        spec.zoneTable = 2;
        spec.exp1 = 1;
        spec.exp2 = 2;
        // Has to come before both reads, which take the unit's memory as the press left it.
        unit.Press(spec);
        const bool eighty = profile == Profile::V102;
        const std::vector<uint16_t> words = unit.ReadWords(addr::kWaveRing.device, addr::kWaveRing.number,
                                                           uint32_t(unit.WaveWords()));
        Seed("fuzz_poll_decode", eighty ? "result-80" : "result-60",
             QByteArray(1, eighty ? '\0' : '\1') + WordBytes(words));
        // The same 14 words from D 130 that the "read-area-block" request asks for.
        const std::vector<uint16_t> block = unit.ReadWords('D', 130, 14);
        Seed("fuzz_poll_decode", eighty ? "status-80" : "status-60",
             QByteArray(1, eighty ? '\0' : '\4') + WordBytes(block));
    }
}

void RecordFiles()
{
    // 32 records of 288 bytes give 9216. Fields are placed by byte offset, the last one ending at
    // 284, inside the record.
    QByteArray table(9216, '\0');
    for (int unit = 0; unit < 32; ++unit) {
        char *r = table.data() + 288 * unit;
        // The values vary by record: record 4 gets wave 1 and sum 2, record 5 gets wave 2 and sum
        // 3.
        const int32_t yes = 1, wave = unit % 3, sum = 1 + unit % 3;
        std::memcpy(r, &yes, 4);
        std::memcpy(r + 140, &wave, 4);
        std::memcpy(r + 280, &sum, 4);
    }
    Seed("fuzz_record_files", "receive-settings", table);
    // Too short for a settings table, so in the target it also takes the path where the file is
    // set aside and written again before the channel list is read.
    Seed("fuzz_record_files", "wave-select", "; code, scale, name\n1, 3, \"Exp load\"\n2,0,Q16 channel\n");
}

// A file of the source tree (data/ holds the files installed beside the program).
QByteArray SourceFile(const char *relative)
{
    // The path is compiled in, so the current folder doesn't matter. An unreadable file gives
    // empty bytes, and its seed then holds the leading kind byte alone.
    QFile f(QStringLiteral(VAROMEK_SOURCE_DIR "/") + QLatin1String(relative));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", relative);
        return QByteArray();
    }
    return f.readAll();
}

// Copies the record's memory as it lies, padding included, so T must be a plain record without
// pointers.
template <typename T>
QByteArray ImageBytes(const T &record)
{
    return QByteArray(reinterpret_cast<const char *>(&record), qsizetype(sizeof(T)));
}

// The bytes a writer of the program leaves in a file (the writers take paths only).
template <typename Write>
QByteArray WrittenBytes(Write write)
{
    // Lies directly in the root, outside the target folders, so it never counts as a seed. The
    // root must exist by now; earlier Seed calls create it.
    const QString path = gRoot + QStringLiteral("/.seed-scratch");
    // Without this, a writer that fails could leave an older scratch file to be read as its
    // output.
    QFile::remove(path);
    write(path);
    QFile f(path);
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    QFile::remove(path);
    return bytes;
}

void ToolFiles()
{
    const QByteArray table = SourceFile("data/ToolTable/TOOL-A.tlst");
    const QByteArray motor = SourceFile("data/ToolTable/M3000.mot");
    Seed("fuzz_tool_files", "tool-table", QByteArray(1, '\1') + table);
    Seed("fuzz_tool_files", "motor-type", QByteArray(1, '\2') + motor);
    Seed("fuzz_tool_files", "coefficients", QByteArray(1, '\5') + SourceFile("tests/tools/data/example-coef.csv"));
    // The tool file the editor saves for that table.
    STTOOLDATA tool;
    QString motorFile;
    ReadToolTableLines(ToolTextLines(table), tool, &motorFile);
    const QByteArray dtl = WrittenBytes([&](const QString &path) { WriteToolFile(path, tool); });
    Seed("fuzz_tool_files", "tool-file", QByteArray(1, '\0') + dtl);
    // Proofread records as the windows make them from their fields.
    TToolMcuFields mcu;
    mcu.Tid = QStringLiteral("T01");
    mcu.Tty = QStringLiteral("TOOL-A");
    mcu.Fsc = QStringLiteral("30.00");
    mcu.Adf = QStringLiteral("4.500");
    mcu.Cal = QStringLiteral("2.000");
    mcu.Tco = QStringLiteral("98.50");
    mcu.Lca = QStringLiteral("0.0012");
    mcu.Lcb = QStringLiteral("1.01");
    mcu.Lcc = QStringLiteral("-0.3");
    mcu.Gain = QStringLiteral("100.0");
    mcu.Offset = QStringLiteral("0.25");
    mcu.Zea = QStringLiteral("5");
    mcu.Caa = QStringLiteral("3");
    mcu.Dat = QDate(2024, 5, 1);
    STTOOLMCUDATA dtm {};
    QString bad;
    McuFieldsToRecord(mcu, dtm, false, &bad);
    Seed("fuzz_tool_files", "tool-mcu", QByteArray(1, '\3') + ImageBytes(dtm));
    TToolProofFields proof;
    proof.Fsc = QStringLiteral("30.00");
    proof.Fso = QStringLiteral("4.500");
    proof.Cvo = QStringLiteral("2.000");
    proof.Zer = QStringLiteral("5");
    proof.Cal = QStringLiteral("3");
    proof.Ove = QStringLiteral("100.0");
    proof.overrideOn = true;
    STTOOLPROOFREAD dti {};
    ProofFieldsToRecord(proof, dti, &bad);
    Seed("fuzz_tool_files", "tool-proof", QByteArray(1, '\4') + ImageBytes(dti));
}

void JudgementFiles()
{
    STJUDGETABLE table {};
    // Item 0 stays zero. Item 4, for example, gets Use 0, bits 4 and 0, and limits 6.0 and 17.0;
    // Lower stays below Upper for every k from 1 up.
    for (int k = 1; k < JUDGE_ITEM_COUNT; ++k) {
        table.Item[k].Use = uint8_t(k % 2);
        table.Item[k].LowerNgBit = uint8_t(k % 7);
        table.Item[k].UpperNgBit = uint8_t((k + 3) % 7);
        table.Item[k].Lower = float(k) * 1.5f;
        table.Item[k].Upper = float(k) * 4.25f;
    }
    Seed("fuzz_judgement_files", "judge-table", QByteArray(1, '\0') + ImageBytes(table));

    auto post = std::make_unique<STPOSTJUDGEFILE>();
    std::memset(static_cast<void *>(post.get()), 0, sizeof(STPOSTJUDGEFILE));
    MakeDemoPostJudgeFile(*post);
    Seed("fuzz_judgement_files", "post-judge", QByteArray(1, '\2') + ImageBytes(*post));

    // A zone file of the editor: three reference waves and the lines generated through them.
    auto zone = std::make_unique<STZONEDATA>();
    // Defaults come first, as the waves, count and range set below must replace them, and all of
    // those must stand before GenerateZone draws its lines from them.
    ZoneData::SetDefaults(*zone);
    for (int k = 0; k < 3; ++k)
        MakeDemoPressing(zone->RefWaves.Wave[k].Wave, 20.0 + 2.0 * k);
    zone->RefWaves.Count = 3;
    zone->ZoneOp.DotCount = 12;
    zone->ZoneOp.StrokeStart = 1.0f;
    zone->ZoneOp.StrokeEnd = 9.0f;
    ZoneData::GenerateZone(*zone);
    Seed("fuzz_judgement_files", "zone", QByteArray(1, '\1') + ImageBytes(*zone));
}

void MaintenanceFiles()
{
    // A backup file of an image with words all over it (counts, tables and programs among them).
    auto image = std::make_unique<STBACKUPIMAGE>();
    std::memset(static_cast<void *>(image.get()), 0, sizeof(STBACKUPIMAGE));
    auto *words = reinterpret_cast<uint16_t *>(image.get());
    // Every seventh word is filled and the six between stay zero. The remainder keeps values at
    // 4098 or less: word 4095 would hold 4095, word 4102 would hold 3.
    for (size_t i = 0; i < sizeof(STBACKUPIMAGE) / 2; i += 7)
        words[i] = uint16_t(i % 4099);
    Seed("fuzz_maintenance_files", "backup", QByteArray(1, '\0') + Backup::FileBytes(*image));
    // Quoted fields with commas in both a path and a memo, doubled quotes, and one CRLF and one LF
    // line end.
    Seed("fuzz_maintenance_files", "memo-list",
         QByteArray(1, '\1') + "\"/data/Program/P001.dpg\",\"first press, 12 kN\"\r\n\"/data/a,b.dpg\",\"\"\"q\"\"\"\n");
    Seed("fuzz_maintenance_files", "iolist", QByteArray(1, '\2') + SourceFile("data/IOlist.dls"));
    Seed("fuzz_maintenance_files", "iolist-m3ja", QByteArray(1, '\2') + SourceFile("data/M3jaIOlist.dls"));
    Seed("fuzz_maintenance_files", "items", QByteArray(1, '\3') + SourceFile("data/MemoryControlItems.dls"));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    gRoot = QString::fromLocal8Bit(argv[1]);
    LinkAnswers();
    EmulatorRequests();
    IniFiles();
    CommaTexts();
    DateTexts();
    ResultBlobs();
    PollWords();
    RecordFiles();
    ToolFiles();
    JudgementFiles();
    MaintenanceFiles();
    return 0;
}
