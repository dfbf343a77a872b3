#include "BackupViews.h"

#include "BackupFile.h"
#include "ToolBackupView.h"
#include "VMKMasterCBack.h"
#include "VMKMasterCJudg.h"
#include "VMKMasterCProg.h"
#include "VMKMasterCProgR.h"
#include "VMKMasterCTabl.h"
#include "VMKMasterCZone.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

namespace {
constexpr int kToolView = 6;
constexpr int kProgramView = 7;
constexpr int kTableView = 8;
constexpr int kJudgeView = 9;
constexpr int kZoneView = 10;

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
    // The tool windows are registered before the maintenance windows; without them the Tool
    // button stays disabled like that of any view whose window is not built in.
    if (ToolBackupView::Available()) {
        BackupViewOpener(kToolView) = [](const STBACKUPIMAGE &image, QWidget *owner) -> QWidget * {
            return ToolBackupView::Open(owner, image);
        };
    }
    BackupViewOpener(kJudgeView) = [](const STBACKUPIMAGE &image, QWidget *) -> QWidget * {
        if (!CloseFirst(CJudg))
            return nullptr;
        std::vector<STJUDGETABLE> tables(JUDGE_TABLE_COUNT);
        Backup::JudgeTablesPart(image, tables.data());
        // A child of the main window's area, as the menu opens it; the backup window owns it.
        return TCJudg::CreateBackupView(tables.data(), nullptr);
    };
    // The image's 31 zone tables (already values / 100) in the zone editor's backup view.
    BackupViewOpener(kZoneView) = [](const STBACKUPIMAGE &image, QWidget *) -> QWidget * {
        if (!CloseFirst(CZone))
            return nullptr;
        std::vector<STZONETABLEPC> tables(ZONE_TABLE_COUNT);
        Backup::ZoneTablesPart(image, tables.data());
        return TCZone::CreateBackupView(tables.data(), nullptr);
    };
    // One of the image's programs, chosen in the program directory over the image, in an editor.
    BackupViewOpener(kProgramView) = [](const STBACKUPIMAGE &image, QWidget *owner) -> QWidget * {
        int number = 0;
        QPointer<TCProgR> pick = TCProgR::CreateBackupView(image, owner, &number);
        const int result = pick->exec();
        delete pick.data();
        auto program = std::make_unique<STPROGRAM>();
        if (result != 1 || !Backup::ProgramPart(image, number, program.get()))
            return nullptr;
        if (CProg && CProg->BackupView() && !CloseFirst(CProg))
            return nullptr;
        return TCProg::CreateBackupView(number, nullptr, *program);
    };
    // The image's program table in the table window (Program > Table closes it before it opens).
    BackupViewOpener(kTableView) = [](const STBACKUPIMAGE &image, QWidget *) -> QWidget * {
        if (!CloseFirst(CTabl))
            return nullptr;
        return TCTabl::CreateBackupView(Backup::ProgramTablePart(image), nullptr);
    };
}
