// What a unit keeps about itself: versions, production data, counters and battery data under the
// maintenance access, the memo, the date format, the alarm history, and the serial port test and
// monitor of the debug screens.
#include "MaintenanceRecords.h"
#include "Msge.h"
#include "TransferCleanup.h"
#include "UnitAddressMap.h"
#include "WinComms.h"

#include "DateText.h"

#include <QCoreApplication>
#include <QThread>

#include <climits>
#include <cstring>

namespace {
constexpr int16_t kMaintenanceCommand = 15;
constexpr int kMaintenanceCommandWaitMs = 200;
constexpr int kMessageNoAnswer = 6;
constexpr int kMessageNotSupported = 137;
constexpr int kFamilyUnknown = 0, kFamilySupported = 1, kFamilyNotSupported = 2;

bool ValidUnit(int unit) { return unit >= 1 && unit <= kUnitCount; }

// Shown through the message table. Off the GUI thread (a transfer job) the box is posted to it:
// no window is ever opened from a worker, and the transfer does not wait for the answer.
void ShowLinkMessage(int n)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        if (Msge)
            Msge->Warning(n);
        return;
    }
    QMetaObject::invokeMethod(app, [n] { if (Msge) Msge->Warning(n); }, Qt::QueuedConnection);
}

// The int32 at byte offset at of an item image: the unit keeps it high word first, the PC record
// as an ordinary integer. Both directions are the same exchange of the two halves.
void SwapHalves(uint8_t *item, int at)
{
    uint16_t w[2];
    std::memcpy(w, item + at, sizeof w);
    const uint16_t t = w[0];
    w[0] = w[1];
    w[1] = t;
    std::memcpy(item + at, w, sizeof w);
}

void PutLong(uint16_t *words, int32_t v)
{
    words[0] = static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16);
    words[1] = static_cast<uint16_t>(static_cast<uint32_t>(v));
}

int32_t GetLong(const uint16_t *words)
{
    return static_cast<int32_t>((static_cast<uint32_t>(words[0]) << 16) | words[1]);
}

// Byte offsets of the int32 fields inside each item (the moved distance is a float on the PC).
constexpr int kItemLongs[kMaintenanceItemCount][2] = {{12, -1}, {4, 12}, {4, -1}};
constexpr int kMovedDistanceAt = 8;   // in item 2
}

int TWinComms::ReadControllerFamily(int unit)
{
    uint16_t type = 0;
    if (!ReadWords(unit, 1, 1, kTypeWord, &type))
        return kFamilyUnknown;
    const int family = (type / 100) % 100;
    return family == 2 || family == 99 ? kFamilySupported : kFamilyNotSupported;
}

bool TWinComms::CheckControllerSupported(int unit)
{
    if (unit == 0) {
        for (auto &entry : ControllerFamily_)
            entry.store(kFamilyUnknown);
        return true;
    }
    if (!ValidUnit(unit))
        return false;
    std::atomic<int32_t> &entry = ControllerFamily_[unit - 1];
    if (entry.load() == kFamilyUnknown)
        entry.store(ReadControllerFamily(unit));
    switch (entry.load()) {
    case kFamilySupported:
        return true;
    case kFamilyNotSupported:
        ShowLinkMessage(kMessageNotSupported);
        return false;
    default:
        ShowLinkMessage(kMessageNoAnswer);   // asked again next time
        return false;
    }
}

bool TWinComms::TransferMaintenanceInfo(int unit, STMAINTENANCEINFO *info, int mode)
{
    if (!info || !ValidUnit(unit))
        return false;
    const bool writing = mode == 1;
    if (writing && !CheckControllerSupported(unit))
        return false;

    // The write image is made whole before anything is sent: a value without a unit form fails
    // the transfer with nothing changed in the unit. The caller's record stays as it is.
    uint8_t items[kMaintenanceItemCount][kMaintenanceItemBytes] = {};
    uint16_t battery[kBatteryBackupWords] = {};
    uint16_t moved[2] = {};
    uint16_t operations[2] = {};
    uint16_t hardware = 0, dateFormat = 0;
    if (writing) {
        STMAINTENANCEINFO copy = *info;
        // Minutes in the unit: hours whose minutes have no 32-bit form are refused, not wrapped.
        const int64_t minutes = int64_t(copy.BackupHours) * 60;
        if (minutes < INT32_MIN || minutes > INT32_MAX)
            return false;
        copy.BackupCounter = static_cast<int32_t>(minutes);
        copy.BatteryDateCode = static_cast<int32_t>((uint32_t(copy.BatteryDate[0]) << 24) |
                                                    (uint32_t(copy.BatteryDate[1]) << 16) |
                                                    (uint32_t(copy.BatteryDate[2]) << 8));
        copy.BackupHours = copy.BackupCounter;   // the unit keeps minutes in item 2 too
        PutLong(battery, copy.BackupCounter);
        PutLong(battery + 2, copy.BatteryDateCode);
        hardware = static_cast<uint16_t>(copy.HardwareVersion1 | (copy.HardwareVersion2 << 8));
        dateFormat = static_cast<uint16_t>(copy.DateFormat);
        bool ok = true;
        float distance = copy.MovedDistance;
        ConvertScaled(&distance, moved, 1, 1000, &ok);
        if (!ok)
            return false;
        PutLong(operations, copy.OperationCount);
        std::memcpy(items, reinterpret_cast<const uint8_t *>(&copy) + kMaintenanceItemOffset, sizeof items);
        for (int n = 0; n < kMaintenanceItemCount; ++n)
            for (int at : kItemLongs[n])
                if (at >= 0)
                    SwapHalves(items[n], at);
        std::memcpy(items[2] + kMovedDistanceAt, moved, sizeof moved);
    } else if (mode != 0) {
        return true;
    }

    // The command register and the mailbox stay this transfer's until the access is closed.
    const THandshakeClaim command = Claim(unit, THandshake::Command);
    const THandshakeClaim mailbox = command ? Claim(unit, THandshake::Mailbox) : THandshakeClaim();
    if (!mailbox)
        return false;
    uint16_t word = static_cast<uint16_t>(kMaintenanceCommand);
    if (!WriteWords(unit, 1, 1, kCommandRegister, &word) || !Wait(kMaintenanceCommandWaitMs))
        return false;
    word = 0xFFFF;
    if (!ReadWords(unit, 1, 1, kCommandRegister, &word) || word != 0)
        return false;

    bool ok = true;
    const uint16_t open = 1;
    // From the first write of the access on, every path ends with the access closed.
    ok = WriteWords(unit, 1, 1, kMaintenanceAccess, &open);
    ok = ok && WriteWords(unit, 1, 1, kMaintenanceAccess, &open);
    if (ok && writing) {
        ok = WriteWords(unit, 1, kBatteryBackupWords, kBatteryBackup, battery) &&
             WriteWords(unit, 1, 1, kHardwareVersionWord, &hardware) &&
             WriteWords(unit, 1, 1, kDateFormatWord, &dateFormat) &&
             WriteWords(unit, 1, 2, kMovedDistanceTotal, moved) &&
             WriteWords(unit, 1, 2, kOperationTotal, operations);
        for (int n = 0; ok && n < kMaintenanceItemCount; ++n) {
            uint16_t words[8];
            std::memcpy(words, items[n], sizeof words);
            ok = TransferMailboxItem(unit, n, 1, words);
        }
    } else if (ok) {
        // Each item goes into the record in PC form as soon as it has come.
        uint8_t *record = reinterpret_cast<uint8_t *>(info);
        for (int n = 0; ok && n < kMaintenanceItemCount; ++n) {
            uint16_t words[8];
            ok = TransferMailboxItem(unit, n, 0, words);
            if (!ok)
                break;
            uint8_t item[kMaintenanceItemBytes];
            std::memcpy(item, words, sizeof item);
            for (int at : kItemLongs[n])
                if (at >= 0)
                    SwapHalves(item, at);
            if (n == 2) {
                int32_t minutes = 0;
                std::memcpy(&minutes, item + 4, sizeof minutes);
                minutes /= 60;
                std::memcpy(item + 4, &minutes, sizeof minutes);
                float distance = 0.0f;
                ConvertScaled(&distance, words + kMovedDistanceAt / 2, 0, 1000);
                std::memcpy(item + kMovedDistanceAt, &distance, sizeof distance);
            }
            std::memcpy(record + kMaintenanceItemOffset + n * kMaintenanceItemBytes, item, sizeof item);
        }
        uint16_t w[2] = {};
        if (ok && (ok = ReadWords(unit, 1, 1, kTypeWord, w)))
            info->ControllerType = static_cast<int16_t>(w[0]);
        if (ok && (ok = ReadWords(unit, 1, 1, kSoftwareVersionWord, w)))
            info->SoftwareVersion = static_cast<int16_t>(w[0]);
        if (ok && (ok = ReadWords(unit, 1, 1, kDateFormatWord, w)))
            info->DateFormat = static_cast<int16_t>(w[0]);
        if (ok && (ok = ReadWords(unit, 1, 2, kMovedDistanceTotal, w)))
            ConvertScaled(&info->MovedDistance, w, 0, 1000);
        if (ok && (ok = ReadWords(unit, 1, 2, kOperationTotal, w)))
            info->OperationCount = GetLong(w);
    }
    // Closed in every case: after a failure above and after a cancel too.
    const uint16_t closed = 0;
    bool closedOk = false;
    {
        const TTransferCleanup cleanup;
        closedOk = WriteWords(unit, 1, 1, kMaintenanceAccess, &closed);
    }
    return ok && closedOk;
}

bool TWinComms::TransferMaintenanceMemo(int unit, QString *text, int mode, QString *error)
{
    if (mode != 0 && mode != 1)
        return true;
    if (!text || !ValidUnit(unit))
        return false;
    uint8_t buffer[kMemoItems * 16] = {};
    static_assert(sizeof buffer == MemoCharacters, "19 items of 16 characters");
    if (mode == 1) {
        const int n = text->size() < MemoCharacters ? int(text->size()) : MemoCharacters;
        for (int i = 0; i < n; ++i) {
            const QChar c = text->at(i);
            // One byte per character in the unit: a character beyond it would be changed into
            // another one silently, so the text is refused instead.
            if (c.unicode() > 0xFF) {
                if (error)
                    *error = QStringLiteral("the memo keeps one byte per character: \"%1\" at position %2 "
                                            "cannot be stored")
                                 .arg(c)
                                 .arg(i + 1);
                return false;
            }
            buffer[i] = static_cast<uint8_t>(c.unicode());
        }
    }
    const THandshakeClaim mailbox = Claim(unit, THandshake::Mailbox);
    if (!mailbox)
        return false;
    for (int k = 0; k < kMemoItems; ++k) {
        uint16_t words[8];
        // First character of a pair in the low byte: the PC's own order, no swap.
        std::memcpy(words, buffer + 16 * k, sizeof words);
        if (!TransferMailboxItem(unit, kMemoFirstItem + k, mode, words))
            return false;
        if (mode == 0)
            std::memcpy(buffer + 16 * k, words, sizeof words);
    }
    if (mode == 0)
        for (uint8_t b : buffer)
            text->append(QChar(static_cast<char16_t>(b)));
    return true;
}

bool TWinComms::TransferDateFormat(int unit, int32_t *value, int mode)
{
    if (mode != 0 && mode != 1)
        return true;
    if (!value)
        return false;
    uint16_t w = static_cast<uint16_t>(*value);
    if (mode == 1)
        return WriteWords(unit, 1, 1, kDateFormatWord, &w);
    if (!ReadWords(unit, 1, 1, kDateFormatWord, &w))
        return false;
    *value = static_cast<int16_t>(w);
    return true;
}

bool TWinComms::ReadControllerVersion(int unit, int *version, int *typeWord)
{
    uint16_t type = 0, soft = 0;
    if (!ReadWords(unit, 1, 1, kTypeWord, &type))
        return false;
    if (typeWord)
        *typeWord = static_cast<int16_t>(type);
    if (!ReadWords(unit, 1, 1, kSoftwareVersionWord, &soft))
        return false;
    if (version)
        *version = static_cast<int16_t>(soft);
    return true;
}

bool TWinComms::ReadUnitIdentity(int unit, QString *toolName, int *typeWord)
{
    uint16_t words[kToolTypeNameWords] = {};
    if (!ReadWords(unit, 1, kToolTypeNameWords, kToolTypeName, words))
        return false;
    SwapBytes(words, sizeof words);
    const char *bytes = reinterpret_cast<const char *>(words);
    if (toolName)
        *toolName = QString::fromLatin1(bytes, int(qstrnlen(bytes, sizeof words)));
    return ReadControllerVersion(unit, nullptr, typeWord);
}

bool TWinComms::TransferAlarmHistory(int unit, STALARMHISTORY *history, int mode)
{
    if (mode == 2) {
        const uint16_t zero = 0;
        const uint16_t companion[kAlarmHistoryCompanionWords] = {};
        static const uint16_t entries[kAlarmEntries * kAlarmEntryWords] = {};
        return WriteWords(unit, 1, 1, kAlarmPointer, &zero) &&
               WriteWords(unit, 1, kAlarmHistoryCompanionWords, kAlarmHistoryCompanion, companion) &&
               WriteWords(unit, 1, kAlarmEntries * kAlarmEntryWords, kAlarmHistory, entries);
    }
    if (mode != 0)
        return true;
    if (!history)
        return false;
    uint16_t pointer = 0;
    static_assert(kAlarmEntries == kAlarmHistoryEntries, "one output entry per unit entry");
    uint16_t ring[kAlarmEntries * kAlarmEntryWords];
    if (!ReadWords(unit, 1, 1, kAlarmPointer, &pointer) ||
        !ReadWords(unit, 1, kAlarmEntries * kAlarmEntryWords, kAlarmHistory, ring))
        return false;
    // The walk starts at the unit's pointer: one outside the ring would start it outside the
    // entries just read.
    if (pointer >= kAlarmEntries)
        return false;
    std::memset(history, 0, sizeof(STALARMHISTORY) * kAlarmHistoryEntries);
    int k = pointer;
    for (int taken = 0; taken < kAlarmEntries; ++taken) {
        k = k == 0 ? kAlarmEntries - 1 : k - 1;
        const uint16_t *e = ring + k * kAlarmEntryWords;
        if (e[0] == 0 || e[1] == 0)
            break;
        STALARMHISTORY &out = history[taken];
        out.AlarmCode = e[0];
        QDateTime when;
        const bool valid = DecodeBcdDateTime(e + 1, &when) == 1;
        out.DateTime = DateText::Encode(when);
        out.DateState = valid ? kAlarmDateValid : kAlarmDateInvalid;
        out.Detail = GetLong(e + 4);
    }
    return true;
}

bool TWinComms::TransferSerialTest(int unit, uint16_t words[2], int kind)
{
    if (!words || kind < 0 || kind > 3)
        return false;
    const uint16_t direction = words[0];
    if (kind == 0 || kind == 1) {
        // Only the four directions have commands; another value would name some other one.
        if (direction > 3)
            return false;
        const uint16_t command = static_cast<uint16_t>(direction + (kind == 0 ? 1 : 21));
        return WriteWords(unit, 1, 1, kSerialLoopCommand, &command);
    }
    if (kind == 2)
        return ReadWords(unit, 1, 2, kSerialLoopCounters, words);
    const uint16_t zero[2] = {};
    return WriteWords(unit, 1, 2, kSerialLoopCounters, zero);
}

int TWinComms::ReadSerialMonitor(int unit, int mode, uint8_t *bytes, int *position, int channelOrLast)
{
    constexpr int kRingBytes = kSerialRingWords * 2;
    if (mode == 0) {
        const uint16_t command[kSerialMonitorCommandWords] = {static_cast<uint16_t>(channelOrLast), 0, 0};
        return WriteWords(unit, 1, kSerialMonitorCommandWords, kSerialMonitorCommand, command) ? 1 : -1;
    }
    if (mode == 3) {
        const uint16_t stop = 0;
        return WriteWords(unit, 1, 1, kSerialMonitorCommand, &stop) ? 1 : -1;
    }
    if (mode != 1 && mode != 2)
        return -1;
    const int q = channelOrLast;
    if (!bytes || q < 0 || q >= kRingBytes)
        return -1;
    uint16_t positions[2] = {};
    if (!ReadWords(unit, 1, 2, kSerialMonitorPositions, positions))
        return -1;
    const int p = positions[mode - 1];
    // The ring and the caller's buffer hold 256 bytes: a position beyond them is no position.
    if (p >= kRingBytes)
        return -1;
    if (p == q)
        return 0;
    uint16_t ring[kSerialRingWords];
    if (!ReadWords(unit, 1, kSerialRingWords, kSerialMonitorRings[mode - 1], ring))
        return -1;
    SwapBytes(ring, sizeof ring);
    const uint8_t *r = reinterpret_cast<const uint8_t *>(ring);
    const int n = q > p ? p - q + kRingBytes : p - q;
    for (int i = 0; i < n; ++i)
        bytes[i] = r[(q + i) % kRingBytes];
    bytes[n] = 0;
    if (position)
        *position = p;
    return n;
}
