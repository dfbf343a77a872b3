// The program host's part of the display-setting bundle: the names from TSystemData, the receive
// records it owns with the threads that read them, and the file dialogs.
#include "ProgramHost.h"

#include "ProgramFolder.h"
#include "ReceiveThread.h"
#include "SettingBundle.h"
#include "SettingFileDialog.h"
#include "SystemData.h"
#include "WinComms.h"

#include <cstring>

namespace {
class TProgramBundleData : public ISettingBundleData {
public:
    explicit TProgramBundleData(TProgramHost &host) : host_(host) {}

    void ReadWorkPositionNames(char names[kUnitCount][16]) override
    {
        if (SystemData)
            std::memcpy(names, SystemData->WorkPositionName_, sizeof SystemData->WorkPositionName_);
    }
    void WriteWorkPositionNames(const char names[kUnitCount][16]) override
    {
        if (SystemData)
            std::memcpy(SystemData->WorkPositionName_, names, sizeof SystemData->WorkPositionName_);
    }
    void ReadReceiveRecords(STRECEIVESETTING records[kReceiveUnitCount]) override
    {
        std::memcpy(records, host_.Receive().Records, sizeof(host_.Receive().Records));
    }
    bool ReplaceReceiveRecords(const STRECEIVESETTING records[kReceiveUnitCount]) override
    {
        TReceiveSettingTable table;
        std::memcpy(table.Records, records, sizeof table.Records);
        return host_.ReplaceReceiveSettings(table);
    }

private:
    TProgramHost &host_;
};
}

QString TProgramHost::ChooseSettingFile(QWidget *owner, bool save)
{
    return ChooseSettingBundleFile(owner, save, ProgramFolder::Path());
}

bool TProgramHost::ReadWriteSettingBundle(const QString &path, int mode)
{
    if (!created_)
        return false;
    TProgramBundleData data(*this);
    return TSettingBundle::ReadWrite(path, mode, ProgramFolder::Path(), data);
}

bool TProgramHost::ReplaceReceiveSettings(const TReceiveSettingTable &records)
{
    if (!created_)
        return false;
    // The threads read the records on every poll: they change only while all four stand still.
    for (auto &t : threads_)
        t->Stop();
    bool wasEnabled[kReceiveUnitCount + 1] = {};
    for (int u = 1; u <= kReceiveUnitCount; ++u)
        wasEnabled[u] = receive_->IsEnabled(u);
    TReceiveThread *threads[4] = {threads_[0].get(), threads_[1].get(), threads_[2].get(), threads_[3].get()};
    const bool replaced = ReplaceReceiveRecords(*receive_, records, threads, 4);
    if (!collecting_)
        return replaced;
    // Started again as Collect starts them. A unit collected before goes on where it was, so
    // nothing it stored while the threads stood is skipped.
    // The layouts and the newly enabled units' skips are done by the threads at their next visit.
    TUnitStart starts[kReceiveUnitCount];
    for (int u = 1; u <= kReceiveUnitCount; ++u) {
        if (!receive_->IsEnabled(u))
            continue;
        starts[u - 1].Armed = true;
        starts[u - 1].ReadKind = true;
        starts[u - 1].Skip = !wasEnabled[u];
    }
    ArmUnitStarts(starts);
    for (auto &t : threads_)
        t->Start(true);
    return replaced;
}
