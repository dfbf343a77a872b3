#pragma once
// Post-judge files (.dpj), the editor's settings file PostJudgeSetting.ddt and the post-judge
// folder beside the program. The editor and the tools call these; every write goes through a
// temporary file and a rename, so a reader never meets a half-written file.
#include "PostJudgeRecords.h"

#include <QString>

class TPostJudgeFiles {
public:
    // The open and save dialogs' filter, formatted with the extension twice.
    static constexpr const char *kFilterFormat = "Post judge file(*.%s)|*.%s";
    static constexpr const char *kExtension = "dpj";
    static QString FileFilter();

    // "PostJudge" beside the program, and the same made with every missing parent.
    static QString Folder();
    static bool CreateFolder();
    // PostJudgeSetting.ddt beside the program.
    static QString SettingPath();

    // The whole record from a file of exactly 168,504 bytes; any other size or a failed read
    // leaves the record untouched and gives false.
    static bool ReadFile(const QString &path, STPOSTJUDGEFILE &record);
    static bool WriteFile(const QString &path, const STPOSTJUDGEFILE &record);

    // save 1: writes the record to PostJudgeSetting.ddt (a failure is ignored). save 0: takes
    // the blocking-point, display and use blocks from it into the record, or the built-in
    // defaults when it cannot be read; frames, zone and reference waves are never taken.
    static void LoadSaveDefaults(STPOSTJUDGEFILE &record, int save);
    // Clears the record and gives it the built-in defaults.
    static void SetDefaults(STPOSTJUDGEFILE &record);
};
