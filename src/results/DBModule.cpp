/*
 * Keeps results as rows of SQLite day files: a scaled numerical blob, a wave coded as differences
 * and packed by zlib, and packed zone lines. A store resolves its file, makes sure of the table
 * through OpenOrCreate, looks for the row by its key, then inserts or updates it. On reading,
 * DecodeRow comes first, because ReadWavePart relies on the sample count it leaves in the record.
 * The work, packed and wave buffers are shared by the members, so a statement that only views a
 * buffer must run before the next conversion into it.
 */
#include "DBModule.h"

#include "Compress.h"
#include "DateText.h"
#include "ProductionDate.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

TDBModule *DBModule = nullptr;

namespace {

template <typename T>
void Put(uint8_t *buffer, int offset, T value)
{
    // Copying the bytes allows any offset, aligned or not, and keeps them in the machine's own
    // byte order.
    std::memcpy(buffer + offset, &value, sizeof value);
}

template <typename T>
T Get(const uint8_t *buffer, int offset)
{
    T value;
    std::memcpy(&value, buffer + offset, sizeof value);
    return value;
}

int32_t ClampToInt32(int64_t v)
{
    // Wave steps need this: the difference of two int32 values can reach 4294967295, which does
    // not fit the four bytes a step has.
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

float Unscale(int64_t value, double step)
{
    // The product is formed in double and narrowed once, so 214838 with a step of 0.01 gives the
    // float nearest to 2148.38.
    return float(double(value) * step);
}

// Text of a record field up to its NUL, within the field.
size_t TextLength(const char *text, size_t width)
{
    size_t n = 0;
    // The width is tested before the byte, so a field filled to its last byte without a NUL is not
    // read past its end.
    while (n < width && text[n])
        ++n;
    return n;
}

// A record text as a column value, cut to the column's width.
QString ColumnText(const char *text, size_t width, int columnWidth)
{
    return QString::fromLatin1(text, int(TextLength(text, width))).left(columnWidth);
}

// Copies a text into a blob field, leaving room for its NUL.
void EncodeText(uint8_t *buffer, int offset, int fieldWidth, const char *text, size_t textWidth)
{
    // Only the characters are copied; the NUL behind them is there because the encoder clears the
    // buffer beforehand. A field of 18 bytes therefore takes at most 17 characters.
    const size_t n = std::min(TextLength(text, textWidth), size_t(fieldWidth - 1));
    std::memcpy(buffer + offset, text, n);
}

// Reads a blob field up to its NUL, at most its width, into a record text.
void DecodeText(const uint8_t *buffer, int offset, int fieldWidth, char *text, size_t textWidth)
{
    const auto *src = reinterpret_cast<const char *>(buffer + offset);
    // Both widths limit the copy: the blob field may lack a NUL, and the record text must keep its
    // last byte for the one that the clearing below puts there.
    const size_t n = std::min(TextLength(src, size_t(fieldWidth)), textWidth - 1);
    std::memset(text, 0, textWidth);
    std::memcpy(text, src, n);
}

// One float of the record and its multiplier: 1.234 is stored as 1234 with factor 1000, and as 123
// with factor 100. Changing a factor changes the meaning of the rows already stored.
struct ScaledField {
    int offset;             // in VMKNUME and in the blob alike
    int factor;
};
// Every scaled float of the numerical blob sits at the same offset as in VMKNUME.
constexpr ScaledField kScaled[] = {
    {20, 100}, {24, 100}, {28, 100}, {32, 100}, {36, 100}, {40, 100}, {44, 100},
    {48, 1000},                                                 // Cycle_time
    {52, 100}, {56, 100}, {60, 100}, {64, 100},
    {72, 100}, {76, 100}, {80, 100}, {84, 100}, {88, 100}, {92, 100},
    {96, 1000},                                                 // R1.Timer
    {100, 100},
};

constexpr int kWaveCountOffset = 196;      // the head's sample count inside the wave blob
// Behind the head come the first samples of the four channels, 4 x 4 = 16 bytes, and then one
// group of 16 bytes with four steps for each further sample.
constexpr int kFirstSamples = WAVE_HEAD_SIZE;
constexpr int kSteps = WAVE_HEAD_SIZE + 16;

} // namespace

int32_t ScaleToInt(double value, int factor)
{
    // A NaN would fail every comparison below and end as the largest integer, so it is stored as 0
    // instead.
    if (std::isnan(value))
        return 0;
    // A float holds a value of the 0.01 grid only to within its precision (2148.38 is held as
    // 2148.3799); where that error is larger than the nudge below, the nearest grid value is
    // the one meant.
    const double exact = value * factor;
    // For 2148.38 held as a float, exact is 214837.988, about 0.012 away from 214838. The
    // tolerance there is 214838 / 2^22, about 0.051, so 214838 is taken. The nudge below adds only
    // 0.01 at factor 100 and would leave 214837.
    const double nearest = std::round(exact);
    if (std::fabs(exact - nearest) <= std::fabs(exact) * 0x1p-22 && std::fabs(nearest) < 2147483647.0)
        return int32_t(nearest);
    // A value off the grid is cut toward zero, not rounded: 1.239 at factor 100 becomes 123.91 and
    // gives 123, and -1.239 gives -123. The nudge follows the sign so that both sides behave
    // alike.
    double d = value >= 0 ? value + 0.0001 : value - 0.0001;
    d *= factor;
    // The limits are tested in double before the cast, since casting a value outside the int32
    // range is undefined. Infinities arrive here too, because their difference from the nearest
    // value is NaN, and they end at the matching limit.
    if (!(d < 2147483648.0))
        return std::numeric_limits<int32_t>::max();
    if (!(d > -2147483649.0))
        return std::numeric_limits<int32_t>::min();
    return int32_t(std::trunc(d));
}

TDBModule::TDBModule()
{
    std::memset(work_, 0, sizeof work_);
    std::memset(packed_, 0, sizeof packed_);
    std::memset(waveBlob_, 0, sizeof waveBlob_);
    // The global object is made only when there is none yet, and the flag remembers who made it.
    // The destructor deletes it only in that case, so an object made elsewhere stays with its
    // owner.
    if (!::Compress) {
        ::Compress = new TCompress;
        ownsCompress_ = true;
    }
}

TDBModule::~TDBModule()
{
    cursor_.Release();
    if (ownsCompress_) {
        delete ::Compress;
        ::Compress = nullptr;
    }
}

void TDBModule::SetDayFiles(const QString &dataFolder, const QString &fileDateFormat)
{
    dataFolder_ = dataFolder;
    fileDateFormat_ = fileDateFormat;
}

void TDBModule::Busy(bool busy)
{
    // The hook is optional; without one, the calls around each store do nothing.
    if (SqlWaitCursor)
        SqlWaitCursor(busy);
}

QString TDBModule::DayFileName(const VMKNUME &result) const
{
    // An empty name means that no data folder is set. FindRecord tests for it before it looks for
    // a file.
    if (dataFolder_.isEmpty())
        return QString();
    return DayFilePath(dataFolder_, fileDateFormat_, result.Date);
}

// Makes the text that both the Dttm column and the key lookup use. The two must match character
// for character, so a change of this format would make the rows already stored impossible to find.
// A date that cannot be decoded takes the epoch at midnight, on storing and on lookup alike.
QString TDBModule::TimestampText(double date)
{
    // "yyyy/mm/dd hh:nn:ss" by hand: every store and every key lookup makes one, and the
    // general pattern formatter was a noticeable part of a batched store's time.
    QDate d;
    QTime t;
    if (!DateText::Decode(date, &d, &t)) {
        d = DateText::Epoch();
        t = QTime(0, 0);
    }
    char text[20];
    auto put = [&text](int at, int value, int width) {
        // Digits are written from the right, so leading zeros come by themselves: 7 in a width of
        // 2 gives "07".
        for (int i = width - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    put(0, d.year(), 4);
    text[4] = '/';
    put(5, d.month(), 2);
    text[7] = '/';
    put(8, d.day(), 2);
    text[10] = ' ';
    put(11, t.hour(), 2);
    text[13] = ':';
    put(14, t.minute(), 2);
    text[16] = ':';
    put(17, t.second(), 2);
    // The 19 characters are passed with their length; the twentieth byte is never set and never
    // read.
    return QString::fromLatin1(text, int(sizeof text) - 1);
}

// The three values that identify a result. Their order in the list follows the question marks, and
// because the clause is appended to other statements, their own values must stand in front of
// these.
TSqlStatement TDBModule::KeyClause(const VMKNUME &result) const
{
    return TSqlStatement(QStringLiteral("where SpNo = ? and Indx = ? and Dttm = ?"),
                         {TSqlValue::Int(result.Spindle), TSqlValue::Int(result.Index),
                          TSqlValue::String(TimestampText(result.Date))});
}

QString TDBModule::PathFor(const QString &path, const VMKNUME &result) const
{
    return path.isEmpty() ? DayFileName(result) : path;
}

// ---- codecs ----

int TDBModule::ConvertNumericalBlob(VMKNUME &result, uint8_t *buffer, bool encode, int capacity)
{
    // Encoding turns the record into the blob, decoding does the reverse, and both return
    // NUMERICAL_BLOB_SIZE or -1. On encoding, capacity is the room in the buffer; on decoding, it
    // is the length of the stored blob. The record is taken by a changeable reference for the
    // decoding side, which is why the encoding callers pass a copy.
    const auto *record = reinterpret_cast<const uint8_t *>(&result);
    if (encode) {
        if (capacity < NUMERICAL_BLOB_SIZE)
            return -1;
        // The whole capacity is cleared, not just the blob, so the bytes no field covers and the
        // ends of short texts are zero and equal results make equal blobs.
        std::memset(buffer, 0, size_t(capacity));
        // These plain integers sit at the same offset in the record and in the blob. Offset 68
        // lies among the scaled floats and is left out of their table for that reason.
        for (int offset : {4, 8, 12, 16, 68})
            Put<int32_t>(buffer, offset, Get<int32_t>(record, offset));
        for (const ScaledField &f : kScaled)
            Put<int32_t>(buffer, f.offset, ScaleToInt(Get<float>(record, f.offset), f.factor));
        Put<uint32_t>(buffer, 104, result.JudgeCode);
        Put<uint32_t>(buffer, 108, result.ItemEnable);
        Put<int32_t>(buffer, 112, result.JudgeTableNo);
        Put<int32_t>(buffer, 116, result.ZoneTableNo);
        Put<int16_t>(buffer, 120, result.Judge);
        Put<int16_t>(buffer, 122, result.WaveCnt);
        EncodeText(buffer, 124, 18, result.Model_Type, sizeof result.Model_Type);
        EncodeText(buffer, 142, 18, result.Serial_No, sizeof result.Serial_No);
        Put<int32_t>(buffer, 160, result.Utility1);
        EncodeText(buffer, 164, 12, result.Work_Pos, sizeof result.Work_Pos);
        Put<double>(buffer, 176, result.Date);
        Put<int16_t>(buffer, 184, result.PJ_No);
        Put<int16_t>(buffer, 186, result.PJ_Result);
        return NUMERICAL_BLOB_SIZE;
    }
    if (capacity < NUMERICAL_BLOB_MINIMUM)
        return -1;
    // Starting from a fresh record gives the fields a shorter blob lacks a defined value. It comes
    // after the length test, so a refused blob leaves the caller's record as it was.
    result = VMKNUME();
    auto *out = reinterpret_cast<uint8_t *>(&result);
    for (int offset : {4, 8, 12, 16, 68})
        Put<int32_t>(out, offset, Get<int32_t>(buffer, offset));
    for (const ScaledField &f : kScaled)
        Put<float>(out, f.offset, Unscale(Get<int32_t>(buffer, f.offset), 1.0 / f.factor));
    result.JudgeCode = Get<uint32_t>(buffer, 104);
    result.ItemEnable = Get<uint32_t>(buffer, 108);
    result.JudgeTableNo = Get<int32_t>(buffer, 112);
    result.ZoneTableNo = Get<int32_t>(buffer, 116);
    result.Judge = Get<int16_t>(buffer, 120);
    result.WaveCnt = Get<int16_t>(buffer, 122);
    DecodeText(buffer, 124, 18, result.Model_Type, sizeof result.Model_Type);
    DecodeText(buffer, 142, 18, result.Serial_No, sizeof result.Serial_No);
    result.Utility1 = Get<int32_t>(buffer, 160);
    DecodeText(buffer, 164, 12, result.Work_Pos, sizeof result.Work_Pos);
    result.Date = Get<double>(buffer, 176);
    // A blob between the minimum and the full size ends before these two fields. They are read
    // only when the full length is there, otherwise they keep the fresh record's values.
    if (capacity >= NUMERICAL_BLOB_SIZE) {
        result.PJ_No = Get<int16_t>(buffer, 184);
        result.PJ_Result = Get<int16_t>(buffer, 186);
    }
    return NUMERICAL_BLOB_SIZE;
}

int TDBModule::ConvertWaveBlob(VMKWAVE &wave, uint8_t *buffer, bool encode)
{
    // Encodes a wave into WAVE_BLOB_SIZE bytes, or decodes it and returns the size of VMKWAVE. The
    // order of the channels in this array is part of the stored format. Encoding only reads the
    // wave, which is what makes the const_cast of its callers possible. Decoding does not touch
    // the Nume part of the record.
    float *channels[4] = {wave.Load, wave.Stroke, wave.Exp1, wave.Exp2};
    auto *head = reinterpret_cast<uint8_t *>(&wave) + offsetof(VMKWAVE, JudgeItem);
    if (encode) {
        std::memset(buffer, 0, WAVE_BLOB_SIZE);
        std::memcpy(buffer, head, WAVE_HEAD_SIZE);
        // The stored head never claims more samples than the blob carries.
        const int n = ClampedSampleCount(wave);
        Put<int16_t>(buffer, kWaveCountOffset, int16_t(n));
        int32_t previous[4];
        for (int c = 0; c < 4; ++c) {
            previous[c] = ScaleToInt(channels[c][0], 100);
            Put<int32_t>(buffer, kFirstSamples + 4 * c, previous[c]);
        }
        // Each step is the difference of two scaled samples, so decoding adds integers and
        // nothing drifts over a thousand samples.
        for (int i = 1; i < n; ++i) {
            for (int c = 0; c < 4; ++c) {
                const int32_t scaled = ScaleToInt(channels[c][i], 100);
                // Scaled samples of 100, 150 and 125 are stored as 100, +50 and -25. A difference
                // beyond int32 is cut to the limit.
                const int32_t step = ClampToInt32(int64_t(scaled) - previous[c]);
                Put<int32_t>(buffer, kSteps + 16 * (i - 1) + 4 * c, step);
                // The running value follows the stored step, not the true sample, so it is the
                // value the decoder will have. After a step that was cut, the next difference
                // makes up what was missing.
                previous[c] += step;
            }
        }
        return WAVE_BLOB_SIZE;
    }
    const int n = Get<int16_t>(buffer, kWaveCountOffset);
    // The count drives the loop over the channel arrays, so it is checked before anything is
    // written; on -1 the wave is still unchanged.
    if (n < 0 || n > WAVE_SAMPLE_MAX)
        return -1;
    for (float *channel : channels)
        std::memset(channel, 0, sizeof(float) * WAVE_SAMPLE_MAX);
    std::memcpy(head, buffer, WAVE_HEAD_SIZE);
    // Sums are kept in 64 bits, so steps read from a damaged blob cannot overflow them.
    int64_t value[4];
    for (int c = 0; c < 4; ++c) {
        value[c] = Get<int32_t>(buffer, kFirstSamples + 4 * c);
        channels[c][0] = Unscale(value[c], 0.01);
    }
    for (int i = 1; i < n; ++i) {
        for (int c = 0; c < 4; ++c) {
            // The first step belongs to sample 1, hence i - 1: channel 1 of sample 3 lies at
            // kSteps + 16 * 2 + 4 = kSteps + 36.
            value[c] += Get<int32_t>(buffer, kSteps + 16 * (i - 1) + 4 * c);
            channels[c][i] = Unscale(value[c], 0.01);
        }
    }
    return int(sizeof(VMKWAVE));
}

// ---- files and table ----

bool TDBModule::OpenOrCreate(const QString &path)
{
    // A batch's file is there with its table: nothing to look at for each of its stores.
    if (BatchOpenOn(path)) {
        // Callers look at LastErrorCode after their existence test, so an error left over from
        // earlier work must not still be standing here.
        ClearError();
        return true;
    }
    const int created = CreateDatabase(path);
    if (created == 0) {
        CreateDataTable(path);
        // False means that the file was made just now and can hold no row, so callers skip their
        // search. It does not mean failure: any other trouble returns true and shows in the
        // statement that follows.
        return false;
    }
    // Every writing open makes sure the table is there: a failed creation or an empty file
    // left by a crash must not leave a day in which every store fails.
    if (created == 1)
        EnsureDataTable(path);
    return true;
}

bool TDBModule::CreateDataTable(const QString &path)
{
    return EnsureDataTable(path);
}

TSqlStatement TDBModule::InsertStatement(const VMKNUME &result, int waveCount, int packedWave,
                                         bool ownValues)
{
    auto bytes = [ownValues](const uint8_t *data, int size) {
        const auto *chars = reinterpret_cast<const char *>(data);
        // A raw view saves copying the blob but is valid only while the buffer keeps its content.
        // An own copy is for a statement that outlives this call, as in BuildInsertSql.
        return ownValues ? QByteArray(chars, size) : QByteArray::fromRawData(chars, size);
    };
    return InsertStatement(result, waveCount, bytes(work_, NUMERICAL_BLOB_SIZE),
                           waveCount != 0 ? bytes(packed_, packedWave) : QByteArray());
}

TSqlStatement TDBModule::InsertStatement(const VMKNUME &result, int waveCount, const QByteArray &numerical,
                                         const QByteArray &wave)
{
    // The values stand in the order of the column list below, and the two must change together.
    // The judge goes in unsigned, so -1 is stored as 65535. Zone lines have no place here;
    // StoreZoneData adds them to the row afterwards.
    std::vector<TSqlValue> values = {
        TSqlValue::Int(result.Spindle),
        TSqlValue::Int(result.Program),
        TSqlValue::Int(result.Index),
        TSqlValue::Int(uint16_t(result.Judge)),
        TSqlValue::String(ColumnText(result.Model_Type, sizeof result.Model_Type, 18)),
        TSqlValue::String(ColumnText(result.Serial_No, sizeof result.Serial_No, 18)),
        TSqlValue::Int(result.Utility1),
        TSqlValue::String(ColumnText(result.Work_Pos, sizeof result.Work_Pos, 10)),
        TSqlValue::String(TimestampText(result.Date)),
        TSqlValue::Int(waveCount),
        TSqlValue::Bytes(numerical),
    };
    QString sql = QStringLiteral(
        "insert into Data (SpNo, PrNo, Indx, TJud, ModelType, SerialNo, StationNo, WorkPosName, "
        "Dttm, WaveCnt, Numerical");
    // Without samples the Wave column is left out altogether, giving 11 values and 11 marks
    // instead of 12.
    if (waveCount != 0) {
        sql += QStringLiteral(", Wave) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        values.push_back(TSqlValue::Bytes(wave));
    } else {
        sql += QStringLiteral(") values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    }
    return TSqlStatement(sql, std::move(values));
}

// Takes a row for copying with its blobs still packed, so CopyInsertSql can insert the same bytes
// without packing them again. The numerical part is decoded as well, since the text and number
// columns of the new row are made from it.
bool TDBModule::ReadStoredRow(MDBFIND &cursor, TStoredRow &row)
{
    row.WaveCount = 0;
    row.Numerical = QByteArray();
    row.Wave = QByteArray();
    std::memset(static_cast<void *>(&row.Nume), 0, sizeof row.Nume);
    if (!DecodeRow(row.Nume, cursor))
        return false;
    row.Numerical = FieldBytes("Numerical", cursor);
    if (row.Nume.WaveCnt == 0)
        return true;             // as a read would: no wave goes with it
    row.Wave = FieldBytes("Wave", cursor);
    if (row.Wave.isEmpty() || row.Wave.size() > DB_WORK_BUFFER_SIZE)
        return false;
    // The head of the wave only: a stream of ours up to its sample count, and that count.
    uint8_t head[kWaveCountOffset + 2];
    if (zip_.DecompressHead(row.Wave.constData(), int(row.Wave.size()), int(sizeof head), head) < 0)
        return false;
    const int n = Get<int16_t>(head, kWaveCountOffset);
    if (n < 0 || n > WAVE_SAMPLE_MAX)
        return false;
    // The count comes from the wave itself and not from the WaveCnt column, so the copied row
    // states what its blob holds.
    row.WaveCount = n;
    return true;
}

TSqlStatement TDBModule::CopyInsertSql(const TStoredRow &row)
{
    return InsertStatement(row.Nume, row.WaveCount, row.Numerical, row.Wave);
}

bool TDBModule::Insert(const QString &path, const VMKWAVE *wave, const VMKNUME &result)
{
    VMKNUME copy = result;
    ConvertNumericalBlob(copy, work_, true, DB_WORK_BUFFER_SIZE);
    int waveCount = 0;
    int packed = 0;
    if (wave && wave->SampleCount != 0) {
        waveCount = ClampedSampleCount(*wave);
        // Three buffers are in use at once: work_ holds the numerical blob, waveBlob_ the plain
        // wave and packed_ its packed form. The insert below views the first and the last.
        ConvertWaveBlob(const_cast<VMKWAVE &>(*wave), waveBlob_, true);
        packed = zip_.Compress(waveBlob_, WAVE_BLOB_SIZE, DB_WORK_BUFFER_SIZE, packed_);
        if (packed < 0)
            return false;
    }
    // The blobs stay in the buffers until the statement has run.
    return Execute(path, InsertStatement(result, waveCount, packed, false));
}

bool TDBModule::StoreResult(const QString &path, const VMKWAVE &wave)
{
    return StoreCollected(path, wave) != TStoreOutcome::Failed;
}

// Stores a result once under its key. A new key is inserted with whatever wave there is; a known
// key without a wave receives one if at least 2 samples have come; a known key in any other case
// is left alone. Collecting the same result twice therefore makes no second row.
TStoreOutcome TDBModule::StoreCollected(const QString &path, const VMKWAVE &wave)
{
    const QString file = PathFor(path, wave.Nume);
    int storedSamples = 0;
    TSqlStatement exists(QStringLiteral("select WaveCnt from Data"));
    if (OpenOrCreate(file) && QueryFirstInt(file, exists.Append(KeyClause(wave.Nume)), &storedSamples)) {
        if (storedSamples != 0 || ClampedSampleCount(wave) < 2)
            return TStoreOutcome::AlreadyStored;
        return StoreWave(file, wave) ? TStoreOutcome::WaveAdded : TStoreOutcome::Failed;
    }
    if (LastErrorCode() != TMdbError::None)
        OpenOrCreate(file);   // the test failed, not just found nothing: look at the table again
    Busy(true);
    const bool ok = Insert(file, &wave, wave.Nume);
    Busy(false);
    return ok ? TStoreOutcome::Stored : TStoreOutcome::Failed;
}

bool TDBModule::StoreNumerical(const QString &path, const VMKNUME &result)
{
    return StoreRowOnce(path, result, 0, QByteArray()) != TRowStore::Failed;
}

bool TDBModule::StoreWave(const QString &path, const VMKWAVE &wave)
{
    ConvertWaveBlob(const_cast<VMKWAVE &>(wave), waveBlob_, true);
    const int packed = zip_.Compress(waveBlob_, WAVE_BLOB_SIZE, DB_WORK_BUFFER_SIZE, packed_);
    if (packed < 0)
        return false;
    // The view of packed_ stays valid even when the row must be created first, because
    // StoreNumerical encodes into work_ and leaves packed_ alone. A change there that used packed_
    // would store the wrong wave.
    return StorePackedWave(path, wave, QByteArray::fromRawData(reinterpret_cast<const char *>(packed_), packed));
}

QByteArray TDBModule::PackWave(const VMKWAVE &wave, TCompress &zip)
{
    std::vector<uint8_t> blob(static_cast<size_t>(WAVE_BLOB_SIZE));
    std::vector<char> packed(static_cast<size_t>(DB_WORK_BUFFER_SIZE));
    return PackWave(wave, zip, blob.data(), packed.data());
}

// Works on the buffers and the zlib object it is given and on none of the module's. The caller
// provides WAVE_BLOB_SIZE bytes for blob and DB_WORK_BUFFER_SIZE for packed. A failure gives an
// empty array, which StorePackedWave refuses.
QByteArray TDBModule::PackWave(const VMKWAVE &wave, TCompress &zip, uint8_t *blob, char *packed)
{
    ConvertWaveBlob(const_cast<VMKWAVE &>(wave), blob, true);
    const int n = zip.Compress(blob, WAVE_BLOB_SIZE, DB_WORK_BUFFER_SIZE, packed);
    return n < 0 ? QByteArray() : QByteArray(packed, n);
}

bool TDBModule::StorePackedWave(const QString &path, const VMKWAVE &wave, const QByteArray &packed)
{
    return StorePackedWave(path, wave.Nume, ClampedSampleCount(wave), packed);
}

bool TDBModule::StorePackedWave(const QString &path, const VMKNUME &key, int samples, const QByteArray &packed)
{
    if (packed.isEmpty())
        return false;
    const QString file = PathFor(path, key);
    // False only says the file was made just now; a file that cannot be made fails the update.
    OpenOrCreate(file);
    Busy(true);
    TSqlStatement update(QStringLiteral("update Data set WaveCnt = ?, Wave = ?"),
                         {TSqlValue::Int(samples), TSqlValue::Bytes(packed)});
    update.Append(KeyClause(key));
    // The row is nearly always there already (its numerical part came first): one update finds
    // and fills it.
    int updated = ExecuteCount(file, update);
    if (updated == 0) {
        // No row of the key yet: the numerical part is stored first, then the wave.
        updated = StoreNumerical(file, key) ? ExecuteCount(file, update) : -1;
    }
    Busy(false);
    return updated > 0;
}

TDBModule::TRowStore TDBModule::StoreNumericalWithWave(const QString &path, const VMKNUME &result, int samples,
                                                       const QByteArray &packed)
{
    // A count of 0 would make the insert leave the wave out and still report success, so it is
    // refused beforehand.
    if (samples <= 0 || packed.isEmpty())
        return TRowStore::Failed;
    return StoreRowOnce(path, result, samples, packed);
}

// Inserts a row unless its key is there already. An existing row keeps its wave as it is, even
// when this call brings one. Zero samples with an empty array store the numerical part alone.
TDBModule::TRowStore TDBModule::StoreRowOnce(const QString &path, const VMKNUME &result, int samples,
                                             const QByteArray &packed)
{
    const QString file = PathFor(path, result);
    if (OpenOrCreate(file) && RecordExists(file, result))
        return TRowStore::AlreadyThere;
    // The test may have failed instead of finding nothing. Another open gives a missing table the
    // chance to be made before the insert.
    if (LastErrorCode() != TMdbError::None)
        OpenOrCreate(file);
    VMKNUME copy = result;
    ConvertNumericalBlob(copy, work_, true, DB_WORK_BUFFER_SIZE);
    Busy(true);
    const bool ok = Execute(file, InsertStatement(result, samples,
                                                  QByteArray::fromRawData(reinterpret_cast<const char *>(work_),
                                                                          NUMERICAL_BLOB_SIZE),
                                                  packed));
    Busy(false);
    return ok ? TRowStore::Stored : TRowStore::Failed;
}

bool TDBModule::DropWave(const QString &path, const VMKNUME &key)
{
    const QString file = PathFor(path, key);
    // Count and wave change in one statement, so no reader sees samples announced without a wave.
    // No row of this key gives false.
    TSqlStatement update(QStringLiteral("update Data set WaveCnt = 0, Wave = null"));
    Busy(true);
    const bool ok = ExecuteCount(file, update.Append(KeyClause(key))) > 0;
    Busy(false);
    return ok;
}

bool TDBModule::StoreZoneData(const QString &path, const VMKWAVE &wave, const STZONEPAIR &zone)
{
    const QString file = PathFor(path, wave.Nume);
    // A file made just now has no row that the zone lines could be added to.
    if (!OpenOrCreate(file))
        return false;
    // Each of the two lines needs at least 2 points; with fewer, the row keeps the zone data it
    // has.
    if (zone.Lower.Count < 2 || zone.Upper.Count < 2)
        return false;
    Busy(true);
    const int packed = zip_.Compress(&zone, ZONE_BLOCK_SIZE, DB_WORK_BUFFER_SIZE, packed_);
    bool ok = false;
    if (packed >= 0) {
        TSqlStatement update(QStringLiteral("update Data set ZoneData = ?"),
                             {TSqlValue::Bytes(QByteArray::fromRawData(
                                 reinterpret_cast<const char *>(packed_), packed))});
        // An update that finds no row of the result's key stores nothing: false, as a failed
        // existence test would give.
        ok = ExecuteCount(file, update.Append(KeyClause(wave.Nume))) > 0;
    }
    Busy(false);
    return ok;
}

// Builds the insert without running it. A wave that cannot be packed gives an empty statement,
// which the caller has to tell from a usable one.
TSqlStatement TDBModule::BuildInsertSql(const VMKWAVE &wave)
{
    VMKNUME copy = wave.Nume;
    ConvertNumericalBlob(copy, work_, true, DB_WORK_BUFFER_SIZE);
    int waveCount = 0;
    int packed = 0;
    if (wave.SampleCount != 0) {
        waveCount = ClampedSampleCount(wave);
        ConvertWaveBlob(const_cast<VMKWAVE &>(wave), waveBlob_, true);
        packed = zip_.Compress(waveBlob_, WAVE_BLOB_SIZE, DB_WORK_BUFFER_SIZE, packed_);
        if (packed < 0)
            return TSqlStatement();
    }
    // The statement owns copies of its blobs, because the next call fills the same buffers again
    // while this one may still be waiting to run.
    return InsertStatement(wave.Nume, waveCount, packed, true);
}

// ---- reading ----

int TDBModule::CountRecords(const QString &path, const TSqlStatement &condition)
{
    return TMdb::CountRecords(path, condition, QStringLiteral("Data"));
}

// Fills the numerical record from the cursor's current row and is the first step of each full
// read. Columns 0 and 10 are taken by position, so the cursor must come from a "select *". Both
// checks come before the conversion, so a refused row leaves the record unchanged.
bool TDBModule::DecodeRow(VMKNUME &result, MDBFIND &cursor)
{
    std::memset(work_, 0, sizeof work_);
    const int n = FieldBlob("Numerical", work_, DB_WORK_BUFFER_SIZE, cursor);
    if (n < NUMERICAL_BLOB_MINIMUM)
        return false;
    const int waveCount = FieldInt(10, cursor);
    if (waveCount < 0 || waveCount > WAVE_SAMPLE_MAX)
        return false;
    // The stored length n goes in as the capacity, which lets the converter see whether the last
    // fields are present.
    ConvertNumericalBlob(result, work_, false, n);
    result.RecNo = FieldInt(0, cursor);
    // The column wins over the count inside the blob: StorePackedWave and DropWave change the
    // column and leave the numerical blob as it was.
    result.WaveCnt = int16_t(waveCount);
    return true;
}

bool TDBModule::ReadWavePart(MDBFIND &cursor, VMKWAVE &wave)
{
    // The wave part is always rewritten: a row without a wave must not show the previous one.
    std::memset(reinterpret_cast<uint8_t *>(&wave) + sizeof(VMKNUME), 0,
                sizeof(VMKWAVE) - sizeof(VMKNUME));
    // The count was set by DecodeRow just before; called without it, this test would go by an old
    // record.
    if (wave.Nume.WaveCnt == 0)
        return true;
    const int n = FieldBlob("Wave", work_, DB_WORK_BUFFER_SIZE, cursor);
    if (n <= 0)
        return false;
    const int unpacked = zip_.Decompress(work_, n, WAVE_BLOB_SIZE, waveBlob_);
    // A complete wave unpacks to exactly this size, whatever its number of samples, so a shorter
    // result is refused as well.
    if (unpacked != WAVE_BLOB_SIZE)
        return false;
    if (ConvertWaveBlob(wave, waveBlob_, false) < 0) {
        std::memset(reinterpret_cast<uint8_t *>(&wave) + sizeof(VMKNUME), 0,
                    sizeof(VMKWAVE) - sizeof(VMKNUME));
        return false;
    }
    return true;
}

bool TDBModule::ReadRecord(const QString &path, int recNo, STZONEPAIR *zone, VMKWAVE &wave)
{
    MDBFIND cursor;
    if (!TMdb::OpenQuery(path, TSqlStatement(QStringLiteral("select * from Data where RecNo = ?"),
                                             {TSqlValue::Int(recNo)}),
                         cursor)) {
        TMdb::CloseQuery(cursor);
        return false;
    }
    std::memset(static_cast<void *>(&wave), 0, sizeof wave);
    bool ok = DecodeRow(wave.Nume, cursor) && ReadWavePart(cursor, wave);
    // Zone lines travel with waves: a row without a wave leaves the caller's block alone.
    if (ok && zone && wave.Nume.WaveCnt != 0)
        ok = ReadZonePart(cursor, *zone);
    TMdb::CloseQuery(cursor);
    return ok;
}

bool TDBModule::ReadZonePart(MDBFIND &cursor, STZONEPAIR &zone)
{
    std::memset(static_cast<void *>(&zone), 0, sizeof zone);
    const int n = FieldBlob("ZoneData", work_, DB_WORK_BUFFER_SIZE, cursor);
    if (n < 0)
        return false;
    // No zone data is a normal case: the block stays zeroed and the read succeeds.
    if (n == 0)
        return true;
    if (zip_.Decompress(work_, n, ZONE_BLOCK_SIZE, &zone) != ZONE_BLOCK_SIZE) {
        // The stream is unpacked straight into the caller's block, so a failure may leave part of
        // it filled; clearing it again hides such a remainder.
        std::memset(static_cast<void *>(&zone), 0, sizeof zone);
        return false;
    }
    return true;
}

bool TDBModule::CheckRows(const QString &path, QStringList *findings)
{
    QStringList found;
    MDBFIND cursor;
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR zone;
    bool more = TMdb::OpenQuery(path, TSqlStatement(QStringLiteral("select * from Data order by RecNo")),
                                cursor);
    while (more) {
        const int recNo = FieldInt(0, cursor);
        const char *part = nullptr;
        // The order matters, as the wave check needs the count from DecodeRow. Only the first
        // unreadable part of a row is reported, and the walk goes on to the next row.
        if (!DecodeRow(wave->Nume, cursor))
            part = "numerical values";
        else if (!ReadWavePart(cursor, *wave))
            part = "wave";
        else if (!ReadZonePart(cursor, zone))
            part = "zone lines";
        if (part)
            found << QStringLiteral("RecNo %1: %2 unreadable").arg(recNo).arg(QLatin1String(part));
        more = MoveNext(cursor);
    }
    // The loop also ends when moving on fails. This flag tells such a break from the end of the
    // table, which would otherwise look like a clean result.
    if (cursor.failed)
        found << QStringLiteral("rows cannot be walked: %1").arg(LastError());
    TMdb::CloseQuery(cursor);
    if (findings)
        *findings = found;
    return found.isEmpty();
}

bool TDBModule::OpenQuery(const QString &path, const TSqlStatement &condition)
{
    TSqlStatement statement(QStringLiteral("select * from Data"));
    // The walk runs on the module's one cursor. A successful open already stands on the first row,
    // so callers read first and then call NextRecord; opening another query here gives up the walk
    // in progress.
    return TMdb::OpenQuery(path, statement.Append(condition), cursor_);
}

bool TDBModule::NextRecord()
{
    return MoveNext(cursor_);
}

bool TDBModule::CloseQuery()
{
    return TMdb::CloseQuery(cursor_);
}

bool TDBModule::ReadNumerical(VMKNUME &result)
{
    return DecodeRow(result, cursor_);
}

bool TDBModule::ReadNumericalAndWave(VMKWAVE &wave)
{
    return DecodeRow(wave.Nume, cursor_) && ReadWavePart(cursor_, wave);
}

int TDBModule::ListRecNos(const QString &path, const TSqlStatement &condition, int n,
                          int32_t *recNos)
{
    if (n <= 0 || !recNos)
        return 0;
    MDBFIND cursor;
    TSqlStatement statement(QStringLiteral("select RecNo from Data"));
    int count = 0;
    if (TMdb::OpenQuery(path, statement.Append(condition), cursor)) {
        // The array needs room for n numbers. The count is tested before the cursor moves, so with
        // n = 2 and three matching rows two are written and the third is never fetched.
        do {
            recNos[count++] = FieldInt(0, cursor);
        } while (count < n && MoveNext(cursor));
    }
    // Rows cut short by a damaged page are not all the rows there are.
    const bool failed = cursor.failed;
    TMdb::CloseQuery(cursor);
    // After -1 the array may hold some numbers already, but they are not a complete answer.
    return failed ? -1 : count;
}

bool TDBModule::RecordExists(const QString &path, const VMKNUME &result)
{
    TSqlStatement statement(QStringLiteral("select RecNo from Data"));
    return QueryExists(PathFor(path, result), statement.Append(KeyClause(result)));
}

bool TDBModule::FindRecord(const VMKNUME &key, VMKWAVE &wave)
{
    const QString path = DayFileName(key);
    // A day without a file has no such result, and testing first keeps the lookup from opening a
    // path that is not there.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    // A cursor of its own, so a walk on the module cursor survives a lookup.
    MDBFIND cursor;
    TSqlStatement statement(QStringLiteral("select * from Data"));
    bool ok = false;
    if (TMdb::OpenQuery(path, statement.Append(KeyClause(key)), cursor))
        ok = DecodeRow(wave.Nume, cursor) && ReadWavePart(cursor, wave);
    TMdb::CloseQuery(cursor);
    return ok;
}

// Finds the last stored index of each wanted unit. Bit u - 1 of units stands for unit u, so 0b101
// asks for units 1 and 3. The caller's array needs 33 entries; entry 0 is unused, and -1 stays
// where nothing was found. True means that at least one file could be opened, not that each unit
// was found.
bool LastStoredIndexes(const QString &dataFolder, int *indexes, uint32_t units)
{
    for (int u = 0; u <= 32; ++u)
        indexes[u] = -1;
    if (dataFolder.isEmpty())
        return false;
    const QFileInfoList files = QDir(dataFolder).entryInfoList({QStringLiteral("*-SP.db")}, QDir::Files,
                                                              QDir::Time);
    // Counts the units still wanted, so that the search stops at the first file that completes
    // them. With no bit set no file is opened, and the answer is false.
    int left = 0;
    for (int u = 1; u <= 32; ++u)
        left += (units >> (u - 1)) & 1;
    bool read = false;
    TMdb mdb;
    // Newest file first, one question per unit: a unit that pressed rarely is found however many
    // rows of other units came after its last one, and however many days back that was.
    for (int f = 0; f < files.size() && left > 0; ++f) {
        MDBFIND cursor;
        if (!mdb.OpenReader(files.at(f).filePath(), cursor)) {
            mdb.CloseQuery(cursor);
            continue;
        }
        read = true;
        for (int u = 1; u <= 32; ++u) {
            // A unit found in a newer file is not asked for again, so an older file cannot replace
            // its index.
            if (!((units >> (u - 1)) & 1) || indexes[u] >= 0)
                continue;
            // Answered from the key index (SpNo leads it, the row number rides along).
            const TSqlStatement newest(QStringLiteral("select Indx, max(RecNo) from Data where SpNo = ?"),
                                       {TSqlValue::Int(u)});
            // With a single max(), SQLite takes Indx from the row that holds the maximum. A unit
            // without rows still gives one row, of nulls, so the row number is tested as well.
            if (mdb.QueryOn(cursor, newest) && mdb.FieldInt(1, cursor) > 0) {
                // The mask keeps the index within 0 to 65535: a stored -1 reads as 65535 and
                // cannot be mistaken for the mark of a unit not found.
                indexes[u] = mdb.FieldInt(0, cursor) & 0xFFFF;
                --left;
            }
            // Ends this one question; the file stays open on the cursor for the next unit until
            // CloseQuery below.
            mdb.EndQuery(cursor);
        }
        mdb.CloseQuery(cursor);
    }
    return read;
}
