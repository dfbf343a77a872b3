// Construction and destruction of TSystemData, the main settings file and the communication table.
#include "SystemData.h"

#include "CommaText.h"
#include "IniFile.h"
#include "Routes.h"
#include "UnitWordAddress.h"

#include <QLocale>

#include <cstring>

TSystemData *SystemData = nullptr;

namespace {

const QString kSystem = QStringLiteral("System");
const QString kMaintenance = QStringLiteral("Maintenance");
const QString kForms = QStringLiteral("Forms");
const QString kCsvSave = QStringLiteral("CSV save");
const QString kWorkPositionName = QStringLiteral("WorkPositionName");
const QString kMainMenu = QStringLiteral("MainMenu");
const QString kCommunication = QStringLiteral("Communication");
const QString kUnit = QStringLiteral("Unit");

const QString kHostMask = QStringLiteral("255.255.255.255");
const QString kDefaultShortDateFormat = QStringLiteral("yyyy/mm/dd");
const QString kDefaultListSeparator = QStringLiteral(",");
constexpr int kMaxListSeparator = 23;
constexpr int kMaxLoadUnit = 59;
constexpr int kMaxGroupIndex = 15;

// The eight housekeeping keys in file order, with their defaults.
struct MaintenanceKey {
    const char *key;
    int32_t FMAINTENANCE::*field;
    int32_t def;
    int32_t min = INT32_MIN;    // days and sizes are clamped to what the housekeeping can take
    int32_t max = INT32_MAX;
};
const MaintenanceKey kMaintenanceKeys[] = {
    {"AtStart", &FMAINTENANCE::AtStart, 0},
    {"RegularTime", &FMAINTENANCE::RegularTime, 0},
    {"Flg1", &FMAINTENANCE::Flg1, 0},
    {"Flg2", &FMAINTENANCE::Flg2, 0},
    {"SpecifiedDays", &FMAINTENANCE::SpecifiedDays, 100, 0, 36500},
    {"TotalFileSize", &FMAINTENANCE::TotalFileSize, 10000, 0, 1 << 30},
    {"OptimizationStarting", &FMAINTENANCE::OptimizationStarting, 0},
    {"OptimizationFileType", &FMAINTENANCE::OptimizationFileType, 1},
};

const char *const kFormatKeys[] = {"SpeedFormat", "LoadFormat", "StrokeFormat", "TimeFormat", "LoadrateFormat"};

QString UnitKey(int unit) { return QString::asprintf("%2.2d", unit); }
QString WorkPositionKey(int position) { return QString::asprintf("No%2.2d", position); }

// "a.b.c.d" with four decimal octets; nothing else is ever handed to the route backend.
bool IsDottedIpv4(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &p : parts) {
        if (p.isEmpty() || p.size() > 3)
            return false;
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        if (p.toInt() > 255)
            return false;
    }
    return true;
}

// The PC-side network a.b.c of LAN_IPAddress ("a.b.c.*"); false when the text has no three octets.
bool LanNetwork(const QString &lan, int octets[3])
{
    const QStringList parts = lan.trimmed().split(QLatin1Char('.'));
    if (parts.size() < 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        octets[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || octets[i] < 0 || octets[i] > 255)
            return false;
    }
    return true;
}

QString DefaultUnitEntry() { return QStringLiteral("0,\"\",\"\""); }

// A field always in quotes, inner quotes doubled, so every entry reads back as three fields.
QString Quoted(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

enum class RouteChange { Delete, Add };

// One unit's host route as its entry (line, unit address, adapter) names it. Entries without an
// adapter that is present, or without a unit address, get none; refusals are not reported.
void ChangeUnitRoute(TRouting &routing, const QString &entry, RouteChange change)
{
    const QStringList fields = CommaTextSplit(entry);
    const QString unitAddress = fields.value(1).trimmed();
    const QString adapter = fields.value(2);
    QString adapterAddress;
    int interfaceIndex = 0;
    if (!routing.FindAdapter(adapter, adapterAddress, interfaceIndex))
        return;
    if (!IsDottedIpv4(unitAddress))
        return;
    if (change == RouteChange::Delete)
        routing.DeleteHostRoute(unitAddress, kHostMask, adapterAddress, interfaceIndex);
    else
        routing.AddHostRoute(unitAddress, kHostMask, adapterAddress, 0, interfaceIndex);
}

} // namespace

TSystemData::TSystemData()
{
    const QString point = QLocale().decimalPoint();
    DecimalSeparator_ = point.isEmpty() ? QLatin1Char('.') : point.at(0);
    // The record-file cursor of old data files starts closed: it joins here with their readers.

    ScaleDivisors_[0] = 1.0f;
    ScaleDivisors_[1] = 10.0f;
    ScaleDivisors_[2] = 100.0f;
    ScaleDivisors_[3] = 1000.0f;

    ReadWriteSettings(0);
    ReadWriteCommunication(Communication_, 0);
    ReadWriteFolder(Folder_, 0);
    // RECEIVE SETTINGS: ReadWriteReceiveSetting(0) (ReceiveSetting.ddt) is called here.

    // HISTORIES: the result, wave and zone histories are zeroed here.
    // FILE TYPES: GetFileTypeInfo in its building mode runs here.

    // The free-space query (statvfs) needs no library to be loaded on Linux.

    for (int k = 0; k < kAreaCount; ++k)
        SetFieldText(AreaStatusAddress_[k], QString::fromLatin1(kAreaStatusBlocks[k].Text()));
}

TSystemData::~TSystemData()
{
    if (!writesBack_)
        return;
    // RECEIVE SETTINGS: ReadWriteReceiveSetting(1) (ReceiveSetting.ddt) is called here.
    ReadWriteFolder(Folder_, 1);
    ReadWriteSettings(1);
}

std::unique_ptr<TSystemData> TSystemData::SettingsCopy() const
{
    std::unique_ptr<TSystemData> copy(new TSystemData(*this));
    copy->writesBack_ = false;
    return copy;
}

bool TSystemData::ReadWriteSettings(int mode)
{
    if (mode != 0 && mode != 1)
        return false;
    TMemIniFile ini(MainSettingsFile());

    if (mode == 0) {
        UserLevel_ = ini.ReadInteger(kSystem, QStringLiteral("UserLevel"), 0);
        UserLevelAtStart_ = UserLevel_;
        OperationHistory_ = ini.ReadBool(kSystem, QStringLiteral("OperationHistory"), true);
        // An empty date format would give empty day-file names: keep the default then.
        ShortDateFormat_ = ini.ReadString(kSystem, QStringLiteral("ShortDateFormat"), kDefaultShortDateFormat);
        if (ShortDateFormat_.trimmed().isEmpty())
            ShortDateFormat_ = kDefaultShortDateFormat;
        ListSeparator_ = ini.ReadString(kSystem, QStringLiteral("ListSeparator"), kDefaultListSeparator)
                             .left(kMaxListSeparator);
        if (ListSeparator_.isEmpty())
            ListSeparator_ = kDefaultListSeparator;

        Maintenance_ = FMAINTENANCE {};
        for (const MaintenanceKey &k : kMaintenanceKeys)
            Maintenance_.*k.field = ini.ReadIntegerIn(kMaintenance, QLatin1String(k.key), k.def, k.min, k.max);

        QString *formats[] = {&SpeedFormat_, &LoadFormat_, &StrokeFormat_, &TimeFormat_, &LoadrateFormat_};
        for (int i = 0; i < 5; ++i)
            *formats[i] = ini.ReadString(kForms, QLatin1String(kFormatKeys[i]), QLatin1String(kDefaultDisplayFormat));

        STCSVSETTING &c = CsvSetting_;
        std::memset(&c, 0, sizeof c);
        auto csvInt = [&](const char *key, int def) { return ini.ReadInteger(kCsvSave, QLatin1String(key), def); };
        auto csvText = [&](const char *key, const QString &def) { return ini.ReadString(kCsvSave, QLatin1String(key), def); };
        c.Numerical = csvInt("Numerical", 0);
        c.Wave = csvInt("Wave", 0);
        c.JudgeTable = csvInt("JudgeTable", 0);
        SetFieldText(c.WaveCSVFileName, csvText("WaveCSVFileName", QStringLiteral("WAV_[YEAR]-[MON]-[DAY]_[SPNO]_[IDX].csv")));
        c.SampleCSV_Use = csvInt("SampleCSV_Use", 0);
        c.SampleCSV_ZeroSuppress = csvInt("SampleCSV_ZeroSuppress", 0);
        c.SampleCSV_AbsoluteValue = csvInt("SampleCSV_AbsoluteValue", 0);
        SetFieldText(c.SampleCSV_Title1, csvText("SampleCSV_Title1", QStringLiteral("Load")));
        c.SampleCSV_Data1 = csvInt("SampleCSV_Data1", 0);
        c.SampleCSV_Decimal1 = csvInt("SampleCSV_Decimal1", 3);
        c.SampleCSV_Second1 = csvInt("SampleCSV_Second1", 2);
        SetFieldText(c.SampleCSV_Title2, csvText("SampleCSV_Title2", QStringLiteral("Stroke")));
        c.SampleCSV_Data2 = csvInt("SampleCSV_Data2", 1);
        c.SampleCSV_Decimal2 = csvInt("SampleCSV_Decimal2", 2);
        c.SampleCSV_Second2 = csvInt("SampleCSV_Second2", 1);
        c.SampleCSV_TimeUnit = csvInt("SampleCSV_TimeUnit", 0);
        // Paths from older files may hold "\" separators.
        SetFieldText(c.SampleCSV_FileName,
                     csvText("SampleCSV_FileName", DefaultSampleCsvFileName()).replace(QLatin1Char('\\'), QLatin1Char('/')));

        std::memset(WorkPositionName_, 0, sizeof WorkPositionName_);
        for (int n = 1; n <= kUnitCount; ++n)
            SetFieldText(WorkPositionName_[n - 1], ini.ReadString(kWorkPositionName, WorkPositionKey(n), QString()));

        PostjudgeUse_ = ini.ReadBool(kMainMenu, QStringLiteral("PostjudgeUse"), true);
        return true;
    }

    // UserLevel is left as the file holds it: only the authority window writes it.
    ini.WriteBool(kSystem, QStringLiteral("OperationHistory"), OperationHistory_);
    ini.WriteString(kSystem, QStringLiteral("ShortDateFormat"), ShortDateFormat_);
    ini.WriteString(kSystem, QStringLiteral("ListSeparator"), ListSeparator_);

    for (const MaintenanceKey &k : kMaintenanceKeys)
        ini.WriteInteger(kMaintenance, QLatin1String(k.key), Maintenance_.*k.field);

    const QString *formats[] = {&SpeedFormat_, &LoadFormat_, &StrokeFormat_, &TimeFormat_, &LoadrateFormat_};
    for (int i = 0; i < 5; ++i)
        ini.WriteString(kForms, QLatin1String(kFormatKeys[i]), *formats[i]);

    const STCSVSETTING &c = CsvSetting_;
    auto csvInt = [&](const char *key, int value) { ini.WriteInteger(kCsvSave, QLatin1String(key), value); };
    auto csvText = [&](const char *key, const QString &value) { ini.WriteString(kCsvSave, QLatin1String(key), value); };
    csvInt("Numerical", c.Numerical);
    csvInt("Wave", c.Wave);
    csvInt("JudgeTable", c.JudgeTable);
    csvText("WaveCSVFileName", FieldText(c.WaveCSVFileName));
    csvInt("SampleCSV_Use", c.SampleCSV_Use);
    csvInt("SampleCSV_ZeroSuppress", c.SampleCSV_ZeroSuppress);
    csvInt("SampleCSV_AbsoluteValue", c.SampleCSV_AbsoluteValue);
    csvText("SampleCSV_Title1", FieldText(c.SampleCSV_Title1));
    csvInt("SampleCSV_Data1", c.SampleCSV_Data1);
    csvInt("SampleCSV_Decimal1", c.SampleCSV_Decimal1);
    csvInt("SampleCSV_Second1", c.SampleCSV_Second1);
    csvText("SampleCSV_Title2", FieldText(c.SampleCSV_Title2));
    csvInt("SampleCSV_Data2", c.SampleCSV_Data2);
    csvInt("SampleCSV_Decimal2", c.SampleCSV_Decimal2);
    csvInt("SampleCSV_Second2", c.SampleCSV_Second2);
    csvInt("SampleCSV_TimeUnit", c.SampleCSV_TimeUnit);
    csvText("SampleCSV_FileName", FieldText(c.SampleCSV_FileName));

    for (int n = 1; n <= kUnitCount; ++n)
        ini.WriteString(kWorkPositionName, WorkPositionKey(n), FieldText(WorkPositionName_[n - 1]));

    ini.WriteBool(kMainMenu, QStringLiteral("PostjudgeUse"), PostjudgeUse_);
    return ini.UpdateFile();
}

bool TSystemData::ReadWriteCommunication(STCOMMUNICATION &table, int mode)
{
    if (mode != 0 && mode != 1)
        return false;
    TMemIniFile ini(MainSettingsFile());
    // Route changes are off unless the setting asks for the system's route backend.
    if (mode == 0)
        RouteSetup::UseSystemBackend(ini.ReadBool(kCommunication, QStringLiteral("HostRoutes"), false));
    TRouting routing;

    if (mode == 0) {
        std::memset(&table, 0, sizeof table);
        table.GroupIndex = ini.ReadInteger(kCommunication, QStringLiteral("GroupIndex"), 0);
        // The group is added to an address octet: only the sixteen groups the window offers.
        if (table.GroupIndex < 0 || table.GroupIndex > kMaxGroupIndex)
            table.GroupIndex = 0;
    }

    for (int n = 1; n <= kUnitCount; ++n) {
        const QString entry = ini.ReadString(kCommunication, UnitKey(n), DefaultUnitEntry());
        ChangeUnitRoute(routing, entry, RouteChange::Delete);
        if (mode == 0) {
            const QStringList fields = CommaTextSplit(entry);
            bool ok = false;
            int line = fields.value(0).trimmed().toInt(&ok);
            // The line picks one of four sockets: anything else goes to line 0.
            if (!ok || line < 0 || line >= kLineCount)
                line = 0;
            table.Unit[n - 1].Line = line;
            SetFieldText(table.Unit[n - 1].Adapter, fields.value(2));
        }
    }

    bool written = true;
    if (mode == 1) {
        int lan[3] = {};
        const bool haveLan = LanNetwork(
            ini.ReadString(kCommunication, QStringLiteral("LAN_IPAddress"), QStringLiteral("192.168.55.*")), lan);
        for (int n = 1; n <= kUnitCount; ++n) {
            const STCOMMUNICATIONUNIT &u = table.Unit[n - 1];
            const QString adapter = FieldText(u.Adapter);
            const QString unitAddress = (!adapter.isEmpty() && haveLan)
                ? QString::asprintf("%d.%d.%d.%d", lan[0], lan[1], lan[2], n)
                : QString();
            ini.WriteString(kCommunication, UnitKey(n),
                            QString::number(u.Line) + QLatin1Char(',') + Quoted(unitAddress) + QLatin1Char(',')
                                + Quoted(adapter));
        }
        ini.WriteInteger(kCommunication, QStringLiteral("GroupIndex"), table.GroupIndex);
        written = ini.UpdateFile();
    }

    // Routes follow what the file holds now: after a failed write that is still the old table,
    // whose routes were just deleted, so they come back instead of routes nobody stored.
    const TMemIniFile held(written ? QString() : MainSettingsFile());
    const TMemIniFile &now = written ? ini : held;
    for (int n = 1; n <= kUnitCount; ++n)
        ChangeUnitRoute(routing, now.ReadString(kCommunication, UnitKey(n), DefaultUnitEntry()), RouteChange::Add);
    return written;
}

QString TSystemData::LoadUnit(int mode, const QString &text)
{
    TIniFile ini(MainSettingsFile());
    if (mode == 1) {
        if (text.isEmpty())
            return ini.ReadString(kUnit, QStringLiteral("Load"), QStringLiteral("kN")).left(kMaxLoadUnit);
        ini.WriteString(kUnit, QStringLiteral("Load"), text);
        return QString();
    }
    if (mode == 2)
        return LoadUnit(1) + QStringLiteral("/mm");
    return QString();
}

bool TSystemData::ReadWriteFolder(FFOLDER &folder, int mode)
{
    return ReadWriteFolderFile(folder, mode);
}
