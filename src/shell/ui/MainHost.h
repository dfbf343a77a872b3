#pragma once
// What the main window needs from the rest of the program. The shell may not reach the link or
// the result data, so the program entry gives the main window one host that creates and frees
// the global objects in their order and passes on the calls into them; tests give a fake.
#include "CollectionTick.h"
#include "StatusTick.h"

#include <QDateTime>
#include <QString>

class QWidget;

enum class TMessageKind { Information, Warning, Question };

class IMainHost : public IStatusSource {
public:
    // Lifecycle, in the main window's order.
    virtual void CreateGlobalObjects() = 0;     // utilities .. receive threads (created idle)
    virtual void CreateResultRing() = 0;        // last, after the tool bar
    virtual void DestroyGlobalObjects() = 0;    // threads joined first, settings object last
    virtual void ApplyLanguage(QWidget *form) = 0;
    virtual QString LanguageText(const QString &section, const QString &key, const QString &def) = 0;
    // Numbered message box; true for Yes (questions) or OK.
    virtual bool Message(int number, TMessageKind kind) = 0;
    // A warning with a line of its own below the message's text.
    virtual void WarningDetail(int number, const QString & /*detail*/) { Message(number, TMessageKind::Warning); }

    // Link.
    virtual bool OpenSockets() = 0;
    // After OpenSockets failed: the ports that are not open ("5004, 5006").
    virtual QString UnopenedPorts() { return QString(); }
    virtual bool ReadLanAddress(int *a, int *b, int *c, int *d) = 0;
    virtual void StartCollection() = 0;         // controller kinds, skip pending, threads polling
    virtual void StopCollection() = 0;
    virtual void PrepareThreads() = 0;          // threads started without polling
    // Error reset is offered only once the link can send it.
    virtual bool CanBroadcastResetRequest() { return false; }
    virtual void BroadcastResetRequest() {}

    // Settings.
    virtual QString DataFolder() = 0;           // ends in "/"
    // The fallback of an unusable data folder: used for this run, never written to the settings.
    virtual void UseDataFolderForThisRun(const QString &folder) = 0;
    virtual bool PostjudgeUse() = 0;
    virtual void SetPostjudgeUse(bool on) = 0;
    // The folder window's OK: the settings' AreaNumber, which running receive threads poll from
    // their next pass on (the collection start reads it from the settings).
    virtual void SetAreaNumber(int /*area*/) {}
    virtual QString LoadUnit(int mode, const QString &text) = 0;
    virtual QString ShortDateFormat() = 0;      // the system's pattern ("yyyy/mm/dd")
    struct Maintenance {
        bool atStart = false, flg1 = false, flg2 = false;
        bool optimizationStarting = false;
        int optimizationFileType = 0;
        bool regularTime = false;
    };
    virtual Maintenance MaintenanceSettings() = 0;
    virtual void DeleteOldDataFiles() {}
    virtual void OptimizeMemoList(int /*fileType*/) {}

    // Collection.
    virtual ICollectionSteps &Collection() = 0;
    virtual QDateTime Now() = 0;

    // File tools and the help page.
    virtual bool CanConvertDataFiles() { return false; }
    virtual void ConvertDataFiles(QWidget * /*owner*/) {}
    virtual bool CanReadWriteSettingBundle() { return false; }
    virtual QString ChooseSettingFile(QWidget * /*owner*/, bool /*save*/) { return QString(); }
    virtual bool ReadWriteSettingBundle(const QString & /*path*/, int /*mode*/) { return false; }
    // False when the file is missing or no program could be started to show it.
    virtual bool OpenDocument(const QString &path) = 0;
};
