/*
 * Measures how fast one unit answers repeated word reads or writes and shows total time, mean time
 * and NG count. StartClick turns the fields into a run and hands it to a transfer job; the job
 * fills a shared result and steps the progress bar through TRateView. The job's Finished signal
 * leads to End, which shows the result and releases the button. job_ marks a run in progress. The
 * checkable Start button also stops: releasing it asks the job to cancel.
 */
#include "VMKMasterCDebu7.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "ManualUnitForms.h"
#include "OperationAuthorityUi.h"
#include "Progress.h"
#include "SystemData.h"
#include "TransferJobWatch.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <memory>
#include <mutex>

QPointer<TCDebu7> CDebu7;

namespace {
const QString kSection = QStringLiteral("CDebu7");

// The window's own progress bar shows the run; the Start button ends it.
class TRateView : public QObject, public IProgressView {
public:
    TRateView(QProgressBar *bar, QObject *parent) : QObject(parent), bar_(bar) {}
    void ShowProgress(const TProgressState &s) override
    {
        // A maximum of 0 would switch the bar to Qt's busy animation, so 1 is the least.
        bar_->setMaximum(s.mainMaximum > 0 ? s.mainMaximum : 1);
        bar_->setValue(s.mainPosition);
    }
    // Nothing to close: the bar belongs to the window, and End puts it back to 0.
    void CloseProgress() override {}
    // The handler is not kept, because StartClick cancels through job_ directly.
    void SetCancelHandler(std::function<void()>) override {}
    QObject *ViewObject() override { return this; }

private:
    QProgressBar *bar_;
};
} // namespace

TCDebu7::TCDebu7(QWidget *owner) : TVmkForm(owner, kSection)
{
    setWindowTitle(QStringLiteral("Transmission rate"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."))->setGeometry(8, 10, 60, 20);
    Sp_ = ManualUnitForms::UnitList(this);
    Sp_->setGeometry(70, 8, 60, 22);
    Syu_ = MakeControl<QComboBox>(this, "Syu", "TComboBox");
    Syu_->addItems({QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("R"), QStringLiteral("S")});
    Syu_->setGeometry(8, 40, 50, 22);
    Adr_ = MakeControl<QLineEdit>(this, "Adr", "TEdit", QStringLiteral("999999"));
    Adr_->setGeometry(62, 40, 80, 22);
    auto row = [this](const char *label, const char *labelName, int y) {
        MakeControl<QLabel>(this, labelName, "TLabel", QString::fromLatin1(label))->setGeometry(8, y + 2, 100, 20);
    };
    row("WORD count:", "Label2", 70);
    Suu_ = MakeControl<QLineEdit>(this, "Suu", "TEdit", QStringLiteral("100"));
    Suu_->setGeometry(110, 70, 80, 22);
    row("Loop count:", "Label3", 98);
    Cnt_ = MakeControl<QLineEdit>(this, "Cnt", "TEdit", QStringLiteral("100"));
    Cnt_->setGeometry(110, 98, 80, 22);
    Acc_ = MakeControl<QComboBox>(this, "Acc", "TComboBox");
    Acc_->addItems({QStringLiteral("Read"), QStringLiteral("Write")});
    Acc_->setGeometry(200, 70, 80, 22);
    Start_ = MakeControl<QPushButton>(this, "SpeedButton1", "TSpeedButton", QStringLiteral("Start"));
    Start_->setCheckable(true);
    Start_->setGeometry(200, 98, 80, 24);
    // A write run writes its buffer into the unit's words.
    MarkUnitChanging(Start_);
    ProgressBar_ = MakeControl<QProgressBar>(this, "ProgressBar1", "TProgressBar");
    ProgressBar_->setTextVisible(false);
    ProgressBar_->setRange(0, 100);
    ProgressBar_->setValue(0);
    ProgressBar_->setGeometry(8, 128, 272, 16);
    const char *labels[3] = {"Total time:", "Mean time:", "NG count:"};
    const char *names[3] = {"Ttm", "Mtm", "Ncn"};
    QLabel **panels[3] = {&Ttm_, &Mtm_, &Ncn_};
    for (int i = 0; i < 3; ++i) {
        row(labels[i], QByteArray("Label").append(QByteArray::number(i + 4)).constData(), 152 + i * 28);
        *panels[i] = MakeControl<QLabel>(this, names[i], "TPanel");
        (*panels[i])->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        (*panels[i])->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*panels[i])->setGeometry(110, 152 + i * 28, 100, 22);
        // The first two rows are times and get a unit label; the NG count has none.
        if (i < 2)
            MakeControl<QLabel>(this, i ? "Label8" : "Label7", "TLabel", QStringLiteral("ms"))
                ->setGeometry(216, 154 + i * 28, 30, 20);
    }
    Close_ = MakeControl<QPushButton>(this, "Button1", "TButton", QStringLiteral("Close"));
    Close_->setGeometry(190, 240, 90, 26);
    connect(Close_, &QPushButton::clicked, this, &QWidget::close);
    // clicked, unlike toggled, is not emitted by setChecked, so the calls that release the button
    // in code do not come back into StartClick.
    connect(Start_, &QPushButton::clicked, this, &TCDebu7::StartClick);
    setFixedSize(290, 274);
    ManualUnitForms::FixedFrame(this);
    CDebu7 = this;
    FormCreated();
}

TCDebu7::~TCDebu7()
{
    if (CDebu7 == this)
        CDebu7 = nullptr;
}

// Replaces the texts set in the constructor; a missing text entry gives an empty field. The index
// limits follow the item lists: 0 to 3 for the four letters, 0 to 1 for Read and Write.
void TCDebu7::FormShow()
{
    TIniFile ini(FormsIni::Path());
    Adr_->setText(ini.ReadString(kSection, QStringLiteral("Adr"), QString()));
    Suu_->setText(ini.ReadString(kSection, QStringLiteral("Suu"), QString()));
    Cnt_->setText(ini.ReadString(kSection, QStringLiteral("Cnt"), QString()));
    Sp_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("Sp"), 0, 0, 31));
    Syu_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("Syu"), 0, 0, 3));
    Acc_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("Acc"), 0, 0, 1));
}

// The texts are stored as they stand; they are judged when a run is started, by MakeRateRun.
bool TCDebu7::FormCloseQuery()
{
    TIniFile ini(FormsIni::Path());
    ini.WriteString(kSection, QStringLiteral("Adr"), Adr_->text());
    ini.WriteString(kSection, QStringLiteral("Suu"), Suu_->text());
    ini.WriteString(kSection, QStringLiteral("Cnt"), Cnt_->text());
    ini.WriteInteger(kSection, QStringLiteral("Sp"), Sp_->currentIndex());
    ini.WriteInteger(kSection, QStringLiteral("Syu"), Syu_->currentIndex());
    ini.WriteInteger(kSection, QStringLiteral("Acc"), Acc_->currentIndex());
    return true;
}

// down is the state after the click, since a checkable button toggles before it emits clicked.
void TCDebu7::StartClick(bool down)
{
    if (!down) {
        // Released by the user: the run ends after the access under way.
        if (job_)
            job_->Cancel();
        return;
    }
    // A press while a cancelled run is still ending starts nothing; End then releases the button.
    if (job_)
        return;
    DebugTests::TRateRun run;
    // Fields that give no run release the button and put "Error" in the NG panel, with both times
    // cleared so that no earlier figures stand beside it.
    if (!DebugTests::MakeRateRun(TSystemData::SelectedUnit(Sp_), Syu_->currentText(), Adr_->text(), Suu_->text(),
                                 Cnt_->text(), Acc_->currentIndex() == 1, &run)) {
        Start_->setChecked(false);
        Ttm_->clear();
        Mtm_->clear();
        Ncn_->setText(QStringLiteral("Error"));
        return;
    }
    // Shows the word count the run will use, which replaces the typed text.
    Suu_->setText(QString::number(run.words));
    // Cleared now so that Result() does not return the previous run's figures while this one is
    // under way.
    result_ = DebugTests::TRateResult();
    Ttm_->clear();
    Mtm_->clear();
    Ncn_->clear();
    ProgressBar_->setMaximum(run.loops);
    ProgressBar_->setValue(0);
    // The job writes this object and the window copies it on Finished. Both lambdas own it, so it
    // outlives whichever of them goes first.
    auto result = std::make_shared<DebugTests::TRateResult>();
    job_ = StartTransferJob(this, new TRateView(ProgressBar_, this), [run, result](TTransferContext &cx) {
        // The bar counts loops: a loop count of 100 sets a maximum of 100, and the second callback
        // passed to RunRate adds one step per call.
        cx.StartProgress(run.loops);
        *result = DebugTests::RunRate(cx.Comms(), run, [&cx] { return cx.Cancelled(); },
                                      [&cx](const DebugTests::TRateResult &) { cx.StepProgress(); });
        return 0;
    });
    // No job means no Finished signal, so the button is released here.
    if (!job_) {
        Start_->setChecked(false);
        return;
    }
    // With the window as context, Qt drops this connection when the window is destroyed, and the
    // lambda cannot reach a dead object.
    connect(job_, &TTransferJob::Finished, this, [this, result] {
        result_ = *result;
        End();
    });
}

// job_ is cleared first, so Running() is false and the next press passes the test in StartClick.
void TCDebu7::End()
{
    job_ = nullptr;
    Start_->setChecked(false);
    ProgressBar_->setValue(0);
    Ttm_->setText(result_.TotalText());
    Mtm_->setText(result_.MeanText());
    Ncn_->setText(QString::number(result_.ng));
}
