#include "SettingBundle.h"

#include "SystemData.h"

#include <cstring>
#include <memory>

const char *const TSettingBundle::FileNames[4] = {"WaveSetting.ddt", "WaveSettingView.ddt", "WaveMultiSetting.ddt",
                                                  "ZoneSetting.ddt"};

namespace {
struct TImagePlace {
    uint8_t *bytes;
    int size;
};

// The four settings-file images of a bundle in file order.
void Places(STDISPLATSETTING &b, TImagePlace (&out)[4])
{
    out[0] = {b.WaveSetting, kWaveSettingSize};
    out[1] = {b.WaveSettingView, kWaveSettingSize};
    out[2] = {b.WaveMultiSetting, kWaveMultiSettingSize};
    out[3] = {b.ZoneSetting, kZoneSettingSize};
}

QString InFolder(const QString &folder, const char *name)
{
    return folder + QLatin1Char('/') + QLatin1String(name);
}
}

void TSettingBundle::CopyName(char (&to)[16], const char (&from)[16])
{
    SetFieldText(to, FieldText(from));
}

bool TSettingBundle::ReadWrite(const QString &path, int mode, const QString &programFolder, ISettingBundleData &data)
{
    switch (mode) {
    case ModeExport: return Export(path, programFolder, data);
    case ModeImport: return Import(path, programFolder, data);
    default: return false;
    }
}

bool TSettingBundle::Export(const QString &path, const QString &programFolder, ISettingBundleData &data)
{
    auto bundle = std::make_unique<STDISPLATSETTING>();     // zeroed
    // The names as this run holds them: changed in a window, or just imported, but not yet in
    // the settings file, which receives them only at the end of the run.
    data.ReadWorkPositionNames(bundle->WorkPositionName);
    for (char(&name)[16] : bundle->WorkPositionName) {
        char kept[16];
        std::memcpy(kept, name, sizeof kept);
        CopyName(name, kept);
    }
    TImagePlace places[4];
    Places(*bundle, places);
    // A file that is missing or short leaves its place zero; the export goes on.
    for (int i = 0; i < 4; ++i)
        TSystemData::ReadWholeFile(InFolder(programFolder, FileNames[i]), places[i].bytes, places[i].size);
    std::memset(bundle->ZoneSetting, 0, kZoneSettingSize - kZoneSettingKept);
    data.ReadReceiveRecords(bundle->Receive);
    return TSystemData::WriteWholeFile(path, bundle.get(), int(sizeof(STDISPLATSETTING)));
}

bool TSettingBundle::Import(const QString &path, const QString &programFolder, ISettingBundleData &data)
{
    auto bundle = std::make_unique<STDISPLATSETTING>();
    if (!TSystemData::ReadWholeFile(path, bundle.get(), int(sizeof(STDISPLATSETTING))))
        return false;
    char names[kUnitCount][16] {};
    for (int n = 0; n < kUnitCount; ++n)
        CopyName(names[n], bundle->WorkPositionName[n]);
    data.WriteWorkPositionNames(names);
    TImagePlace places[4];
    Places(*bundle, places);
    for (int i = 0; i < 4; ++i)
        if (!TSystemData::WriteWholeFile(InFolder(programFolder, FileNames[i]), places[i].bytes, places[i].size))
            return false;
    return data.ReplaceReceiveRecords(bundle->Receive);
}
