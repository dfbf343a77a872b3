#include "JudgementWindows.h"

#include "PostJudgeFiguresLoader.h"
#include "ResultRecordViews.h"
#include "ResultWindowHooks.h"
#include "VMKMasterCJudg.h"
#include "VMKMasterCNumePJ.h"
#include "VMKMasterCZone.h"
#include "WindowRegistry.h"

#include <QPointer>

namespace {

// The post-judge view over a result table: a close of the table meanwhile ends the view first.
void ShowPostJudgeView(QWidget *owner, const VMKNUME &record)
{
    CNumePJ = TCNumePJ::CreateForRecord(owner, record);
    const QPointer<TCNumePJ> view = CNumePJ;
    auto *form = dynamic_cast<IVmkForm *>(owner);
    const int id = form ? form->BeginWork([view] {
        if (view)
            view->reject();
    })
                        : 0;
    view->exec();
    if (form)
        form->EndWork(id);
}

} // namespace

void RegisterJudgementWindows(TWindowRegistry &registry)
{
    // The waveform windows draw the post-judge figures of the files registered here.
    TPostJudgeFiguresLoader::Install();
    // Setting > Judge table.
    registry.Register(
        3040, [](QWidget *owner) { return TCJudg::CreateWithTable(owner, 0); },
        [] { return static_cast<QWidget *>(CJudg.data()); });
    // Setting > Zone.
    registry.Register(
        3050, [](QWidget *owner) -> QWidget * { return new TCZone(owner); },
        [] { return static_cast<QWidget *>(CZone.data()); });
    // A result's post-judge column in the live view, the numerical file window and the
    // waveform's numerical list.
    ResultWindowHooks().postJudgeView = [](const VMKNUME &record, QWidget *owner) { ShowPostJudgeView(owner, record); };
    ResultRecordViews().PostJudgeResult = ShowPostJudgeView;
}
