#pragma once
// The folder settings window's controls as values: what its show puts in them and what its OK
// takes from them into FFOLDER.
#include "FolderSetting.h"

#include <QString>

struct TFolderControls {
    QString dataSave;
    bool wsCheck = false;
    QString wsSize;
    bool fuCheck = false;
    QString fuTime;
    int area = 0;               // the area list's item, 0 to 3
};

namespace FolderControls {

TFolderControls Of(const FFOLDER &folder);
// Whether the day files can go to the folder: an absolute path of a folder that exists or has now
// been made (with its parents) and that takes a new file.
bool PrepareDataFolder(const QString &folder);
// OK's steps 1 to 3: false (warning 29) when the folder cannot be used, and nothing is changed.
// The folder is stored ending in "/"; a size or time that is not an integer counts as 0.
bool Apply(const TFolderControls &c, FFOLDER &folder);

}
