// The I/V amplifier calibration (live monitor, live channel settings, stored settings per motor
// capacity) and the servo amplifier behind a unit: its pass-through and message block, alarm
// history, I/O operation and the DAC output of the torque window.
#include "AmplifierRecords.h"
#include "TransferCleanup.h"
#include "UnitAddressMap.h"
#include "WinComms.h"

#include <cstring>

namespace {
constexpr int kCalibrationWaitMs = 10;
constexpr int kPassThroughWaitMs = 30;
constexpr int kMessagePollMs = 5;
constexpr int kMessagePolls = 5;
constexpr uint16_t kPassThroughOpen = 2;
constexpr int kMessageTextWords = 9;
constexpr int kMessageTextMax = 17;          // and the zero byte that ends it
static_assert((kMessageTextMax + 1) / 2 == kMessageTextWords, "the message text fills its words");
constexpr int kReplyTextMax = 18;
constexpr int kEntryWords = 6;

void PutLong(uint16_t *words, int32_t v)
{
    words[0] = static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16);
    words[1] = static_cast<uint16_t>(static_cast<uint32_t>(v));
}

int32_t GetLong(const uint16_t *words)
{
    return static_cast<int32_t>((static_cast<uint32_t>(words[0]) << 16) | words[1]);
}

// The amplifier's numbers come as hexadecimal text: "0x" and the text read as a number, 0 when
// it is none (more than eight digits do not fit and count as none too).
int32_t HexValue(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 8)
        return 0;
    uint32_t v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return 0;
        v = (v << 4) | uint32_t(d);
    }
    return static_cast<int32_t>(v);
}

// Range and hard offset, gain and check byte: the first four words of an entry.
bool PutEntryHead(const STAMPCHANNEL &c, uint16_t *w, bool withCheckOfItsOwn)
{
    bool ok = true;
    float range = c.Range;
    TWinComms::ConvertQ16(&range, w, 1, &ok);
    w[2] = static_cast<uint16_t>(c.HardOffset);
    uint8_t check = c.Check;
    if (withCheckOfItsOwn) {
        uint8_t bytes[6];
        std::memcpy(bytes, w, sizeof bytes);
        check = TWinComms::ByteSum6(bytes);
    }
    w[3] = static_cast<uint16_t>((c.Gain << 8) | check);
    return ok;
}

void GetEntryHead(const uint16_t *w, STAMPCHANNEL *c)
{
    uint16_t range[2] = {w[0], w[1]};
    TWinComms::ConvertQ16(&c->Range, range, 0);
    c->HardOffset = static_cast<int16_t>(w[2]);
    c->Gain = static_cast<uint8_t>(w[3] >> 8);
    c->Check = static_cast<uint8_t>(w[3] & 0xFF);
}

// Older units (family 1, revision below 45) keep the DAC value in one 32-bit word pair; the
// others keep gain, offset and value apart.
struct TUnitKind {
    int family = 0, revision = 0;
    bool older = false;
    bool storesOffsetItem = false;   // the torque store writes item 0 as well
};
TUnitKind KindOf(uint16_t typeWord)
{
    const int v = static_cast<int16_t>(typeWord);
    TUnitKind k;
    k.family = (v % 10000) / 100;
    k.revision = v % 100;
    k.older = k.family == 1 && k.revision < 45;
    k.storesOffsetItem = k.family > 1 || (k.family == 1 && k.revision >= 45);
    return k;
}
}

uint8_t TWinComms::ByteSum6(const uint8_t bytes[6])
{
    unsigned sum = 0;
    for (int i = 0; i < 6; ++i)
        sum += bytes[i];
    return static_cast<uint8_t>(sum & 0xFF);
}

bool TWinComms::TransferAmpCalibration(int unit, STAMPCALDATA *data, int mode, int k)
{
    if (mode != 0 && mode != 2 && mode != 3 && mode != 4)
        return true;
    if (!data || unit < 1 || unit > kUnitCount)
        return false;
    if (mode == 0) {
        const uint16_t on = 1, offWord = 0;
        uint16_t block[kCalibrationMonitorWords];
        // The line stays ours from the switch to its reset: a poll let in during the wait would
        // hold the read back for its whole visit (a result and its wave). Collection only waits
        // the 10 ms and the three accesses; the units keep their results meanwhile.
        const int line = HoldLineOf(unit);
        if (line < 0)
            return false;
        if (!WriteWords(unit, 1, 1, kCalibrationSwitch, &on) || !Wait(kCalibrationWaitMs) ||
            !ReadWords(unit, 1, kCalibrationMonitorWords, kCalibrationMonitor, block)) {
            ReleaseLine(line);
            return false;   // the switch stays at 1; the next monitor read sets it again
        }
        STAMPCALDATA copy = *data;
        uint16_t *w = block;
        for (float &v : copy.Monitor)
            w = ConvertQ16(&v, w, 0);
        for (float &v : copy.SoftOffsetMonitor)
            w = ConvertQ16(&v, w, 0);
        for (STAMPCHANNEL &c : copy.Channel) {
            GetEntryHead(w, &c);
            ConvertQ16(&c.SoftOffset, w + 4, 0);
            w += kEntryWords;
        }
        const bool off = WriteWords(unit, 1, 1, kCalibrationSwitch, &offWord);
        ReleaseLine(line);
        if (!off)
            return false;
        *data = copy;
        return true;
    }
    if (mode == 2) {
        if (k < 0 || k > kAmpChannels)
            return false;
        uint16_t words[kCalibrationLiveWords + 1];
        bool ok = true;
        for (int c = 0; c < kAmpChannels; ++c) {
            uint16_t *w = words + c * kEntryWords;
            ok = PutEntryHead(data->Channel[c], w, false) && ok;
            float soft = data->Channel[c].SoftOffset;
            ConvertQ16(&soft, w + 4, 1, &ok);
        }
        if (!ok)
            return false;   // a value without a 16.16 form: nothing is sent
        if (k != 0) {
            // The 25th word lands in the commit word: entries and commit in one access.
            words[kCalibrationLiveWords] = static_cast<uint16_t>(k);
            return WriteWords(unit, 1, kCalibrationLiveWords + 1, kCalibrationLive, words);
        }
        if (!WriteWords(unit, 1, kCalibrationLiveWords, kCalibrationLive, words))
            return false;
        for (uint16_t c = 1; c <= kAmpChannels; ++c)
            if (!WriteWords(unit, 1, 1, kChannelCommit, &c))
                return false;
        return true;
    }
    if (k < 0 || k >= kAmpCapacities)
        return false;
    const THandshakeClaim mailbox = Claim(unit, THandshake::Mailbox);
    if (!mailbox)
        return false;
    const int items[3] = {AmpCurrentItem(k), AmpCurrentItem(k) + 1, kAmpVoltageItem};
    if (mode == 3) {
        uint16_t w[3][8];
        for (int i = 0; i < 3; ++i)
            if (!TransferMailboxItem(unit, items[i], 0, w[i]))
                return false;
        STAMPCALDATA copy = *data;
        std::memset(copy.Monitor, 0, sizeof copy.Monitor);
        std::memset(copy.SoftOffsetMonitor, 0, sizeof copy.SoftOffsetMonitor);
        GetEntryHead(w[0], &copy.Channel[AMP_U_CURRENT]);
        GetEntryHead(w[0] + 4, &copy.Channel[AMP_W_CURRENT]);
        GetEntryHead(w[1], &copy.Channel[AMP_DC_CURRENT]);
        GetEntryHead(w[2], &copy.Channel[AMP_DC_VOLTAGE]);
        // The stored settings carry no soft offset for the current channels.
        for (int c = 0; c < kAmpCurrentChannels; ++c)
            copy.Channel[c].SoftOffset = 0.0f;
        ConvertQ16(&copy.Channel[AMP_DC_VOLTAGE].SoftOffset, w[2] + 4, 0);
        *data = copy;
        return true;
    }
    // Store: one buffer for the three items in turn, so the words an item leaves alone carry
    // what the item before held (the unit's own tools read them that way). All three images are
    // made before the first is sent.
    uint16_t buffer[8] = {};
    uint16_t images[3][8];
    bool ok = PutEntryHead(data->Channel[AMP_U_CURRENT], buffer, true);
    ok = PutEntryHead(data->Channel[AMP_W_CURRENT], buffer + 4, true) && ok;
    std::memcpy(images[0], buffer, sizeof buffer);
    ok = PutEntryHead(data->Channel[AMP_DC_CURRENT], buffer, true) && ok;
    std::memcpy(images[1], buffer, sizeof buffer);
    ok = PutEntryHead(data->Channel[AMP_DC_VOLTAGE], buffer, true) && ok;
    float soft = data->Channel[AMP_DC_VOLTAGE].SoftOffset;
    ConvertQ16(&soft, buffer + 4, 1, &ok);
    std::memcpy(images[2], buffer, sizeof buffer);
    if (!ok)
        return false;
    for (int i = 0; i < 3; ++i)
        if (!TransferMailboxItem(unit, items[i], 1, images[i]))
            return false;
    return true;
}

bool TWinComms::SetAmpPassThrough(int unit, bool on)
{
    const THandshakeClaim claim = Claim(unit, THandshake::AmpMessage);
    if (!claim)
        return false;
    if (!on) {
        const uint16_t closed = 0;
        return WriteWords(unit, 1, 1, kAmpPassThrough, &closed);
    }
    uint16_t shown = 0;
    if (!ReadWords(unit, 1, 1, kAmpPassThrough, &shown))
        return false;
    if (shown == kPassThroughOpen)
        return true;   // already open: writing 1 again would disturb nothing but costs 30 ms
    const uint16_t open = 1;
    if (!WriteWords(unit, 1, 1, kAmpPassThrough, &open) || !Wait(kPassThroughWaitMs) ||
        !ReadWords(unit, 1, 1, kAmpPassThrough, &shown))
        return false;
    return shown == kPassThroughOpen;
}

bool TWinComms::ExchangeAmpMessage(int unit, uint8_t exchange, QByteArray *text, uint8_t dataNo, uint8_t command)
{
    if (!text || unit < 1 || unit > kUnitCount)
        return false;
    // The block holds 17 characters and the zero that ends them; a longer text would lose its end.
    if (text->size() > kMessageTextMax || text->contains('\0'))
        return false;
    const THandshakeClaim claim = Claim(unit, THandshake::AmpMessage);
    if (!claim)
        return false;
    uint16_t block[kAmpMessageWords] = {};
    block[0] = static_cast<uint16_t>((command << 8) | dataNo);
    block[1] = static_cast<uint16_t>(exchange << 8);
    block[2] = 2;
    block[3] = 1;
    for (int i = 0; i < text->size(); ++i) {
        const auto b = static_cast<uint8_t>(text->at(i));
        block[4 + i / 2] = static_cast<uint16_t>(block[4 + i / 2] | (i % 2 ? b : b << 8));
    }
    if (!WriteWords(unit, 1, kAmpMessageWords, kAmpMessageBlock, block))
        return false;
    for (int poll = 0;; ++poll) {
        if (!ReadWords(unit, 1, kAmpMessageWords, kAmpMessageBlock, block))
            return false;
        if (block[3] == 0)
            break;
        if ((block[3] & 0xFF) == 0xFF)
            return false;   // the unit or the amplifier refused it
        if (poll + 1 >= kMessagePolls || !Wait(kMessagePollMs))
            return false;
    }
    QByteArray reply;
    for (int i = 0; i < kReplyTextMax; ++i) {
        const uint16_t w = block[4 + i / 2];
        const char c = static_cast<char>(i % 2 ? w & 0xFF : w >> 8);
        if (c == 0)
            break;
        reply.append(c);
    }
    if (!reply.isEmpty())
        *text = reply;
    return true;
}

bool TWinComms::ExchangeAmpRaw(int unit, uint8_t exchange, QByteArray *text, uint8_t dataNo, uint8_t command)
{
    const THandshakeClaim claim = Claim(unit, THandshake::AmpMessage);
    if (!claim || !SetAmpPassThrough(unit, true))
        return false;
    const bool ok = ExchangeAmpMessage(unit, exchange, text, dataNo, command);
    const TTransferCleanup cleanup;
    SetAmpPassThrough(unit, false);
    return ok;
}

bool TWinComms::TransferAmpAlarmHistory(int unit, STM3JAALARM *alarms, bool clear)
{
    if (!alarms)
        return false;
    const THandshakeClaim claim = Claim(unit, THandshake::AmpMessage);
    if (!claim || !SetAmpPassThrough(unit, true))
        return false;
    bool ok = true;
    if (clear) {
        QByteArray text("7NU8");
        ok = ExchangeAmpMessage(unit, 0, &text, 0x20, 0x82);
    } else {
        std::memset(alarms, 0, sizeof *alarms);
        for (int i = 0; ok && i < kAmpAlarmEntries; ++i) {
            QByteArray number, time;
            ok = ExchangeAmpMessage(unit, 0, &number, static_cast<uint8_t>(0x10 + i), 0x33);
            if (ok)
                alarms->Entry[i].AlarmNumber = HexValue(number);
            ok = ok && ExchangeAmpMessage(unit, 0, &time, static_cast<uint8_t>(0x20 + i), 0x33);
            if (ok)
                alarms->Entry[i].Time = HexValue(time);
        }
    }
    const TTransferCleanup cleanup;
    SetAmpPassThrough(unit, false);
    return ok;
}

bool TWinComms::TransferAmpIo(int unit, int32_t values[2], int mode, int type)
{
    if (mode != 0 && mode != 1)
        return true;
    if (!values)
        return false;
    uint16_t w[2] = {};
    switch (type) {
    case 0:
    case 1:
    case 2:
        if (mode == 1) {
            w[0] = static_cast<uint16_t>(type);
            return WriteWords(unit, 1, 1, kAmpIoOperation, w);
        }
        if (!ReadWords(unit, 1, 1, kAmpIoOperation, w))
            return false;
        values[0] = w[0];
        return true;
    case 4:
        if (mode == 1) {
            w[0] = static_cast<uint16_t>(values[0]);
            w[1] = static_cast<uint16_t>(values[1]);
            return WriteWords(unit, 1, 2, kAmpInputBits, w);
        }
        if (!ReadWords(unit, 1, 2, kAmpInputBits, w))
            return false;
        values[0] = w[0];
        values[1] = w[1];
        return true;
    case 5:
    case 6: {
        const TWordAddress &bits = type == 5 ? kAmpInputBits : kAmpOutputBits;
        if (mode == 1) {
            w[0] = static_cast<uint16_t>(values[0]);
            return WriteWords(unit, 1, 1, bits, w);
        }
        if (!ReadWords(unit, 1, 1, bits, w))
            return false;
        values[0] = w[0];
        return true;
    }
    default:
        return true;
    }
}

bool TWinComms::TransferAmpTorque(int unit, int32_t *value, int type)
{
    if (!value)
        return false;
    uint16_t typeWord = 0;
    if (!ReadWords(unit, 1, 1, kTypeWord, &typeWord))
        return false;
    const TUnitKind kind = KindOf(typeWord);
    uint16_t w[2] = {};
    // The DAC settings take effect when the unit is told with command 18; it is written without
    // waiting for the unit, and its write is the transfer's result.
    auto takeOver = [&]() {
        const THandshakeClaim command = Claim(unit, THandshake::Command);
        const uint16_t code = static_cast<uint16_t>(kDacTakeOverCommand);
        return command && WriteWords(unit, 1, 1, kCommandRegister, &code);
    };
    switch (type) {
    case 0:
        if (kind.older) {
            if (!ReadWords(unit, 1, 2, kDacValueOlder, w))
                return false;
        } else if (!ReadWords(unit, 1, 2, kDacGainOffset, w)) {
            return false;
        }
        *value = GetLong(w);
        return SetAmpPassThrough(unit, true);
    case 1: {
        QByteArray text;
        if (!ExchangeAmpMessage(unit, 0, &text, 0x86, 0x01))
            return false;
        *value = HexValue(text.mid(4, 8));
        return true;
    }
    case 2:
        SetAmpPassThrough(unit, false);
        return true;
    case 3:
        if (kind.older) {
            PutLong(w, *value);
            if (!WriteWords(unit, 1, 2, kDacValueOlder, w))
                return false;
        } else {
            w[0] = static_cast<uint16_t>(*value);
            if (!WriteWords(unit, 1, 1, kDacValueNewer, w))
                return false;
        }
        return takeOver();
    case 4: {
        const int16_t gain = static_cast<int16_t>(static_cast<uint32_t>(*value) >> 16);
        const int16_t offset = static_cast<int16_t>(*value & 0xFFFF);
        const THandshakeClaim mailbox = Claim(unit, THandshake::Mailbox);
        if (!mailbox)
            return false;
        uint16_t item[8];
        if (!TransferMailboxItem(unit, 1, 0, item))
            return false;
        PutLong(item + 6, gain);
        if (!TransferMailboxItem(unit, 1, 1, item))
            return false;
        if (kind.storesOffsetItem) {
            w[0] = static_cast<uint16_t>(gain);
            w[1] = static_cast<uint16_t>(offset);
            if (!WriteWords(unit, 1, 2, kDacGainOffset, w) || !TransferMailboxItem(unit, 0, 0, item))
                return false;
            PutLong(item + 6, offset);
            if (!TransferMailboxItem(unit, 0, 1, item))
                return false;
        }
        return takeOver();
    }
    case 6:
        if (kind.older) {
            uint16_t item[8];
            if (!TransferMailboxItem(unit, 1, 0, item))
                return false;
            *value = static_cast<int32_t>(static_cast<uint32_t>(item[7]) << 16);
            return true;
        }
        if (!ReadWords(unit, 1, 2, kDacGainOffset, w))
            return false;
        *value = GetLong(w);
        return true;
    case 7:
        *value = static_cast<int32_t>(kind.family * 65536 + (kind.revision & 0xFFFF));
        return true;
    case 8:
        PutLong(w, *value);
        return WriteWords(unit, 1, 2, kind.older ? kDacValueOlder : kDacGainOffset, w);
    default:
        return true;
    }
}
