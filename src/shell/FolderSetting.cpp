/*
 * Loads and saves the data storage settings as keys of one ini section. ReadWriteFolderFile
 * chooses the direction by mode: reading supplies defaults and limits and puts the folder into its
 * kept form, while writing stores the fields as the caller left them.
 */
#include "FolderSetting.h"

#include "IniFile.h"
#include "ProgramFolder.h"

namespace {
const QString kFolder = QStringLiteral("Folder");
}

QString FolderSettingFile()
{
    return ProgramFolder::File(QStringLiteral("FolderSetting.din"));
}

QString DefaultDataFolder()
{
    return ProgramFolder::File(QStringLiteral("Data/"));
}

QString NormaliseDataFolder(const QString &folder)
{
    QString f = folder.trimmed();
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty text becomes "/", which is why the reader tests for empty before it calls this.
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

bool ReadWriteFolderFile(FFOLDER &folder, int mode)
{
    TMemIniFile ini(FolderSettingFile());
    if (mode == 0) {
        const QString dataSave = ini.ReadString(kFolder, QStringLiteral("DataSave"), QString()).trimmed();
        // An empty folder would put the day files at the root: keep the default instead.
        folder.DataSave = dataSave.isEmpty() ? DefaultDataFolder() : NormaliseDataFolder(dataSave);
        folder.WriteStepCheck = ini.ReadInteger(kFolder, QStringLiteral("WriteStepCheck"), 0);
        // Free space in MB (up to a petabyte) and the day-change hour.
        folder.WriteStopRemainderSize = ini.ReadIntegerIn(kFolder, QStringLiteral("WriteStopRemainderSize"), 0, 0, 1 << 30);
        folder.FileUpdateCheck = ini.ReadInteger(kFolder, QStringLiteral("FileUpdateCheck"), 0);
        folder.FileUpdateTime = ini.ReadIntegerIn(kFolder, QStringLiteral("FileUpdateTime"), 0, 0, 23);
        folder.AreaNumber = ini.ReadInteger(kFolder, QStringLiteral("AreaNumber"), 0);
        // The area picks one of four status blocks: always name one of them.
        if (folder.AreaNumber < 0 || folder.AreaNumber > 3)
            folder.AreaNumber = 0;
        return true;
    }
    // An unknown mode leaves both the record and the file as they were.
    if (mode != 1)
        return false;
    ini.WriteString(kFolder, QStringLiteral("DataSave"), folder.DataSave);
    ini.WriteInteger(kFolder, QStringLiteral("WriteStepCheck"), folder.WriteStepCheck);
    ini.WriteInteger(kFolder, QStringLiteral("WriteStopRemainderSize"), folder.WriteStopRemainderSize);
    ini.WriteInteger(kFolder, QStringLiteral("FileUpdateCheck"), folder.FileUpdateCheck);
    ini.WriteInteger(kFolder, QStringLiteral("FileUpdateTime"), folder.FileUpdateTime);
    ini.WriteInteger(kFolder, QStringLiteral("AreaNumber"), folder.AreaNumber);
    // The result of the whole write is that of this last step, so it has to follow all six keys.
    return ini.UpdateFile();
}
