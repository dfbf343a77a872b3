#pragma once
// The record <-> controls logic of the unit setting windows (clock, date format, serial ports,
// JOG speeds ...), reachable without a screen. A control's choice is its list index, -1 for
// "no choice"; a window only copies these to and from its widgets.
#include "UnitSettingRecords.h"
#include "UnitStateRecords.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace UnitSetting {

// "01" .. "32", item i carrying unit i + 1.
QStringList UnitListTexts();

// ---- clock and date format ----
// Year (four digits), month, day, hour, minute, second as plain decimal numbers.
std::array<QString, 6> ClockPanelTexts(const QDateTime &clock);
// The date-format list index of the unit's word (0 yymmdd, 1 ddmmyy, 2 mmddyy); -1 for another.
int DateFormatIndex(int32_t word);
QStringList DateFormatItems();

// ---- serial ports ----
// Channel numbers: 1 RS-232C channel 1, 2 RS-485, 3 RS-232C channel 2 (record Channel[n - 1],
// words R000100 + 4 (n - 1)).
constexpr int kSerialChannels = 3;
constexpr int32_t kDevicePcApp = 0x00000000;
constexpr int32_t kDevicePcAppAscii = 0x00010007;
constexpr int32_t kDeviceVmk = 0x00020001;
constexpr int32_t kDevicePrinter = 0x00020005;
constexpr int32_t kDeviceLedDisplay = 0x0002000B;
constexpr int32_t kDeviceServoAmplifier = 0x00030000;
// The rate an LED display runs at, whatever was chosen.
constexpr int kLedDisplayBaud = 19200;

struct TSerialDevice {
    int32_t code;
    const char *name;
    bool offered[kSerialChannels];   // by the port window, per channel 1..3
};
// Every named device; the backup's others view names the codes of an image with it.
const std::vector<TSerialDevice> &SerialDevices();
// The device's name, empty for a code without one.
QString SerialDeviceName(int32_t code);
// The port window's lists of a channel (1..3), in their order.
std::vector<int32_t> SerialDeviceItems(int channel);
QStringList SerialDeviceItemNames(int channel);
std::vector<int> SerialBaudItems(int channel);
QString SerialChannelName(int channel);
// The 32-bit device code of a channel's words (high word first).
int32_t DeviceCode(const STPORTCHANNEL &channel);

struct TPortChoices {
    int baud[kSerialChannels] = {-1, -1, -1};     // index in SerialBaudItems(channel)
    int device[kSerialChannels] = {-1, -1, -1};   // index in SerialDeviceItems(channel)
    int trigger = -1;                             // 0 program end, 1 communication
};
// What the lists show for a record read from the unit: a rate or code the list does not offer
// leaves it without a choice.
TPortChoices PortChoicesFromRecord(const STPORTSETTING &record);
// True when the channel's baud list may be changed: not for an LED display, whose rate is fixed.
bool BaudListEnabled(int channel, int deviceIndex);
// The device rule: choosing an LED display fixes the rate at 19200 (the choices' baud index).
void ApplyDeviceRule(TPortChoices &choices, int channel);
// The record a Transmit writes. A baud list or the trigger without a choice would write rate 0
// or trigger 0 and cut the channel's link: refused, *refusal names what lacks a choice. A device
// list without a choice writes code 0.
bool PortRecordFromChoices(const TPortChoices &choices, STPORTSETTING *record, QString *refusal);

// ---- decimal fields ----
// "12.34" -> 1234 hundredths, without going through binary fractions (0.29 -> 29); decimals after
// the second are cut off. An optional sign, "." or "," as separator; false for anything else or
// outside int32.
bool ParseHundredths(const QString &text, int32_t *hundredths);
QString HundredthsText(int32_t hundredths);

// ---- JOG speeds ----
constexpr int kJogSpeeds = 4;
// A JOG speed word counts 0.01 mm/s in 16 bits: 327.67 mm/s is the most it holds.
constexpr int32_t kJogSpeedMaxHundredths = 32767;
constexpr int kJogThrustMin = 5, kJogThrustMax = 100;
struct TJogFields {
    QString speeds[kJogSpeeds];
    QString thrust;
    QString toolType;
};
// speedFormat: the speed display format (FormatDisplayValue).
TJogFields JogFieldsFromRecord(const STJOGSETTING &jog, const QString &speedFormat);
// The speed keypad's maximum: the unit's maximum speed, but never above what a word holds.
double JogSpeedKeypadMax(float unitMaximumSpeed);
// Fills the speeds and the thrust of *jog from the fields: a speed that is not a number is 0, a
// thrust that is not an integer is 1. A speed above 327.67 mm/s (or below 0) would wrap in its
// word: refused, *refusal names the field, nothing filled.
bool JogRecordFromFields(const TJogFields &fields, STJOGSETTING *jog, QString *refusal);

// ---- home position ----
constexpr int kHomeTables = 32;
constexpr double kSystemHomeLimit = 2.0;   // mm either way
struct THomeFields {
    QString system;        // the system home offset, empty when unknown
    int table = -1;        // Pn index (table number - 1), -1 for none
    QString user;          // the chosen entry's value, empty when there is none
};
// What the window shows after a read. entry is what the unit holds as its table number, or
// INT32_MIN when the read did not get that far. A table number outside 1..32 names no entry: the
// offset is shown, Pn has no choice and the user home stays empty; *shown is true then too.
THomeFields HomeFieldsFromRead(bool ok, float systemHome, float userHome, int32_t entry,
                               const QString &strokeFormat, bool *shown);

// ---- area signals ----
constexpr int kAreas = 4;
// Cells [area][0 upper, 1 lower] of the unit's eight values (upper, lower per area).
using TAreaCells = std::array<std::array<QString, 2>, kAreas>;
TAreaCells AreaCellsFromValues(const float values[2 * kAreas], const QString &strokeFormat);
// The values to write; a cell that is not a number is 0. Returns 0 when every area's lower
// stroke is at most its upper stroke, else the first area (1..4) where it is above.
int AreaValuesFromCells(const TAreaCells &cells, float values[2 * kAreas]);

// ---- other options ----
// The option lists of the "Others setting" window in record order; Lsi (2) and AutoSkipValue
// (11) are keypad fields, Filt (4) is hidden and keeps the unit's value.
enum TOtherOption {
    OTHER_TRCI, OTHER_TRMT, OTHER_LSI, OTHER_ZECA, OTHER_FILT, OTHER_PJ_WAIT, OTHER_HISTORY, OTHER_F_LDRT,
    OTHER_JUDGING, OTHER_AUTO_MOVE, OTHER_AUTO_SKIP, OTHER_AUTO_SKIP_VALUE, OTHER_P_LDRT, OTHER_CONTROLS
};
// The items of option list o (empty for the two keypad fields) and its label.
QStringList OtherOptionItems(int option);
QString OtherOptionLabel(int option);
struct TOtherChoices {
    int list[OTHER_CONTROLS];     // item index per list, -1 for none (unused for the fields)
    QString lsi, autoSkipValue;   // the keypad fields' texts
    int16_t filter = 1;           // the hidden multiplier: the unit's value once received
    TOtherChoices() { std::fill(list, list + OTHER_CONTROLS, -1); }
};
TOtherChoices OtherChoicesFromRecord(const STOTHERSETTING &record);
// The record to write. A list without a choice (before the first Receive, or a unit value the
// list does not offer) is refused, *refusal naming it: nothing would say what to send for it.
bool OtherRecordFromChoices(const TOtherChoices &choices, STOTHERSETTING *record, QString *refusal);

// ---- collection forgetting ----
constexpr int kForgettingUnits = 32;
// Per unit (index unit - 1): the numerical and wave flags as the grid holds them, "0" or "1".
using TForgettingCells = std::array<std::array<QString, 2>, kForgettingUnits>;
// The unit words (bit 0 numerical, bit 1 wave) into cells, and back: a cell that is not a
// number counts as 0, other bits are written as 0.
TForgettingCells ForgettingCellsFromWords(const int32_t words[kForgettingUnits]);
void ForgettingWordsFromCells(const TForgettingCells &cells, int32_t words[kForgettingUnits]);
// What a cell draws: "No"/"Yes" for a unit enabled for collection, "--" for any other.
QString ForgettingCellText(const QString &cell, bool enabled);

// ---- fieldbus ----
constexpr int kAnybusOctets = 12;             // IP address, subnet mask, gateway
constexpr int kStationNameLength = 16;
// Units whose type word is below this have no static extension modes.
constexpr int kStaticExtensionMinType = 10254;
QStringList AnybusKindItems();
QStringList AnybusExtensionItems();
struct TAnybusControls {
    int use = -1, sig = -1, mon = -1, extension = -1, comCheck = -1;   // choices, -1 none
    bool useIp = false, useStationName = false;
    QString octets[kAnybusOctets];
    QString stationName;
};
TAnybusControls AnybusControlsFromRecord(const STANYBUSSETTING &record);
// True when the chosen extension mode is a static one (the unit's type is checked first).
bool AnybusStaticExtension(int extension);
// The record a Transmit writes: stop-signal source always 0, each octet the low 8 bits of its
// number (0 when none). Refused with *refusal naming it: Use, Mon, the extension list or
// ComCheck without a choice; a station name above 16 characters or with a character that is
// not printable ASCII (the unit keeps one byte per character).
bool AnybusRecordFromControls(const TAnybusControls &controls, STANYBUSSETTING *record, QString *refusal);

} // namespace UnitSetting
