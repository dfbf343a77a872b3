#pragma once
// The display-setting bundle: the work-position names, the settings files of the waveform
// monitor and viewer, the multi-wave monitor and the zone editor, and the 32 receive records, as
// one file (extension "dss") to carry a PC's display and receive settings to another PC.
#include "ReceiveSetting.h"
#include "SettingsRecords.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <type_traits>

constexpr int kWaveSettingSize = 904;           // WaveSetting.ddt and WaveSettingView.ddt
constexpr int kWaveMultiSettingSize = 1848;     // WaveMultiSetting.ddt
constexpr int kZoneSettingSize = 168100;        // ZoneSetting.ddt (the zone editor's STZONEDATA)
// Of the zone editor's file only its last bytes travel: the operation settings and colours. The
// zone lines and the reference waves before them belong to the PC that drew them.
constexpr int kZoneSettingKept = 96;

// In memory and on disk the same record, written and read whole.
#pragma pack(push, 1)
struct STDISPLATSETTING {
    char WorkPositionName[kUnitCount][16];      // name n at index n-1, zero-terminated
    uint8_t WaveSetting[kWaveSettingSize];
    uint8_t WaveSettingView[kWaveSettingSize];
    uint8_t WaveMultiSetting[kWaveMultiSettingSize];
    uint8_t ZoneSetting[kZoneSettingSize];
    STRECEIVESETTING Receive[kReceiveUnitCount];
};
#pragma pack(pop)
static_assert(std::is_trivial_v<STDISPLATSETTING> && std::is_standard_layout_v<STDISPLATSETTING>);
static_assert(sizeof(STDISPLATSETTING) == 181484);
static_assert(offsetof(STDISPLATSETTING, WorkPositionName) == 0);
static_assert(offsetof(STDISPLATSETTING, WaveSetting) == 512);
static_assert(offsetof(STDISPLATSETTING, WaveSettingView) == 1416);
static_assert(offsetof(STDISPLATSETTING, WaveMultiSetting) == 2320);
static_assert(offsetof(STDISPLATSETTING, ZoneSetting) == 4168);
static_assert(offsetof(STDISPLATSETTING, Receive) == 172268);

// What the bundle carries but the shell does not own: the names live in TSystemData, the receive
// records with the program host, which alone may replace them (its threads read them).
class ISettingBundleData {
public:
    virtual ~ISettingBundleData() = default;
    virtual void ReadWorkPositionNames(char names[kUnitCount][16]) = 0;
    virtual void WriteWorkPositionNames(const char names[kUnitCount][16]) = 0;
    virtual void ReadReceiveRecords(STRECEIVESETTING records[kReceiveUnitCount]) = 0;
    // False when the records could not be replaced (nothing changed then).
    virtual bool ReplaceReceiveRecords(const STRECEIVESETTING records[kReceiveUnitCount]) = 0;
};

class TSettingBundle {
public:
    enum { ModeImport = 0, ModeExport = 1 };

    // Mode 1 exports the current settings into the file at path, mode 0 imports it; the four
    // settings files lie in programFolder. True on success. An import that fails part way keeps
    // what it wrote before (names, earlier settings files) and leaves the receive records.
    static bool ReadWrite(const QString &path, int mode, const QString &programFolder, ISettingBundleData &data);

    // The four settings files, in the order the bundle holds and writes them.
    static const char *const FileNames[4];
    // A name field from a bundle as a name of TSystemData: within 16 bytes, zero-terminated, cut at
    // a whole UTF-8 character.
    static void CopyName(char (&to)[16], const char (&from)[16]);

private:
    static bool Export(const QString &path, const QString &programFolder, ISettingBundleData &data);
    static bool Import(const QString &path, const QString &programFolder, ISettingBundleData &data);
};
