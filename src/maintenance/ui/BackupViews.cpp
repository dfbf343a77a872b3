#include "BackupViews.h"

#include "BackupFile.h"
#include "VMKMasterCBack.h"
#include "VMKMasterCJudg.h"

#include <QCoreApplication>

#include <vector>

namespace {
constexpr int kJudgeView = 9;

// Closes the window of that kind first; false while it cannot close (it runs a transfer).
template <class W>
bool CloseFirst(QPointer<W> &window)
{
    if (!window)
        return true;
    QPointer<W> old = window;
    old->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !old;
}
} // namespace

void RegisterBackupViews()
{
    BackupViewOpener(kJudgeView) = [](const STBACKUPIMAGE &image, QWidget *) -> QWidget * {
        if (!CloseFirst(CJudg))
            return nullptr;
        std::vector<STJUDGETABLE> tables(JUDGE_TABLE_COUNT);
        Backup::JudgeTablesPart(image, tables.data());
        // A child of the main window's area, as the menu opens it; the backup window owns it.
        return TCJudg::CreateBackupView(tables.data(), nullptr);
    };
}
