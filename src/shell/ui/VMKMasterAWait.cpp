/*
 * Builds a small fixed-size progress window whose rows are chosen once, in the constructor, from
 * the mask bits; rows left out are hidden but still exist, so progress calls may write to their
 * bars and labels without testing the mask. Work reports in steps through StartProgress and its
 * companions, or as a whole state through ShowProgress. A request to stop runs the other way: the
 * button, ESC and the user's close meet in BitBtnClick, which sets the flag and calls the handler
 * but leaves the window open until CloseWait.
 */
#include "VMKMasterAWait.h"

#include "WindowPlace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

QPointer<TAWait> AWait;

namespace {
constexpr int kWidth = 320;
constexpr int kMessageHeight = 44;
constexpr int kBarHeight = 30;
constexpr int kCancelHeight = 44;

// A maximum below 1 becomes 1, because QProgressBar takes the range 0 to 0 as its busy animation.
// Maximum 0 with position 5 gives the range 0 to 1 and the value 1.
void SetBar(QProgressBar *bar, int maximum, int position)
{
    bar->setRange(0, std::max(maximum, 1));
    bar->setValue(std::clamp(position, 0, std::max(maximum, 1)));
}

void StepBar(QProgressBar *bar)
{
    // A bar past its end stays at its end (setValue would ignore the value).
    bar->setValue(std::min(bar->value() + 1, bar->maximum()));
}
}

TAWait::TAWait(uint8_t mask, QWidget *owner) : TVmkDialog(owner, QStringLiteral("AWait")), mask_(mask)
{
    SetKeepsPosition(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("During processing..."));
    // On top, without a close box: only the operation closes it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    if (owner) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, owner->palette().color(QPalette::Window));
        setPalette(pal);
        setAutoFillBackground(true);
    }

    P1_ = MakeControl<QWidget>(this, "P1", "TPanel");
    QFont big(QStringLiteral("Arial"));
    big.setPixelSize(21);
    const QString message = QStringLiteral("Please wait for a while.");
    Label1_ = MakeControl<QLabel>(P1_, "Label1", "TLabel", message);
    // Created second, so as the later sibling it is stacked above Label1_; in the other order
    // black would cover red.
    Label2_ = MakeControl<QLabel>(P1_, "Label2", "TLabel", message);
    for (QLabel *l : {Label1_, Label2_}) {
        l->setFont(big);
        l->setAlignment(Qt::AlignCenter);
    }
    // A shadowed look: black below, red one pixel higher over it.
    Label1_->setGeometry(0, 11, kWidth, 26);
    Label2_->setGeometry(0, 10, kWidth, 26);
    QPalette black = Label1_->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    Label1_->setPalette(black);
    QPalette red = Label2_->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label2_->setPalette(red);

    P2_ = MakeControl<QWidget>(this, "P2", "TPanel");
    Pb1_ = MakeControl<QProgressBar>(P2_, "Pb1", "TProgressBar");
    P3_ = MakeControl<QWidget>(this, "P3", "TPanel");
    Pb2_ = MakeControl<QProgressBar>(P3_, "Pb2", "TProgressBar");
    for (QProgressBar *bar : {Pb1_, Pb2_}) {
        bar->setGeometry(12, 6, kWidth - 24, kBarHeight - 12);
        bar->setTextVisible(false);
        SetBar(bar, 100, 0);
    }
    P4_ = MakeControl<QWidget>(this, "P4", "TPanel");
    BitBtn1_ = MakeControl<QPushButton>(P4_, "BitBtn1", "TBitBtn", QStringLiteral("Cancel"));
    BitBtn1_->setGeometry((kWidth - 90) / 2, 8, 90, 28);
    BitBtn1_->setAutoDefault(false);
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtnClick(); });

    // Sized to its visible parts, top to bottom.
    int y = 0;
    const struct { QWidget *part; uint8_t bit; int height; } kParts[] = {
        {P1_, WaitMask::Message, kMessageHeight},
        {P2_, WaitMask::MainBar, kBarHeight},
        {P3_, WaitMask::SubBar, kBarHeight},
        {P4_, WaitMask::Cancel, kCancelHeight},
    };
    // A part that is off takes no height. Mask 11 (1 + 2 + 8) puts the message at y 0, the main
    // bar at 44 and Cancel at 74, and the window becomes 118 high.
    for (const auto &p : kParts) {
        const bool on = (mask_ & p.bit) != 0;
        p.part->setVisible(on);
        if (on) {
            p.part->setGeometry(0, y, kWidth, p.height);
            y += p.height;
        }
    }
    setFixedSize(kWidth, std::max(y, 8));
    FormCreated();
}

TAWait::~TAWait()
{
    if (AWait == this)
        AWait = nullptr;
}

void TAWait::FormShow()
{
    // A request to stop made before this point does not carry over into the new showing.
    cancelled_ = false;
    CentreOverMainWindow(this);
}

void TAWait::StartProgress(int maximum)
{
    SetBar(Pb1_, maximum, 0);
    if (!isVisible())
        show();
    // Paints at once instead of waiting for the event loop, which work on the GUI thread may not
    // return to for a while.
    repaint();
}

void TAWait::StepProgress()
{
    StepBar(Pb1_);
}

void TAWait::StartSubProgress(int maximum)
{
    // Restarts the second bar alone; the main bar keeps its place and a hidden dialog stays
    // hidden.
    SetBar(Pb2_, maximum, 0);
}

void TAWait::StepSubProgress()
{
    StepBar(Pb2_);
}

void TAWait::SetMessage(const QString &text)
{
    // An empty text keeps the last message. Both labels must change together, or the shadow would
    // read differently from the text over it.
    if (text.isEmpty())
        return;
    Label1_->setText(text);
    Label2_->setText(text);
}

void TAWait::ShowProgress(const TProgressState &state)
{
    // The positions are absolute, so a skipped or repeated state does not add up to an error as a
    // lost step would.
    SetBar(Pb1_, state.mainMaximum, state.mainPosition);
    SetBar(Pb2_, state.subMaximum, state.subPosition);
    SetMessage(state.message);
    if (!isVisible())
        show();
}

void TAWait::BitBtnClick()
{
    if (!(mask_ & WaitMask::Cancel))
        return;                     // without its Cancel part the work cannot be stopped
    // Set before the handler runs, so a handler that asks Cancelled() already gets true. A second
    // press calls the handler again.
    cancelled_ = true;
    if (cancelHandler_)
        cancelHandler_();
}

void TAWait::CloseWait()
{
    // Set before close(), so closeEvent no longer turns a user's close into a request to stop. The
    // handler is dropped as well, so a late click cannot reach a job that has ended.
    closing_ = true;
    cancelHandler_ = nullptr;
    close();
}

void TAWait::closeEvent(QCloseEvent *e)
{
    // The user's close (the window manager's close box, Alt+F4) only asks to stop: the work that
    // uses the dialog closes it when it has ended.
    if (e->spontaneous() && !closing_) {
        e->ignore();
        BitBtnClick();
        return;
    }
    TVmkDialog::closeEvent(e);
}

void TAWait::keyPressEvent(QKeyEvent *e)
{
    // No key is passed to the base class, whose ESC handling would dismiss the dialog while the
    // work still runs.
    e->accept();
    if (e->key() == Qt::Key_Escape)
        BitBtnClick();
}
