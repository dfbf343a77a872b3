#pragma once
// The servo-amplifier screens without a screen: the I/O bit names and how the bit buttons hold
// their state, the torque-monitor DAC rule and when monitoring restores the unit's setting, and
// the fields of the free amplifier message.
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace AmpScreens {

constexpr int kBits = 8;

// One bit button: its group index (0: never down, so neither shown nor settable; a shared
// non-zero index: at most one of them down) and its caption.
struct TAmpBit {
    int Group = 0;
    QString Caption;
};
// M3jaIOlist.dls: sections Input and Output, keys "01".."08", values "group,caption". A missing
// file or key reads "bit %2.2d" with the bit number: group 0, the number as caption.
void ReadAmpIoList(const QString &path, TAmpBit input[kBits], TAmpBit output[kBits]);
// The buttons down after a click on button bit (0..7), from the buttons down before it.
uint8_t ClickBit(const TAmpBit bits[kBits], uint8_t down, int bit);
// The buttons a bit word read from the unit shows down (group 0 buttons never).
uint8_t ShownBits(const TAmpBit bits[kBits], uint16_t word);

// Version pairs as the torque transfer returns them: (V mod 10000 div 100) << 16 | V mod 100.
// The early interface: first pair 1, second below 45.
bool EarlyTorqueInterface(int32_t versionPairs);
// The DAC a spin change sends: the gain itself on the early interface, else offset + gain x 0.1
// x target truncated towards zero. Outside 0..1023 it is shown red and never sent.
int TorqueDac(bool early, int targetVolts, int gain, int offset);
bool DacSendable(int dac);
// Gain and offset as the unit stores them: gain in the high half, the offset's 16 bits low.
int32_t PackGainOffset(int gain, int offset);
void UnpackGainOffset(int32_t value, int *gain, int *offset);
// The voltage monitor text from hundredths of a volt.
QString VoltageText(int32_t hundredths);

// Monitoring keeps the unit's DAC setting read at its start and writes it back when it ends,
// unless a Transmit stored new values after the last spin change.
class TTorqueSession {
public:
    void Start(int32_t savedSetting, int32_t versionPairs);
    void SpinChanged() { keep_ = false; }
    void Transmitted() { keep_ = true; }
    void Shown() { keep_ = true; }
    bool RestoreAtEnd() const { return !keep_; }
    int32_t Saved() const { return saved_; }
    bool Early() const { return early_; }

private:
    int32_t saved_ = 0;
    bool early_ = false;
    bool keep_ = true;
};

// The free message of the test window. The mailbox holds 17 characters of data text.
constexpr int kMaxDataText = 17;
struct TAmpMessage {
    int Unit = 0;               // decimal, 0 when not a number
    uint8_t Station = 0;        // hexadecimal digits without prefix, cut to a byte
    uint8_t Command = 0;
    uint8_t DataNo = 0;
    QByteArray Data;            // empty: no data text
};
// False (with the reason) for a data text longer than the mailbox or not ASCII.
bool ParseAmpMessage(const QString &unit, const QString &station, const QString &command, const QString &dataNo,
                     const QString &data, TAmpMessage *message, QString *refusal);
// The memo line after a successful exchange: the resulting text, or "No data OK" when empty.
QString ReplyLine(const QByteArray &text);

} // namespace AmpScreens
