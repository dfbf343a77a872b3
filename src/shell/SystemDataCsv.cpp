// Result texts and CSV files of TSystemData: the one formatter of a numerical result, its NG
// columns, and the numerical, wave and sample CSV writers.
#include "SystemData.h"

#include "AtomicFile.h"
#include "ResultColumns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kCsvExtension = QStringLiteral(".csv");
constexpr int kMaxFileNameBytes = 255;

// A text field of a result: 8-bit text up to its NUL, never past the field.
template <size_t N> QString RecordText(const char (&field)[N])
{
    const void *zero = std::memchr(field, 0, N);
    const size_t n = zero ? size_t(static_cast<const char *>(zero) - field) : N;
    return QString::fromLatin1(field, qsizetype(n));
}

// Texts of the result shown as one blank when empty, so a grid cell or CSV field is never lost.
QString BlankIfEmpty(const QString &text)
{
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

QString Quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QString TSystemData::CsvTextField(const QString &text, const QString &separator)
{
    // A unit's text holding the separator, a quote or a line end would shift every later column
    // or break the line: such a field is quoted with its quotes doubled. Others stay as they are.
    const bool plain = (separator.isEmpty() || !text.contains(separator)) && !text.contains(QLatin1Char('"'))
                       && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
    if (plain)
        return text;
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

namespace {

// Judge items 1 to 13 and the names of their limit columns.
QString JudgeLimitName(int item)
{
    return QString::fromLatin1(JudgeItemName(item)).replace(QLatin1Char('_'), QLatin1Char('.'));
}

// The file system takes "/" as a folder and control characters make names nobody can type.
QString SafeTagValue(const QString &value)
{
    QString out = value;
    for (QChar &c : out)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    return out;
}

} // namespace

QString TSystemData::CutFileName(const QString &name)
{
    const int slash = int(name.lastIndexOf(QLatin1Char('/')));
    const QString folder = name.left(slash + 1);
    QString file = name.mid(slash + 1);
    if (file.toUtf8().size() <= kMaxFileNameBytes)
        return name;
    const bool csv = file.endsWith(kCsvExtension, Qt::CaseInsensitive);
    const QString extension = csv ? file.right(kCsvExtension.size()) : QString();
    QString stem = csv ? file.chopped(kCsvExtension.size()) : file;
    const int room = kMaxFileNameBytes - int(extension.toUtf8().size());
    while (!stem.isEmpty() && stem.toUtf8().size() > room) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return folder + stem + extension;
}

namespace {

void AppendCrLf(QByteArray &out)
{
    out += "\r\n";
}

} // namespace

// ---- the formatter ----

QString TSystemData::FormatResultText(const VMKNUME &n, uint64_t mask) const
{
    const bool csv = (mask & kResultCsvFlag) != 0;
    const QString sep = csv ? ListSeparator() : QString();
    QString text;
    int pieces = 0;
    // Counted, not tested on the text: an empty field (a result without judgement) still keeps
    // its place in the line.
    auto add = [&](const QString &piece) {
        if (csv && pieces > 0)
            text += sep;
        text += piece;
        ++pieces;
    };
    auto has = [mask](int bit) { return ((mask >> bit) & 1u) != 0; };
    auto value = [this](const QString &format, float v) {
        return FormatDisplayValue(format, double(v), DecimalSeparator_);
    };
    auto date = [&](const char *pattern, bool quoted) {
        const QString t = FormatDateTime(QLatin1String(pattern), n.Date);
        return csv && quoted ? Quoted(t) : t;
    };

    auto unitText = [&](const QString &t) { return csv ? CsvTextField(BlankIfEmpty(t), sep) : BlankIfEmpty(t); };
    if (has(31))
        add(unitText(RecordText(n.Model_Type)));
    if (has(32))
        add(unitText(RecordText(n.Serial_No)));
    if (has(33))
        add(QString::number(n.Utility1));
    if (has(34))
        add(unitText(RecordText(n.Work_Pos)));

    // The two lines of a zone file shown among results.
    if (n.Spindle == 251 || n.Spindle == 252) {
        if (csv && pieces > 0)
            text += sep;
        if (has(0) || has(1))
            text += n.Spindle == 251 ? QStringLiteral("Upper") : QStringLiteral("Lower");
        return text;
    }

    if (has(kResultBitUnitProgram))
        add(QString::asprintf("%02d-%02d", n.Spindle, n.Program));
    if (has(1))
        add(QString::asprintf("%02d", n.Spindle));
    if (has(2))
        add(QString::asprintf("%02d", n.Program));
    if (has(3))
        add(QString::number(n.Index));
    if (has(kResultBitGridDate))
        add(date("mm/dd hh:nn", true));
    if (has(kResultBitCsvDate))
        add(date("ddddd hh:nn", true));
    if (has(5))
        add(value(LoadFormat_, n.P_Load));
    if (has(6))
        add(value(StrokeFormat_, n.P_Stroke));
    if (has(7))
        add(value(LoadrateFormat_, n.P_Loadrate));
    if (has(8))
        add(value(LoadFormat_, n.F_Load));
    if (has(9))
        add(value(StrokeFormat_, n.F_Stroke));
    if (has(10))
        add(value(LoadrateFormat_, n.F_Loadrate));
    if (has(11))
        add(value(LoadFormat_, n.B_Load));
    if (has(12))
        add(value(TimeFormat_, n.Cycle_time));
    if (has(kResultBitJudge)) {
        const int judgeClass = GetJudgeClass(n);
        add(judgeClass >= JUDGE_CLASS_OK && judgeClass <= JUDGE_CLASS_STOP ? JudgeClassText(judgeClass)
            : judgeClass == JUDGE_CLASS_NONE                              ? QString()
                                                                           : QStringLiteral("ERROR"));
    }
    if (has(14))
        add(n.ItemEnable != 0 ? JudgeCodeText(n.JudgeCode) : QStringLiteral("--"));
    if (has(15))
        add(value(SpeedFormat_, n.R1_Speed));
    if (has(16))
        add(value(StrokeFormat_, n.R1_Stroke));
    if (has(17))
        add(value(LoadFormat_, n.R1_Load));
    if (has(18))
        add(value(LoadrateFormat_, n.R1_Loadrate));
    if (has(19))
        add(QString::asprintf("%08X", n.R1_PIO));
    if (has(20))
        add(QString::number(n.LastStep));
    if (has(21))
        add(value(StrokeFormat_, n.UserHome));
    if (has(22))
        add(value(StrokeFormat_, n.SysHome));
    if (has(23))
        add(value(LoadFormat_, n.Z_NGLoad));
    if (has(24))
        add(value(StrokeFormat_, n.Z_NGStroke));
    if (has(25))
        add(value(StrokeFormat_, n.R2_Stroke));
    if (has(26))
        add(value(LoadFormat_, n.R2_Load));
    if (has(kResultBitTime))
        add(date("hh:nn", false));
    if (has(kResultBitDateTime))
        add(date("ddddd hh:nn", true));
    if (has(29))
        add(value(QStringLiteral("%1.0f"), n.R1_Timer));
    if (has(30))
        add(value(QStringLiteral("%1.2f"), n.ZeroValue));
    if (has(37))
        add(n.PJ_No != 0 ? QString::number(uint16_t(n.PJ_No)) : QStringLiteral("--"));
    if (has(38)) {
        if (n.PJ_No == 0)
            add(QStringLiteral("--"));
        else if (n.PJ_Result == -1 || n.PJ_Result == -2)
            add(QStringLiteral("ERROR"));
        else
            add(QString::asprintf("%2.2X", unsigned(uint16_t(n.PJ_Result))));
    }
    return text;
}

uint64_t TSystemData::GetNgColumnMask(const VMKNUME &n)
{
    // Judge item -> the columns of its values (items 14 and 15 have none shown).
    static const uint64_t kItemColumns[JUDGE_ITEM_COUNT] = {
        (1ull << 23) | (1ull << 24), 1ull << 5, 1ull << 8, 1ull << 11, 1ull << 6, 1ull << 9,
        1ull << 7, 1ull << 10, 1ull << 17, 1ull << 16, 1ull << 15, 1ull << 18, 1ull << 26,
        1ull << 25, 0, 0,
    };
    uint64_t mask = 0;
    if (GetJudgeClass(n) != JUDGE_CLASS_OK)
        mask |= 1ull << kResultBitJudge;
    const uint32_t items = (n.JudgeCode & 0xFFFFu) | (n.JudgeCode >> 16);
    for (int item = 0; item < JUDGE_ITEM_COUNT; ++item)
        if ((items >> item) & 1u)
            mask |= kItemColumns[item];
    return mask;
}

// ---- the block writer ----

bool TSystemData::WriteFileBlock(const QString &path, const void *data, int count, int block)
{
    if (path.isEmpty() || count < 0 || (count > 0 && !data) || block < -1)
        return false;
    // Never O_TRUNC: a block goes into the file as it is; appends go to its end at the moment
    // of the write, also when another program appends too. Only a regular file: a FIFO would
    // hold the storing thread, a link would lead the lines elsewhere.
    TFileFault fault = TFileFault::None;
    const int fd = OpenRegularFileForWriting(path, block == -1, &fault);
    if (fd < 0) {
        if (fault == TFileFault::NotRegular)
            qWarning("%s", qUtf8Printable(FileFaultText(fault, path) + QStringLiteral(", not written to")));
        return false;
    }
    // An append that fails part way (a full disk) is cut back to the size before it, so the
    // next line never follows half a line.
    struct stat before {};
    const bool sized = block == -1 && ::fstat(fd, &before) == 0;
    bool ok = block == -1 || ::lseek(fd, off_t(count) * off_t(block), SEEK_SET) >= 0;
    const char *p = static_cast<const char *>(data);
    size_t left = size_t(count);
    while (ok && left > 0) {
        const ssize_t written = ::write(fd, p, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        p += written;
        left -= size_t(written);
    }
    if (!ok && sized && left < size_t(count)) {
        while (::ftruncate(fd, before.st_size) != 0 && errno == EINTR) {
        }
    }
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

// ---- the numerical CSV file ----

QString TSystemData::NumericalCsvHeader(bool judgeTable) const
{
    const QString sep = ListSeparator();
    QString header;
    for (int i = 0; i < kResultColumnCount; ++i) {
        if (i > 0)
            header += sep;
        header += ResultColumnTitle(i);
    }
    if (judgeTable)
        for (int item = JUDGE_ITEM_P_LOAD; item <= JUDGE_ITEM_R2_STRK; ++item) {
            const QString name = JudgeLimitName(item);
            header += sep + name + QStringLiteral(".Lower") + sep + name + QStringLiteral(".Upper");
        }
    return header;
}

QByteArray TSystemData::NumericalCsvLine(const VMKWAVE &wave, const VMKNUME &nume, bool judgeTable) const
{
    QByteArray line = FormatResultText(nume, kNumericalCsvMask).toUtf8();
    if (judgeTable) {
        // The limits always with a point, whatever the user's decimal separator.
        const QByteArray sep = ListSeparator().toUtf8();
        char buffer[160];
        for (int item = JUDGE_ITEM_P_LOAD; item <= JUDGE_ITEM_R2_STRK; ++item) {
            const STJUDGEITEM &j = wave.JudgeItem[item];
            line += sep;
            int n = std::snprintf(buffer, sizeof buffer, "%1.2f", double(j.Lower));
            line.append(buffer, std::clamp(n, 0, int(sizeof buffer) - 1));
            line += sep;
            n = std::snprintf(buffer, sizeof buffer, "%1.2f", double(j.Upper));
            line.append(buffer, std::clamp(n, 0, int(sizeof buffer) - 1));
        }
    }
    AppendCrLf(line);
    return line;
}

QByteArray TSystemData::NumericalCsvBlock(const QString &path, const VMKWAVE &wave, const VMKNUME &nume) const
{
    const bool judgeTable = CsvSetting_.JudgeTable != 0;
    QByteArray block;
    // A header is due for a new file and for one that another program emptied.
    const QFileInfo info(path);
    if (!info.exists() || info.size() == 0) {
        block = NumericalCsvHeader(judgeTable).toUtf8();
        AppendCrLf(block);
    }
    block += NumericalCsvLine(wave, nume, judgeTable);
    return block;
}

QString TSystemData::NumericalCsvPath(double productionDate) const
{
    if (Folder_.DataSave.isEmpty())
        return QString();
    return Folder_.DataSave + QStringLiteral("NUM_") + DateText::Format(FileDateFormat(), productionDate)
        + kCsvExtension;
}

bool TSystemData::WriteNumericalCsv(const QString &fileName, const VMKWAVE &wave, const VMKNUME &nume,
                                    double productionDate) const
{
    const QString path = fileName.isEmpty() ? NumericalCsvPath(productionDate) : fileName;
    if (path.isEmpty())
        return false;
    const QByteArray block = NumericalCsvBlock(path, wave, nume);
    return WriteFileBlock(path, block.constData(), int(block.size()), -1);
}

// ---- wave CSV files ----

QString TSystemData::WaveCsvDayFolder(double productionDate) const
{
    if (Folder_.DataSave.isEmpty())
        return QString();
    return Folder_.DataSave + DateText::Format(FileDateFormat(), productionDate);
}

QString TSystemData::MakeWaveCsvName(const VMKNUME &nume, double productionDate) const
{
    QString text = FieldText(CsvSetting_.WaveCSVFileName);
    // In this order; each tag's first occurrence in the text as replaced so far.
    const QString tags[][2] = {
        {QStringLiteral("[DAY]"), DateText::Format(QStringLiteral("dd"), productionDate)},
        {QStringLiteral("[MON]"), DateText::Format(QStringLiteral("mm"), productionDate)},
        {QStringLiteral("[YEAR]"), DateText::Format(QStringLiteral("yyyy"), productionDate)},
        {QStringLiteral("[SPNO]"), QString::asprintf("%02d", nume.Spindle)},
        {QStringLiteral("[IDX]"), QString::asprintf("%05d", nume.Index)},
        {QStringLiteral("[SENO]"), SafeTagValue(RecordText(nume.Serial_No))},
        {QStringLiteral("[WPN]"), SafeTagValue(RecordText(nume.Work_Pos))},
    };
    for (const auto &tag : tags) {
        const qsizetype at = text.indexOf(tag[0]);
        if (at >= 0)
            text.replace(at, tag[0].size(), tag[1]);
    }
    return CutFileName(text);
}

QString TSystemData::WaveCsvPath(const QString &dayFolder, const QString &name)
{
    if (dayFolder.isEmpty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    const QString folder = QDir::cleanPath(dayFolder);
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + name);
    if (!path.startsWith(folder + QLatin1Char('/')))
        return QString();
    return path;
}

QByteArray TSystemData::WaveCsvBlock(const VMKWAVE &wave) const
{
    const QByteArray sep = ListSeparator().toUtf8();
    auto channelName = [this](int code) {
        QString name;
        if (!FindWaveChannel_ || !FindWaveChannel_(code, &name))
            name.clear();
        return name.toUtf8();
    };
    QByteArray out;
    out += "Time" + sep + "Load" + sep + "Stroke" + sep + channelName(wave.ExpChannel >> 8) + sep
           + channelName(wave.ExpChannel & 0xFF);
    AppendCrLf(out);
    // Each field formatted on its own: a "%" in the separator or a format is never a conversion.
    const TDisplayFormat load(LoadFormat_, DecimalSeparator_);
    const TDisplayFormat stroke(StrokeFormat_, DecimalSeparator_);
    const TDisplayFormat exp(QStringLiteral("%1.3f"), DecimalSeparator_);
    const int interval = uint16_t(wave.SamplingInterval);
    const int count = ClampedSampleCount(wave);
    out.reserve(out.size() + count * (48 + 4 * sep.size()));
    for (int i = 0; i < count; ++i) {
        out += QByteArray::number(i * interval);
        out += sep;
        load.AppendUtf8(out, double(wave.Load[i]));
        out += sep;
        stroke.AppendUtf8(out, double(wave.Stroke[i]));
        out += sep;
        exp.AppendUtf8(out, double(wave.Exp1[i]));
        out += sep;
        exp.AppendUtf8(out, double(wave.Exp2[i]));
        AppendCrLf(out);
    }
    return out;
}

bool TSystemData::WriteWaveCsv(const VMKWAVE &wave, double productionDate) const
{
    const QString dayFolder = WaveCsvDayFolder(productionDate);
    if (dayFolder.isEmpty())
        return false;
    // One level only: the data folder itself must be there.
    if (!QFileInfo(dayFolder).isDir() && !QDir().mkdir(dayFolder))
        return false;
    const QString path = WaveCsvPath(dayFolder, MakeWaveCsvName(wave.Nume, productionDate));
    if (path.isEmpty())
        return false;
    // The numerical part and the samples in one write: the file is opened once per result.
    const QByteArray block = NumericalCsvBlock(path, wave, wave.Nume) + WaveCsvBlock(wave);
    // A new file appears whole or not at all (a full disk leaves no empty file behind); one
    // that is there already (a name pattern without [IDX]) is appended to.
    const QFileInfo info(path);
    if (!info.exists() || info.size() == 0)
        return WriteFileAtomically(path, block, false);
    return WriteFileBlock(path, block.constData(), int(block.size()), -1);
}

// ---- the sample CSV file ----

QByteArray TSystemData::SampleCsvText(const VMKWAVE &wave) const
{
    const STCSVSETTING &c = CsvSetting_;
    const QByteArray sep = ListSeparator().toUtf8();
    QByteArray out = FieldText(c.SampleCSV_Title1).toUtf8() + sep + FieldText(c.SampleCSV_Title2).toUtf8();
    AppendCrLf(out);

    enum Quantity { Load, Stroke, Time };
    struct Column {
        Quantity quantity;
        int width;
        int precision;
    };
    auto column = [&c](int data, int decimal, int second) {
        Column col;
        col.quantity = data == 0 ? Load : data == 1 ? Stroke : Time;
        // Only a hand-edited file holds counts outside the window's ranges.
        const int integerDigits = std::clamp(decimal, 1, 5);
        col.precision = std::clamp(second, 0, 3);
        col.width = integerDigits + (col.precision >= 1 ? col.precision + 1 : 0)
                    + (c.SampleCSV_AbsoluteValue == 0 && col.quantity != Time ? 1 : 0);
        return col;
    };
    const Column columns[2] = {column(c.SampleCSV_Data1, c.SampleCSV_Decimal1, c.SampleCSV_Second1),
                               column(c.SampleCSV_Data2, c.SampleCSV_Decimal2, c.SampleCSV_Second2)};
    const char *pattern = c.SampleCSV_ZeroSuppress != 0 ? "%0*.*f" : "%*.*f";
    const float interval = float(uint16_t(wave.SamplingInterval));
    const int count = ClampedSampleCount(wave);
    char buffer[96];
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 2; ++k) {
            const Column &col = columns[k];
            double v = 0;
            if (col.quantity == Load)
                v = double(wave.Load[i]);
            else if (col.quantity == Stroke)
                v = double(wave.Stroke[i]);
            else {
                v = double(float(i) * interval);
                if (c.SampleCSV_TimeUnit != 0)
                    v *= 0.001;
            }
            if (c.SampleCSV_AbsoluteValue != 0 && !(v >= 0))
                v = -v;
            if (k == 1)
                out += sep;
            const int n = std::snprintf(buffer, sizeof buffer, pattern, col.width, col.precision, v);
            out.append(buffer, std::clamp(n, 0, int(sizeof buffer) - 1));
        }
        AppendCrLf(out);
    }
    return out;
}

bool TSystemData::WriteSampleCsv(const VMKWAVE &wave) const
{
    const QString path = FieldText(CsvSetting_.SampleCSV_FileName);
    if (path.isEmpty())
        return false;
    // Through a temporary file: a reader never sees half a wave, and a failed write keeps the
    // previous file.
    return WriteFileAtomically(path, SampleCsvText(wave), false);
}
