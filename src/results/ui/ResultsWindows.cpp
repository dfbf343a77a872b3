#include "ResultsWindows.h"

#include "LiveViewHooks.h"
#include "ResultRecordViews.h"
#include "ResultWindowHooks.h"
#include "VMKMasterCCsvs.h"
#include "VMKMasterCJoin.h"
#include "VMKMasterCNume.h"
#include "VMKMasterCNumeF.h"
#include "VMKMasterCNumeJ.h"
#include "VMKMasterCNumeS.h"
#include "VMKMasterCRese.h"
#include "VMKMasterCRevi.h"
#include "VMKMasterCStatistics.h"
#include "VmkForm.h"
#include "WindowRegistry.h"

#include <QPointer>

#include <algorithm>

namespace {

// A dialog over a result table: a close of the table meanwhile ends the dialog first.
int ExecOver(QWidget *owner, QDialog *dialog)
{
    auto *form = dynamic_cast<IVmkForm *>(owner);
    const QPointer<QDialog> guarded(dialog);
    const int id = form ? form->BeginWork([guarded] {
        if (guarded)
            guarded->reject();
    })
                        : 0;
    const int result = dialog->exec();
    if (form)
        form->EndWork(id);
    return result;
}

} // namespace

void RegisterResultsWindows(TWindowRegistry &registry)
{
    // The collection tick refreshes the live numerical view while it is open.
    LiveViewHooks().NumericalView = UpdateLiveNumericalView;
    // The judge items and the column choice of the other result tables (the waveform window's).
    ResultRecordViews().JudgeItems = [](QWidget *owner, const VMKNUME &record) {
        CNumeJ = TCNumeJ::CreateForRecord(record, owner);
        ExecOver(owner, CNumeJ);
    };
    ResultRecordViews().ColumnChoice = [](QWidget *owner, int32_t shown[kResultColumnCount]) {
        FCOLUMNCHOICE choice{};
        std::copy(shown, shown + kResultColumnCount, choice.Shown);
        CNumeS = TCNumeS::CreateForColumns(choice, owner);
        if (ExecOver(owner, CNumeS) != QDialog::Accepted
            || std::equal(shown, shown + kResultColumnCount, choice.Shown))
            return false;
        std::copy(choice.Shown, choice.Shown + kResultColumnCount, shown);
        return true;
    };
    // Monitor > Numerical.
    registry.Register(
        2010, [](QWidget *owner) { return new TCNume(owner); },
        [] { return static_cast<QWidget *>(CNume.data()); });
    // Setting > Data collect > Filter.
    registry.Register(
        6013, [](QWidget *owner) { return new TCRese(owner); },
        [] { return static_cast<QWidget *>(CRese.data()); });
    // File > Join file.
    registry.Register(
        1020, [](QWidget *owner) { return new TCJoin(owner); },
        [] { return static_cast<QWidget *>(CJoin.data()); });
    // File > Revival data.
    registry.Register(
        1030, [](QWidget *owner) { return new TCRevi(owner); },
        [] { return static_cast<QWidget *>(CRevi.data()); });
    // Setting > Data collect > CSV save.
    registry.Register(
        6016, [](QWidget *owner) { return new TCCsvs(owner); },
        [] { return static_cast<QWidget *>(CCsvs.data()); });
    // Viewer > Numerical, and the live view's Receive.
    registry.Register(
        10010, [](QWidget *owner) { return TCNumeF::CreateForUnit(owner, 0, 0); },
        [] { return static_cast<QWidget *>(CNumeF.data()); });
    ResultWindowHooks().numericalFileForUnit = [](QWidget *owner, int unit, int receiveCount) {
        TCNumeF::ReplaceForUnit(owner, unit, receiveCount);
    };
    // Statistics > Statistics.
    registry.Register(
        11010, [](QWidget *owner) { return new TCStatistics(owner); },
        [] { return static_cast<QWidget *>(CStatistics.data()); });
}
