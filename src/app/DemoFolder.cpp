/*
 * Builds a program folder that is ready for a demonstration: it copies the tables, writes the
 * main, folder, receive and display settings, and on request adds post-judgement, the multi-wave
 * monitor and a work layout with its picture. WriteDemoFolder() leads, and the other functions
 * write one part each. They find their files through ProgramFolder, which is pointed at the demo
 * folder for the duration and set back at the end, so they belong between those two steps. A step
 * that fails doesn't stop the later ones; the results are gathered into one.
 */
#include "DemoFolder.h"

#include "AtomicFile.h"
#include "FolderSetting.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "MultiWave.h"
#include "PostJudge.h"
#include "PostJudgeDemo.h"
#include "PostJudgeFiles.h"
#include "ProgramFolder.h"
#include "ReceiveSetting.h"
#include "SettingsRecords.h"
#include "WaveSetting.h"
#include "WorkLayout.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace {
// Walks the source folder with its subfolders and copies the files the demo needs under the same
// relative paths. An empty source, or one that is the target itself, counts as success with
// nothing copied. One failed file makes the result false but doesn't end the walk.
bool CopyTables(const QString &from, const QString &to)
{
    if (from.isEmpty() || QDir(from) == QDir(to))
        return true;
    bool ok = true;
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(from).relativeFilePath(path);
        // Text tables, the help page, the menu icons with their list, the program language's
        // vocabulary, the Anybus monitor's item lists, the demo tool table, the demo program and
        // the sample macros.
        static const QStringList kFiles = {QStringLiteral("IconList.din"), QStringLiteral("code.din"),
                                           QStringLiteral("opcd.din"), QStringLiteral("oplnd1.din"),
                                           QStringLiteral("oplnd2.din"), QStringLiteral("input.din"),
                                           QStringLiteral("ProgramErrorMessage.din"),
                                           QStringLiteral("AnybusMonitorList_Inp.din"),
                                           QStringLiteral("AnybusMonitorList_Out.din")};
        // The closing slash matters, since these are compared as prefixes: without it a file such
        // as "Helper.txt" would pass for a part of "Help".
        static const QStringList kFolders = {QStringLiteral("Help/"), QStringLiteral("Icons/"),
                                             QStringLiteral("ToolTable/"), QStringLiteral("Program/"),
                                             QStringLiteral("Macro/"),
                                             // The demo program table and the wizard's templates.
                                             QStringLiteral("ProgramTable/"), QStringLiteral("Template/"),
                                             // The simulation's demo workpiece curve and the
                                             // judge table its demo program names.
                                             QStringLiteral("Simulation/"), QStringLiteral("JudgeTable/")};
        // The listed names are compared with the whole relative path, so "code.din" counts only at
        // the top of the source, while a ".dls" file is taken from any depth.
        bool wanted = rel.endsWith(QStringLiteral(".dls")) || kFiles.contains(rel);
        for (const QString &folder : kFolders)
            wanted = wanted || rel.startsWith(folder);
        if (!wanted)
            continue;
        const QString target = to + QLatin1Char('/') + rel;
        // The atomic write needs the target's folder to be there, and files from subfolders may be
        // the first of theirs.
        QDir().mkpath(QFileInfo(target).path());
        // Pictures are the largest files installed beside the program.
        QByteArray bytes;
        // The earlier result comes last so that this file is still tried after a failure. A file
        // that can't be read isn't written, which keeps an empty copy from replacing a good one.
        ok = ReadFileBytes(path, &bytes, kPictureFileLimit) && WriteFileAtomically(target, bytes, false) && ok;
    }
    return ok;
}
}

// Turns a network prefix of three numbers, a.b.c, into the address a.b.0.1. The third number is
// checked like the others but doesn't enter the result. Any other count of parts, or a part that
// isn't a number from 0 to 255, gives an empty string.
QString DemoLocalAddress(const QString &net)
{
    const QStringList parts = net.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return QString();
    for (const QString &p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok || v < 0 || v > 255)
            return QString();
    }
    return parts[0] + QLatin1Char('.') + parts[1] + QStringLiteral(".0.1");
}

QString DemoPostJudgeFile()
{
    return TPostJudgeFiles::Folder() + QStringLiteral("/Demo.dpj");
}

namespace {
// The demo file under number n, and post-judgement on.
bool WriteDemoPostJudge(int number, TMemIniFile &ini)
{
    // The folder has to be there before the demo file can be written into it.
    if (!TPostJudgeFiles::CreateFolder())
        return false;
    auto record = std::make_unique<STPOSTJUDGEFILE>();
    MakeDemoPostJudgeFile(*record);
    if (!TPostJudgeFiles::WriteFile(DemoPostJudgeFile(), *record))
        return false;
    const TPostJudge engine;
    auto list = std::make_unique<STPOSTJUDGEREGIST>();
    engine.LoadSaveRegistration(*list, 0);      // a missing list starts empty
    // The list was loaded first so that files registered under other numbers are kept; only this
    // number's path changes before it is saved again.
    if (!TPostJudge::SetRegisteredPath(*list, number, DemoPostJudgeFile()) || !engine.LoadSaveRegistration(*list, 1))
        return false;
    // Reached only when the file and its registration are both written. The value stays in memory
    // here: the caller's UpdateFile() puts it on disk.
    ini.WriteBool(QStringLiteral("MainMenu"), QStringLiteral("PostjudgeUse"), true);
    return true;
}
}

namespace {
// The waveform monitor shows the demo's pressings at once: waves 1..30 drawn with their judge
// range and post-judge figures on "Load/Stroke", for the first demo unit.
bool WriteDemoWaveSetting(const TDemoFolderOptions &o)
{
    STWAVESETTING s;
    TWaveSettingFile::SetDefaults(s);
    for (int i = 0; i < WAVE_SHOWN_SLOTS; ++i)
        s.Line[i].Shown = 1;
    s.JudgeRange = 1;
    s.PostJudgeDisplay = 1;
    TMemIniFile forms(FormsIni::Path());
    for (const char *section : {"Wave_Monitor", "Wave_Viewer"})
        forms.WriteInteger(QLatin1String(section), QStringLiteral("CH1_Gra"), 1);
    int first = 0;
    // Finds the lowest unit from 1 to 32, whatever the order of the list: 5, 2, 40 gives 2. With
    // no usable unit first stays 0, and that is what gets written.
    for (int unit : o.units)
        if (unit >= 1 && unit <= 32 && (first == 0 || unit < first))
            first = unit;
    forms.WriteInteger(QStringLiteral("Wave_Monitor"), QStringLiteral("SpindleIndex"), first);
    return TWaveSettingFile::Write(TWaveSettingFile::Path(0), s) && forms.UpdateFile();
}
}

// The multi-wave monitor's settings: slot i of layout 1 bound to the i-th unit (all programs),
// slot i of layout 0 to work position i; "Load/Stroke" with the post-judge overlays.
// A plain 24-bit BMP of a workpiece: a grey plate with a bore for each of the 8 presses, so that
// the demo needs no picture file of its own.
bool WriteDemoWorkPicture(const QString &path, int width, int height)
{
    // BMP rows are padded to a multiple of 4 bytes: at a width of 673 a row has 2019 bytes and
    // takes 2020.
    const int stride = (width * 3 + 3) & ~3;
    // 54 bytes are the 14-byte file header and the 40-byte information header. Filling with zeros
    // settles the fields not set below, among them the compression, where 0 means plain pixels.
    QByteArray bmp(54 + stride * height, '\0');
    // Stores the value lowest byte first, as the format wants, whatever the byte order of the
    // machine.
    const auto put32 = [&bmp](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, uint32_t(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    // This field and the next, planes and bits per pixel, are 16 bits wide; their upper bytes stay
    // zero.
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, uint32_t(stride * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t r = 40, g = 48, b = 60;                       // background
            if (x >= 40 && x < width - 40 && y >= 60 && y < height - 60) {
                r = g = b = 170;                                   // the plate
                for (int k = 0; k < 8; ++k) {
                    // The same centres are worked out in WriteDemoWorkLayout(), which puts the
                    // labels on the bores. Change both together: k = 0 gives (100, 220), k = 1
                    // gives (168, 140).
                    const int cx = 100 + k * 68, cy = k % 2 ? 140 : 220;
                    // Compares squared distances, which tests for a radius of 26 without a square
                    // root.
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < 26 * 26)
                        r = g = b = 90;                            // a bore
                }
            }
            // The file's first row is the picture's lowest, so y = 0 goes into the last row.
            // Within a pixel the order is blue, green, red.
            char *p = bmp.data() + 54 + (height - 1 - y) * stride + x * 3;     // bottom-up rows
            p[0] = char(b);
            p[1] = char(g);
            p[2] = char(r);
        }
    }
    return WriteFileAtomically(path, bmp);
}

// Writes the picture and two layouts on it, one by spindle and one by work position, and records
// the spindle layout as the one opened last. Units outside 1 to 8 are left out because the picture
// has eight bores.
bool WriteDemoWorkLayout(const TDemoFolderOptions &o)
{
    bool ok = MakeWorkLayoutFolder();
    const QString picture = ProgramFolder::File(QStringLiteral("Workpiece.bmp"));
    ok = WriteDemoWorkPicture(picture, 673, 361) && ok;
    STWORKSETTING spindles {}, positions {};
    ok = SetWorkBitmapPath(spindles, picture) && SetWorkBitmapPath(positions, picture) && ok;
    positions.DisplayType = 1;
    int i = 0;
    for (int unit : o.units) {
        if (unit < 1 || unit > 8)
            continue;
        const int k = unit - 1, cx = 100 + k * 68, cy = k % 2 ? 140 : 220;
        // Entries are filled without gaps, while the place follows the unit: unit 2 as the only
        // one takes entry 0 but sits at its own bore, with the spindle at (148, 120) and the
        // position at (126, 130).
        STWORKENTRY &s = spindles.Entry[i];
        s.SNo = unit;
        s.X = cx - 20;
        s.Y = cy - 20;
        s.Used = 1;
        STWORKENTRY &w = positions.Entry[i];
        w.SNo = unit;
        std::snprintf(w.PosName, sizeof w.PosName, "POS%d", unit);
        w.X = cx - 42;
        w.Y = cy - 10;
        w.Used = 1;
        ++i;
    }
    const QString spindleFile = WorkLayoutFolder() + QStringLiteral("/Spindles.dws");
    ok = SaveWorkSetting(spindleFile, spindles) && ok;
    ok = SaveWorkSetting(WorkLayoutFolder() + QStringLiteral("/WorkPositions.dws"), positions) && ok;
    TIniFile forms(FormsIni::Path());
    ok = forms.WriteString(QStringLiteral("CWork"), QStringLiteral("LastOpenFileName"), spindleFile) && ok;
    return ok;
}

// Binds the usable units to successive slots and turns the overlays on. A unit outside 1 to 32
// uses up no slot: 3, 40, 5 puts unit 3 in slot 0 and unit 5 in slot 1. Units beyond MULTI_SLOTS
// are dropped.
bool WriteDemoMultiWave(const TDemoFolderOptions &o)
{
    STWAVEMULTISETTING s;
    DefaultMultiSettings(s);
    int slot = 0;
    for (int unit : o.units) {
        if (unit < 1 || unit > 32 || slot >= MULTI_SLOTS)
            continue;
        s.Binding[1][slot] = {unit, 0, -1, 0};
        s.Binding[0][slot] = {0, 0, slot, 0};
        ++slot;
    }
    s.PJ_JudgeFrameDisp = s.PJ_ZoneLineDisp = s.PJ_BlockingPointDisp = 1;
    s.DisplayRefreshing = 1;
    TMemIniFile forms(FormsIni::Path());
    forms.WriteInteger(QStringLiteral("CWaveO"), QStringLiteral("PageControlIndex"), 1);
    forms.WriteInteger(QStringLiteral("CWaveO"), QStringLiteral("GraphSelect"), WAVE_KIND_LOAD_STROKE);
    return LoadSaveMultiSettings(MultiSettingsPath(), s, true) && forms.UpdateFile();
}

// Returns false at once only when the folder can't be made, before anything is switched. After
// that the optional parts follow the options, and a false result may leave a partly written
// folder.
bool WriteDemoFolder(const QString &folder, const TDemoFolderOptions &o)
{
    if (!QDir().mkpath(folder))
        return false;
    // Both are read before the switch below: they are needed for setting things back, and the old
    // path is also the source of the tables when the options name none.
    const QString oldPath = ProgramFolder::Path();
    const QString oldBase = ProgramFolder::ProgramBaseName();
    const QString from = o.tablesFrom.isEmpty() ? oldPath : o.tablesFrom;
    ProgramFolder::SetPath(QDir(folder).absolutePath());
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    bool ok = CopyTables(from, ProgramFolder::Path());

    // Values gather in memory until UpdateFile() below. WriteDemoPostJudge() adds to this same
    // object, so it has to run before that call.
    TMemIniFile ini(MainSettingsFile());
    const QString communication = QStringLiteral("Communication");
    ini.WriteString(communication, QStringLiteral("LAN_IPAddress"), o.net + QStringLiteral(".*"));
    ini.WriteString(communication, QStringLiteral("LocalAddress"),
                    o.localAddress.isEmpty() ? DemoLocalAddress(o.net) : o.localAddress);
    ini.WriteInteger(communication, QStringLiteral("GroupIndex"), 0);
    for (int n = 1; n <= 32; ++n) {
        // Spreads the 32 units over the lines in turn: with 3 lines, units 1 to 4 get 0, 1, 2, 0.
        // The test keeps a count of 0 from becoming a division by zero.
        const int line = o.lines > 0 ? (n - 1) % o.lines : 0;
        ini.WriteString(communication, QString::asprintf("%2.2d", n), QStringLiteral("%1,\"\",\"\"").arg(line));
    }
    ini.WriteInteger(QStringLiteral("ReceiveThread"), QStringLiteral("SpindleWaitingInterval"),
                     o.spindleWaitingInterval);
    // Written both ways: a demo folder is kept between runs, and a run without the option must
    // not inherit what an earlier run switched on.
    const QString csv = QStringLiteral("CSV save");
    for (const char *key : {"Numerical", "Wave", "JudgeTable", "SampleCSV_Use"})
        ini.WriteInteger(csv, QLatin1String(key), o.csv ? 1 : 0);
    if (o.csv)
        ini.WriteString(csv, QStringLiteral("SampleCSV_FileName"), ProgramFolder::File(QStringLiteral("Data/sample.csv")));
    if (o.postJudge != 0)
        ok = WriteDemoPostJudge(o.postJudge, ini) && ok;
    // These displays show work positions, so each usable unit gets a name: unit 3 is stored as
    // "No03" with the value "POS3", the same text the work layout writes.
    if (o.numericalAtStart || o.multiWave || o.workLayout)
        for (int unit : o.units)
            if (unit >= 1 && unit <= 32)
                ini.WriteString(QStringLiteral("WorkPositionName"), QString::asprintf("No%2.2d", unit),
                                QStringLiteral("POS%1").arg(unit));
    ini.WriteInteger(QStringLiteral("System"), QStringLiteral("UserLevel"), o.allOperations ? 1 : 0);
    ok = ini.UpdateFile() && ok;

    FFOLDER f;
    f.DataSave = ProgramFolder::File(QStringLiteral("Data")) + QLatin1Char('/');
    ok = ReadWriteFolderFile(f, 1) && ok;
    ok = QDir().mkpath(f.DataSave) && ok;     // made here, so the first start asks nothing

    TReceiveSettingTable receive;
    for (int unit : o.units) {
        if (unit < 1 || unit > 32)
            continue;
        // Records count from 0 and units from 1. Units not listed keep the table's initial record.
        STRECEIVESETTING &r = receive.Records[unit - 1];
        r.NumeReceive = 1;
        r.WaveReceive = 1;          // load and stroke
        r.Zone = 1;
        // The sum has to follow the two switches above, here 1 + 1 = 2; the zone isn't counted in
        // it.
        r.ReceiveSum = r.NumeReceive + r.WaveReceive;
        r.Version = RESULT_LAYOUT_80;
    }
    ok = receive.Save(TReceiveSettingTable::FileName()) && ok;

    // This and the two optional steps below change the same forms file through objects of their
    // own. Each finishes its writing before the next begins, so no step puts back an older state
    // of the file.
    ok = WriteDemoWaveSetting(o) && ok;
    if (o.multiWave)
        ok = WriteDemoMultiWave(o) && ok;
    if (o.workLayout)
        ok = WriteDemoWorkLayout(o) && ok;

    TStartDisplaySettings start;
    start.Collect = o.collectAtStart;
    start.Numerical = o.numericalAtStart;
    start.MultiWave = o.multiWave;
    start.WorkMonitor = o.workLayout;
    start.CaptionString = o.caption;
    start.Write();
    if (o.debugMenu)
        ok = TIniFile(FormsIni::Path()).WriteBool(QStringLiteral("Main"), QStringLiteral("MainMenu_Debug"), true) && ok;

    // Nothing returns between the switch and this point. An early return added there would leave
    // the running program working in the demo folder.
    ProgramFolder::SetPath(oldPath);
    ProgramFolder::SetProgramBaseName(oldBase);
    return ok;
}
