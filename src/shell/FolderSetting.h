#pragma once
// Where and how collected data is stored: FolderSetting.din beside the program, section "Folder".
#include <QString>

#include <cstdint>

struct FFOLDER {
    QString DataSave;                   // the data folder, always ending in "/"
    int32_t WriteStepCheck = 0;         // 0 or 1: free-space check on
    int32_t WriteStopRemainderSize = 0; // MB, 0 to 21000: collection stops below this much free space
    int32_t FileUpdateCheck = 0;        // 0 or 1: the production day begins at FileUpdateTime
    int32_t FileUpdateTime = 0;         // hour 0 to 12
    int32_t AreaNumber = 0;             // management area 0 to 3 (shown as 1 to 4)
};

QString FolderSettingFile();            // FolderSetting.din beside the program
QString DefaultDataFolder();            // the program's folder + "Data/"

// The data folder as it is kept: "\" separators of old files become "/", and a folder without
// a trailing separator gets one (day files would otherwise land beside the folder).
QString NormaliseDataFolder(const QString &folder);

// Mode 0 reads FolderSetting.din into the record (defaults for what is missing; an area outside
// 0 to 3 counts as 0); mode 1 writes the six keys, keeping whatever else the file holds.
// False when the file could not be written or the mode is unknown.
bool ReadWriteFolderFile(FFOLDER &folder, int mode);
