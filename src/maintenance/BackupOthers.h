#pragma once
// The others view of a backup image: the settings no other view shows (serial ports, fieldbus,
// JOG speeds, home positions, area signals, measuring options, PC watch flags, the fieldbus
// static item codes), as the texts and choices the view's controls show.
#include "BackupImage.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TPrintLayout;

namespace Backup {

struct TOthersFormats {
    QString speed = QStringLiteral("%1.2f");
    QString stroke = QStringLiteral("%1.2f");
    QChar decimalSeparator = QLatin1Char('.');
};

// The item lists of the view's radio groups and drop-down lists, in their order.
QStringList PrinterTriggerItems();      // "Program end", "Communication"
QStringList AnybusUseItems();           // "Wire", "AnyBus"
QStringList StopSignalItems();          // "Wire", "AnyBus", "Both"
QStringList ExtensionItems();           // "Normal", "Quadruple", "Static normal", "Static quadruple"
QStringList FLdrtItems();               // "F.LDRT", "B.LDRT", "Register"
QStringList PLdrtItems();               // "P.LDRT", "Register"
QStringList UserHomeItems();            // "01" .. "32"
QStringList AreaRowNames();             // "Area 1" .. "Area 4"
// The item's text, empty for an index outside the list (nothing chosen).
QString ItemText(const QStringList &items, int index);

struct TOthersValues {
    // "Port setting": channels in the words' order: RS-232C CH1 (R000100), RS-485 (R000104),
    // RS-232C CH2 (R000108).
    QString baud[3];
    QString device[3];
    int printerTrigger = -1;            // item R000685 - 1
    // "Anybus".
    int anybusUse = -1;                 // R000015
    int stopSignal = -1;                // R000014 (hidden)
    int extension = -1;                 // R000022
    QString deviceType;                 // R000013
    int ip[4] = {}, mask[4] = {}, gateway[4] = {};
    QString comCheck;                   // R000023
    bool useStationName = false;        // R000029
    QString stationName;                // R000030..R000037
    // "JOG speed".
    QString jog[4];
    QString jogThrust;
    // "Home position".
    QString sysHome;
    QString userHome[32];
    // "Area signal".
    QString areaUpper[4], areaLower[4];
    // "Others".
    QString samplingInterval, meanTimes, loadStrokeInterval, zeroCal, pjWait, operationHistory;
    int useFLdrt = -1, usePLdrt = 0;
    QString judgingMethod;
    // "PC watch".
    QString pcNumerical, pcWave;
};

TOthersValues OthersValues(const STBACKUPIMAGE &image, const TOthersFormats &formats = {});

// The static item grid: 8 banks x 14 rows of the 16 words a bank has.
constexpr int kStaticBanks = 8;
constexpr int kStaticRowsPerBank = 14;
constexpr int kStaticRows = kStaticBanks * kStaticRowsPerBank;
constexpr uint16_t kStaticCodeNotSet = 254;
// direction 0 Input (R000400), 1 Output (R000530); row 1..112 of the grid. -1 outside.
int StaticCode(const STBACKUPIMAGE &image, int direction, int row, int rowsPerBank = kStaticRowsPerBank);
// The code's cell text: "%04X", empty for 254.
QString StaticCodeText(int code);

// The item text of a code in a direction (the fieldbus static item names); empty when unknown.
using TStaticItemText = std::function<QString(int direction, int code)>;

// Labelled lines of every page ("Label: value"), the static codes last, for the tool's "show".
QStringList OthersLines(const TOthersValues &v, const STBACKUPIMAGE &image, const TStaticItemText &itemText);

// The print-out "Backup others": the pages, then the Input codes and on a new page the Output
// codes. date: the printing date as the short date format gives it. False when the print dialog
// was cancelled.
bool PrintOthers(TPrintLayout &print, const TOthersValues &v, const STBACKUPIMAGE &image,
                 const TStaticItemText &itemText, const QString &date);

} // namespace Backup
