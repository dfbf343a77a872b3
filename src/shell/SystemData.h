#pragma once
// The one settings-and-data object (global SystemData): created first, freed last.
// GUI thread only: the receive threads never read it; what they need is copied into their setup
// when they are created or handed to them while they run (PostjudgeUse, AreaNumber).
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

#include "DisplayFormat.h"
#include "FolderSetting.h"
#include "SettingsRecords.h"
#include "ToolBarFile.h"

#include "DateText.h"
#include "VmkRecords.h"

class TSystemData {
public:
    // ---- settings and data (owner: the settings group, SystemData.cpp) ----
    // Reads the main settings file, the communication table (renewing each configured unit's host
    // route), the folder settings and the receive settings of the program folder.
    TSystemData();
    // Writes the receive settings, the folder settings and the main settings back; the
    // communication table is written only by the communication window.
    ~TSystemData();
    TSystemData &operator=(const TSystemData &) = delete;
    // The settings as they are now, for the collection's store thread (a window may change the
    // object meanwhile); the copy reads and writes no file.
    std::unique_ptr<TSystemData> SettingsCopy() const;

    // Mode 0 reads sections System, Maintenance, Forms, CSV save, WorkPositionName and MainMenu;
    // mode 1 writes them in the same order, except UserLevel. False when the file could not be
    // written or the mode is unknown.
    bool ReadWriteSettings(int mode);
    // Mode 0 reads section Communication into the table, mode 1 writes the table into it; both
    // delete the host routes the file named before and add those it names now.
    bool ReadWriteCommunication(STCOMMUNICATION &table, int mode);
    // Mode 1: empty text returns Load of section Unit ("kN"), other text is written as Load and
    // an empty text returned; mode 2: the load unit + "/mm"; other modes: empty.
    QString LoadUnit(int mode, const QString &text = QString());
    // FolderSetting.din: mode 0 reads, mode 1 writes.
    bool ReadWriteFolder(FFOLDER &folder, int mode);
    // ToolBar.dls beside the program (SystemDataToolBar.cpp). Mode 0 reads it into the record
    // (cleared first; false when the file cannot be read); mode 1 writes it, or deletes it for an
    // empty record; false when the write or the delete failed.
    static bool ReadWriteToolBar(STTOOLBAR &bar, int mode);

    // The record-file reader of the old data files is TFiles (Files.h): each conversion owns one.
    FFOLDER Folder_;
    // result, wave and zone histories: join with the result histories.
    // receive settings (32 x STRECEIVESETTING, ReceiveSetting.ddt): join with the receive settings.
    int32_t UserLevel_ = 0;             // the current user level; written only by the authority window
    int32_t UserLevelAtStart_ = 0;
    float ScaleDivisors_[4] = {1.0f, 10.0f, 100.0f, 1000.0f};   // by a wave channel's scale index
    FMAINTENANCE Maintenance_ {};
    // Display formats: show values through FormatDisplayValue, never through printf directly.
    QString SpeedFormat_;
    QString LoadFormat_;
    QString StrokeFormat_;
    QString TimeFormat_;
    QString LoadrateFormat_;
    STCSVSETTING CsvSetting_ {};
    char WorkPositionName_[kUnitCount][16] {};  // work position n at index n-1, zero-terminated
    STCOMMUNICATION Communication_ {};
    char AreaStatusAddress_[4][12] {};          // status block of management area 0..3 (UnitWordAddress.h)
    bool PostjudgeUse_ = true;
    bool OperationHistory_ = true;
    // free-space routine: statvfs is always there on Linux; joins with the data-file housekeeping.

    // ---- file, date and text services (owner: the core group, SystemDataFiles.cpp) ----
    // "ShortDateFormat" and "ListSeparator" of section System.
    QString ShortDateFormat_ = QStringLiteral("yyyy/mm/dd");
    QString ListSeparator_ = QStringLiteral(",");

    QString DateFormat() const;         // the short date format in lower case
    QString FileDateFormat() const;     // the same with "-" for "/", for file names
    DateTextFormat DateFormats() const; // "ddddd" = the short date format, "/" and ":"
    // The value (days since 1899-12-30) as text by pattern ("ddddd hh:nn:ss").
    QString FormatDateTime(const QString &pattern, double value) const;
    // The list separator of CSV files: at most 23 characters, "," when empty, ";" when it
    // equals the user's decimal separator.
    QString ListSeparator() const;
    static QString EffectiveListSeparator(const QString &setting, const QString &decimalPoint);

    // Fixed-size images read whole: true only when exactly n bytes were read (a longer file
    // gives its first n bytes); on any failure the n bytes of the buffer are zero.
    static bool ReadWholeFile(const QString &path, void *buffer, int n);
    // Replaces the file with the n bytes (through a temporary file); false when it cannot.
    static bool WriteWholeFile(const QString &path, const void *buffer, int n);
    // Block i of n bytes of an existing file (bytes n*i .. n*i+n-1): true only when all n bytes
    // were read; a longer file is fine. A missing file leaves the buffer untouched; a shorter
    // one may leave it partly overwritten.
    static bool ReadFileBlock(const QString &path, void *buffer, int n, int index);
    // Size of the first file (by name) matching the path, which may hold * and ? in its file
    // name; 0 when none matches.
    static uint32_t FileSizeOf(const QString &path);
    // A path read from a file, with "/" for every "\".
    static QString SlashPath(const QString &path);

    // Fills a name field from its first zero byte to the width with the fill character;
    // returns the width. Used with ' ' and 16 before a name goes to a unit.
    static int PadText(char *field, char fill, int width);
    // Replaces trailing blanks of the field by zero bytes. Used after a name came from a unit.
    static void TrimBlanks(char *field, int width);
    // A controller's date and time fields (decimal, or BCD bytes when bcd; year 2000 + yy) as
    // a value. False, with *value untouched, for a date or time that does not exist. A short
    // date format that begins with none of d, m, y gives the value 0.
    bool ControllerDateTime(int yy, int month, bool bcd, int second, int minute, int hour, int day,
                            double *value) const;
    static bool ControllerDateTime(const QString &shortDateFormat, int yy, int month, bool bcd,
                                   int second, int minute, int hour, int day, double *value);

    // Class 0..5 of a result (JUDGE_CLASS_*).
    static int GetJudgeClass(const VMKNUME &nume);

    // ---- image collation (SystemDataCollation.cpp) ----
    // Compares an editor's record (pc) with the record received from a unit (unit), both size
    // bytes, item by item as the definition file describes them. results is emptied and receives
    // one comma-text line per differing item: "name",PC text,unit text. True when no item differs.
    // False with one line of its own when the definition file cannot be read or an item lies
    // beyond the records (nothing past them is read), and when the definition compares no item at
    // all (empty or garbage). compared (optional) gets the number of items compared.
    static bool CollateImages(const QString &definitionFile, const void *pc, QStringList &results,
                              const void *unit, int size, int *compared = nullptr);
    // ---- result texts and CSV files (owner: the CSV group, SystemDataCsv.cpp) ----
    // The user's decimal separator: numbers through the display formats show it.
    QChar DecimalSeparator_;
    // Name of a wave channel by its code; false for a code the channel list does not hold. Set
    // by the program host (the list lives with the link); unset: no channel is known.
    std::function<bool(int code, QString *name)> FindWaveChannel_;

    // The texts of the columns selected by mask (bits of ResultColumns.h), in column order; with
    // kResultCsvFlag joined by the list separator and the dates in double quotes.
    QString FormatResultText(const VMKNUME &nume, uint64_t mask) const;
    // A text field as it goes into a CSV line: quoted, quotes doubled, only when it holds the
    // separator, a quote, CR or LF.
    static QString CsvTextField(const QString &text, const QString &separator);
    // The columns of a result to draw in the NG colour.
    static uint64_t GetNgColumnMask(const VMKNUME &nume);

    // Writes count bytes at count * block from the start, or at the end for block -1, creating
    // the file when missing and never cutting it short. True only when every byte was written
    // and the file closed.
    static bool WriteFileBlock(const QString &path, const void *data, int count, int block);
    // Appends the result's numerical line, after the header when the file is missing or empty.
    // fileName empty: NUM_<production date>.csv in the data folder. False when a byte was not
    // written.
    bool WriteNumericalCsv(const QString &fileName, const VMKWAVE &wave, const VMKNUME &nume,
                           double productionDate) const;
    // The result's wave file in the production day's folder: the numerical header and line, then
    // the samples. False when the folder, the name or a write failed.
    bool WriteWaveCsv(const VMKWAVE &wave, double productionDate) const;
    // The wave file's name from the pattern; values from the unit cannot name another folder.
    QString MakeWaveCsvName(const VMKNUME &nume, double productionDate) const;
    // Replaces the sample file with the wave's two chosen columns, whole or not at all.
    bool WriteSampleCsv(const VMKWAVE &wave) const;

    // Parts of the files, for the writers above and the CSV exports of the result windows.
    QString NumericalCsvHeader(bool judgeTable) const;
    QByteArray NumericalCsvLine(const VMKWAVE &wave, const VMKNUME &nume, bool judgeTable) const;
    // The line, after the header when the file at path is missing or empty.
    QByteArray NumericalCsvBlock(const QString &path, const VMKWAVE &wave, const VMKNUME &nume) const;
    QString NumericalCsvPath(double productionDate) const;
    QString WaveCsvDayFolder(double productionDate) const;
    // The wave file's path in the day folder; empty when the name is empty, "." or "..", or
    // leads out of the day folder.
    static QString WaveCsvPath(const QString &dayFolder, const QString &name);
    // The last part of a name cut to a file system's 255 bytes at a whole character, keeping
    // the ".csv" it ends with.
    static QString CutFileName(const QString &name);
    QByteArray WaveCsvBlock(const VMKWAVE &wave) const;
    QByteArray SampleCsvText(const VMKWAVE &wave) const;

    // ---- texts: error texts, operation history, selected unit (owner: the texts group) ----
    // Text of a unit's code in one section of ErrorCode.dls ("Application", "Driver",
    // "MR-J3Alarm"), else the section's "default"; the file is read on every call.
    static QString ErrorText(const QString &category, int code);
    // One line in OperationHistory.txt (the newest 500 are kept) unless OperationHistory_ is off.
    void LogOperation(const QString &displayText, int unit, const QString &keyword);
    // The unit chosen in a unit combo box, 0 for none (the widget form lives with the windows).
    static int SelectedUnit(const class QComboBox *box);
    static int SelectedUnit(int currentIndex, int itemNumber, const QString &itemText);

private:
    TSystemData(const TSystemData &) = default;     // through SettingsCopy only
    bool writesBack_ = true;
};

extern TSystemData *SystemData;
