/*
 * Turns the records of an old file set into today's numerical and wave records, and writes
 * synthetic sets in the same layout. A wave read goes from the index record to the block it points
 * at, and the block's first 120 bytes pass through the same validity check and conversion as a
 * numerical record. The two wave files and the block buffer are members shared by successive
 * reads, so each read clears the buffer and reopens the files when the path differs or one is
 * missing. The writer builds all three files in memory first, because each index record needs the
 * offset its block will have.
 */
#include "OldDataFiles.h"
#include "AtomicFile.h"
#include "SafeOpen.h"

#include "DateText.h"
#include "SystemData.h"
#include "WinComms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Copies the bytes instead of casting the pointer, so the field needs no alignment. No bytes are
// swapped: the files are little-endian and so must the machine be.
template <typename T>
T Get(const uint8_t *bytes, int offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// The counterpart of Get, with the same byte order, so what the synthetic writer puts down reads
// back unchanged.
template <typename T>
void Put(uint8_t *bytes, int offset, T value)
{
    std::memcpy(bytes + offset, &value, sizeof value);
}

// Reads up to n bytes (fewer at the end of the file); the count read.
qint64 ReadUpTo(QFile &file, uint8_t *to, qint64 n)
{
    // One read may return less than was asked for, so the loop goes on until n bytes are there.
    // End of file and a read error both end it, and callers see either only as a short count.
    qint64 got = 0;
    while (got < n) {
        const qint64 r = file.read(reinterpret_cast<char *>(to) + got, n - got);
        if (r <= 0)
            break;
        got += r;
    }
    return got;
}

} // namespace

QString TOldDataFiles::SiblingPath(const QString &path, const QString &extension)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // The dot is looked for in the file name alone, so a dot in a folder name is never taken for
    // an extension. Only the last one counts: "a/b.c.dnd" gives "a/b.c.dgi". A name whose only dot
    // comes first keeps it as part of the base.
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString folder = path.left(path.size() - name.size());
    return folder + base + QLatin1Char('.') + extension;
}

bool TOldDataFiles::ConvertOldNumerical(VMKNUME &out, const uint8_t *record)
{
    // Clearing first matters: fields the old record does not have stay 0, and so do the bytes
    // after the short work position text.
    out = VMKNUME {};
    out.Program = record[OldNumerical::Program];
    out.Spindle = record[OldNumerical::Unit];
    out.Index = Get<uint16_t>(record, OldNumerical::Index);
    // The date words are copied into an array of their own because the decoder takes three 16-bit
    // words, not a byte pointer.
    uint16_t words[3];
    std::memcpy(words, record + OldNumerical::Date, sizeof words);
    QDate date;
    QTime time;
    DecodeBcdDateParts(words, &date, &time);     // an invalid date gives 2000/01/01 00:00:00
    out.Date = DateText::Encode(date, time);
    out.LastStep = Get<uint16_t>(record, OldNumerical::LastStep);
    // P.Load .. R1.Loadrate lie one after the other in both records, as do UserHome .. R1.Timer.
    std::memcpy(&out.P_Load, record + OldNumerical::Values, 12 * sizeof(float));
    out.R1_PIO = Get<uint32_t>(record, OldNumerical::Pio);
    out.JudgeCode = Get<uint32_t>(record, OldNumerical::JudgeCode);
    out.ItemEnable = Get<uint16_t>(record, OldNumerical::ItemEnable);
    out.JudgeTableNo = record[OldNumerical::JudgeTable];
    out.ZoneTableNo = record[OldNumerical::ZoneTable];
    std::memcpy(&out.UserHome, record + OldNumerical::Homes, 7 * sizeof(float));
    out.Judge = int16_t(record[OldNumerical::Judge]);
    // The old record holds the position as a byte and the new one as text, so 8 becomes "8". At
    // most three digits are copied, without a terminator.
    const QByteArray position = QByteArray::number(record[OldNumerical::WorkPosition]);
    std::memcpy(out.Work_Pos, position.constData(), size_t(position.size()));
    // Stored as a signed count of hundredths: 25 becomes 0.25 and -25 becomes -0.25.
    out.ZeroValue = float(Get<int16_t>(record, OldNumerical::ZeroValue) * 0.01);
    return true;
}
// The block copies above run across several members at once. These checks stop the build if a
// member is inserted or padded between the first and the last: 12 floats in a row put the last one
// 11 floats after the first.
static_assert(offsetof(VMKNUME, R1_Loadrate) - offsetof(VMKNUME, P_Load) == 11 * sizeof(float));
static_assert(offsetof(VMKNUME, R1_Timer) - offsetof(VMKNUME, UserHome) == 6 * sizeof(float));

bool TOldDataFiles::IsValidOldRecord(const uint8_t *record)
{
    const int unit = record[OldNumerical::Unit];
    const int program = record[OldNumerical::Program];
    uint16_t words[3];
    std::memcpy(words, record + OldNumerical::Date, sizeof words);
    QDate date;
    QTime time;
    // All three conditions are needed, since the conversion itself accepts any bytes and puts a
    // default date in place of a bad one. Only here does a bad date show.
    return unit >= 1 && unit <= 32 && program >= 1 && program <= 31 && DecodeBcdDateParts(words, &date, &time) == 1;
}

bool TOldDataFiles::ReadOldNumerical(const QString &path, int mode, VMKNUME &out)
{
    lastRecordValid_ = false;
    // The read comes before the mode check because the modes that return no record still have work
    // to do, such as opening or closing the file. They then return false, which is not an error
    // for them.
    const uint8_t *record = files_.ReadRecord(path, mode, OLD_NUMERICAL_SIZE);
    if (mode < RECORD_FIRST || mode > RECORD_BACK || !record)
        return false;
    // Validity is kept apart from the return value: a whole record with a bad unit or date is
    // still converted and gives true, so the caller has to ask LastRecordValid before storing it.
    lastRecordValid_ = IsValidOldRecord(record);
    return ConvertOldNumerical(out, record);
}

TOldDataFiles::TOldDataFiles() = default;

// Defined here and not in the header, where QFile is only declared: destroying the file pointers
// needs the complete type.
TOldDataFiles::~TOldDataFiles() = default;

void TOldDataFiles::KeepWaveFilesOpen(bool keep)
{
    keepWaveFiles_ = keep;
    // Ending the kept state closes the files at once, without waiting for another read.
    if (!keep)
        CloseWaveFiles();
}

void TOldDataFiles::CloseWaveFiles()
{
    index_.reset();
    data_.reset();
    // With the path forgotten, the next read opens both files again, even for the same set.
    wavePath_.clear();
}

bool TOldDataFiles::ReadOldWave(const QString &path, int i, VMKWAVE &out, TOldWaveRead *why)
{
    // Closes the files on every way out of the function, the early failures included, unless a
    // pass over the waves keeps them open.
    struct CloseUnlessKept {
        TOldDataFiles &files;
        ~CloseUnlessKept()
        {
            if (!files.keepWaveFiles_)
                files.CloseWaveFiles();
        }
    } closeUnlessKept {*this};
    auto fail = [why](TOldWaveRead reason) {
        if (why)
            *why = reason;
        return false;
    };
    // One missing file is enough to close and reopen both, so index and data always belong to the
    // path of this call.
    if (path != wavePath_ || !index_ || !data_) {
        CloseWaveFiles();
        index_ = std::make_unique<QFile>();
        data_ = std::make_unique<QFile>();
        wavePath_ = path;
        // A file that cannot be opened is tried again on the next wave.
        if (!OpenForReading(*index_, SiblingPath(path, QStringLiteral("dgi")), kUnboundedRead))
            index_.reset();
        if (!OpenForReading(*data_, SiblingPath(path, QStringLiteral("dgd")), kUnboundedRead))
            data_.reset();
    }
    uint8_t index[OLD_INDEX_SIZE];
    // The position is computed in 64 bits so that a large i cannot overflow; wave 3 starts at byte
    // 408. Seeking past the end may succeed, so the full length of the read is what proves that
    // the record exists.
    if (i < 0 || !index_ || !index_->seek(qint64(i) * OLD_INDEX_SIZE)
        || ReadUpTo(*index_, index, OLD_INDEX_SIZE) != OLD_INDEX_SIZE)
        return fail(OLDWAVE_NO_INDEX);
    const int32_t n = Get<int32_t>(index, OldIndex::SampleCount);
    const int32_t offset = Get<int32_t>(index, OldIndex::Offset);
    const int channels = Get<int32_t>(index, OldIndex::ChannelMode) == 1 ? 2 : 4;
    // The record holds 1,000 samples per channel; a larger wave is refused before it is read.
    if (n < 0 || n > WAVE_SAMPLE_MAX)
        return fail(OLDWAVE_REFUSED);
    // Checked only after the sample count, so an oversized wave is reported as refused even when
    // the data file is missing.
    if (!data_)
        return fail(OLDWAVE_NO_DATA);
    // The buffer is reused from wave to wave. Without clearing it, a short or two-channel wave
    // would carry samples of the one before.
    block_.assign(size_t(OLD_BLOCK_BUFFER_SIZE), 0);
    uint8_t *block = block_.data();
    // A block that is not in the file (an empty or cut "dgd") is missing, not refused.
    if (offset < 0 || !data_->seek(offset) || ReadUpTo(*data_, block, OLD_BLOCK_HEAD_SIZE) != OLD_BLOCK_HEAD_SIZE)
        return fail(OLDWAVE_NO_DATA);
    if (!IsValidOldRecord(block))
        return fail(OLDWAVE_INVALID);
    // Samples missing at the end of the file stay 0.
    for (int c = 0; c < channels; ++c)
        ReadUpTo(*data_, block + OldBlock::Samples + c * OLD_CHANNEL_BYTES, qint64(n) * 4);
    // The index count n says how much to read, the block's own count how much to copy. If count is
    // larger than n, the extra samples are the zeros of the cleared buffer; the limit is checked
    // again because count is used to copy into fixed arrays.
    const int count = Get<uint16_t>(block, OldBlock::SampleCount);
    if (count > WAVE_SAMPLE_MAX)
        return fail(OLDWAVE_REFUSED);

    std::memset(static_cast<void *>(&out), 0, sizeof out);
    ConvertOldNumerical(out.Nume, block);
    std::memcpy(out.JudgeItem, block + OldBlock::JudgeItems, sizeof out.JudgeItem);
    std::memcpy(&out.HeadWord0, block + OldBlock::HeadWords, 6 * sizeof(uint16_t));
    std::memcpy(&out.BoxLoadLower, block + OldBlock::Box, 4 * sizeof(float));
    // In the file the channels follow each other closely, n samples each, but in the buffer each
    // starts at its own 4,000-byte place. All four can therefore be copied alike, and for a
    // two-channel wave the last two come out as 0.
    float *to[4] = {out.Load, out.Stroke, out.Exp1, out.Exp2};
    for (int c = 0; c < 4; ++c)
        std::memcpy(to[c], block + OldBlock::Samples + c * OLD_CHANNEL_BYTES, size_t(count) * sizeof(float));
    if (why)
        *why = OLDWAVE_READ;
    return true;
}
// These sizes guard the block copies in ReadOldWave in the same way: 16 items of 12 bytes, six
// 16-bit words and four floats without gaps.
static_assert(sizeof(VMKWAVE::JudgeItem) == 192);
static_assert(offsetof(VMKWAVE, HeadWord5) - offsetof(VMKWAVE, HeadWord0) == 10);
static_assert(offsetof(VMKWAVE, BoxStrokeUpper) - offsetof(VMKWAVE, BoxLoadLower) == 12);

// ---- synthetic old sets ----

void MakeOldRecord(int i, uint8_t record[OLD_NUMERICAL_SIZE])
{
    // Everything below depends on i alone, so a test can rebuild the expected record. Record 6,
    // for example, has unit 3, program 7, index 1006, the time 08:00:06 and judge NG.
    std::memset(record, 0, OLD_NUMERICAL_SIZE);
    record[OldNumerical::Program] = uint8_t(1 + i % 31);
    record[OldNumerical::Unit] = uint8_t(1 + i % 4);
    Put<uint16_t>(record, OldNumerical::Index, uint16_t(1000 + i));
    uint16_t words[3];
    EncodeBcdDateTime(QDateTime(QDate(2019, 3, 4), QTime(8, 0)).addSecs(i), words);
    std::memcpy(record + OldNumerical::Date, words, sizeof words);
    Put<uint16_t>(record, OldNumerical::LastStep, uint16_t(1 + i % 5));
    for (int k = 0; k < 12; ++k)
        Put<float>(record, OldNumerical::Values + 4 * k, float(k + (i % 100) * 0.25));
    Put<uint32_t>(record, OldNumerical::Pio, 0x00010000u + uint32_t(i));
    Put<uint32_t>(record, OldNumerical::JudgeCode, i % 7 == 6 ? 0x00000001u : 0u);
    Put<uint16_t>(record, OldNumerical::ItemEnable, 0x0003);
    record[OldNumerical::JudgeTable] = 1;
    record[OldNumerical::ZoneTable] = uint8_t(i % 3);
    for (int k = 0; k < 7; ++k)
        Put<float>(record, OldNumerical::Homes + 4 * k, float(20 + k * 0.5));
    record[OldNumerical::Judge] = i % 7 == 6 ? uint8_t(JUDGE_FLAG_NG) : uint8_t(JUDGE_FLAG_OK);
    record[OldNumerical::WorkPosition] = uint8_t(1 + i % 8);
    Put<int16_t>(record, OldNumerical::ZeroValue, int16_t((i % 5) * 25));
}

bool WriteOldDataSet(const QString &path, const TOldSetSpec &spec, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Held to 0..119 bytes, so the tail can never become a whole record.
    const int tail = std::min(std::max(spec.TailBytes, 0), OLD_NUMERICAL_SIZE - 1);
    QByteArray numerical;
    numerical.reserve((spec.Records + 1) * OLD_NUMERICAL_SIZE);
    uint8_t record[OLD_NUMERICAL_SIZE];
    for (int i = 0; i < spec.Records; ++i) {
        MakeOldRecord(i, record);
        numerical.append(reinterpret_cast<const char *>(record), OLD_NUMERICAL_SIZE);
    }
    if (tail > 0) {
        MakeOldRecord(spec.Records, record);
        numerical.append(reinterpret_cast<const char *>(record), tail);
    }

    QByteArray index;
    QByteArray data;
    const int samples = std::min(std::max(spec.Samples, 0), WAVE_SAMPLE_MAX);
    for (int i = 0; i < spec.Waves; ++i) {
        const bool twoChannels = i % 2 == 1;
        const bool oversize = i == spec.OversizeWave;
        const int n = oversize ? 5000 : samples;
        uint8_t entry[OLD_INDEX_SIZE] = {};
        MakeOldRecord(i, entry);
        Put<int32_t>(entry, OldIndex::SampleCount, n);
        // Taken before the block is appended, so it is the block's start. With 100 samples, wave 0
        // takes 352 + 1,600 bytes and wave 1 starts at 1952; wave 1 has two channels and takes
        // 1,152, so wave 2 starts at 3104.
        Put<int32_t>(entry, OldIndex::Offset, int32_t(data.size()));
        Put<int32_t>(entry, OldIndex::ChannelMode, twoChannels ? 1 : 2);
        index.append(reinterpret_cast<const char *>(entry), OLD_INDEX_SIZE);

        uint8_t head[OLD_BLOCK_HEAD_SIZE] = {};
        MakeOldRecord(i, head);
        for (int k = 0; k < JUDGE_ITEM_COUNT; ++k) {
            uint8_t *item = head + OldBlock::JudgeItems + 12 * k;
            item[1] = 1;
            Put<float>(item, 4, float(k));
            Put<float>(item, 8, float(k + 10));
        }
        // The third word is the sample count the reader takes from the block, and it has to agree
        // with the index.
        const uint16_t words[6] = {1, 2, uint16_t(n), 0x0102, 0, 0};
        std::memcpy(head + OldBlock::HeadWords, words, sizeof words);
        const float box[4] = {1.0f, 2.0f, 3.0f, 4.0f};
        std::memcpy(head + OldBlock::Box, box, sizeof box);
        data.append(reinterpret_cast<const char *>(head), OLD_BLOCK_HEAD_SIZE);
        if (oversize)
            continue;               // its samples are never read
        for (int c = 0; c < (twoChannels ? 2 : 4); ++c) {
            for (int k = 0; k < n; ++k) {
                // Each channel has its own slope and only the load is shifted by the wave number,
                // so a swapped channel or wave shows in the values. In wave 3, sample 4 has load
                // 4.0 and stroke 2.0.
                const float factor[4] = {0.25f, 0.5f, 0.75f, -0.25f};
                const float v = float(k) * factor[c] + float(c == 0 ? i % 10 : 0);
                data.append(reinterpret_cast<const char *>(&v), sizeof v);
            }
        }
    }

    const struct {
        const char *extension;
        const QByteArray *bytes;
        bool write;
    } files[] = {
        {"dnd", &numerical, true},
        {"dgi", &index, true},
        {"dgd", &data, spec.WaveData},
    };
    for (const auto &f : files) {
        const QString name = TOldDataFiles::SiblingPath(path, QLatin1String(f.extension));
        if (!f.write) {
            // A data file left by an earlier call would otherwise be read as part of this set.
            QFile::remove(name);
            continue;
        }
        TFileFault fault = TFileFault::None;
        // The first failure ends the loop; files written before it stay in place.
        if (!WriteFileAtomically(name, *f.bytes, false, &fault))
            return fail(fault == TFileFault::NotRegular ? FileFaultText(fault, name)
                                                        : QStringLiteral("%1: cannot be written").arg(name));
    }
    return true;
}
