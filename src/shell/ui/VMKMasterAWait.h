#pragma once
// VMKMasterAWait.h — the wait dialog "During processing...": a message, the main and the second
// progress bar and Cancel, each part chosen by a bit of the mask (1, 2, 4, 8). It shows long work
// of the GUI thread (through IProgress, see RunWaitLoop) and of a worker job (as its
// IProgressView); its Cancel only asks, the work ends at its next test.
#include "Progress.h"
#include "VmkForm.h"

#include <QPointer>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace WaitMask {
constexpr uint8_t Message = 1;
constexpr uint8_t MainBar = 2;
constexpr uint8_t SubBar = 4;
constexpr uint8_t Cancel = 8;
}

class TAWait : public TVmkDialog, public IProgress, public IProgressView {
    Q_OBJECT
public:
    // Takes the owner's colour and shows the parts whose bits are set. Frees itself when closed.
    TAWait(uint8_t mask, QWidget *owner);
    ~TAWait() override;

    // IProgress (GUI thread): StartProgress shows the dialog at once with the main bar at 0.
    void StartProgress(int maximum) override;
    void StepProgress() override;
    void StartSubProgress(int maximum) override;
    void StepSubProgress() override;
    void SetMessage(const QString &text) override;
    bool Cancelled() override { return cancelled_; }

    // IProgressView (a worker job's display): the job's state; Cancel cancels the job.
    void ShowProgress(const TProgressState &state) override;
    void CloseProgress() override { CloseWait(); }
    void SetCancelHandler(std::function<void()> cancel) override { cancelHandler_ = std::move(cancel); }
    QObject *ViewObject() override { return this; }

    // Cancel: sets the flag and tells the job. Also what ESC and the close box do.
    void BitBtnClick();
    // The work asks to stop (its window is closing).
    void SetCancelFlag() { cancelled_ = true; }
    // The operation is done: the dialog closes and frees itself.
    void CloseWait();

    uint8_t Mask() const { return mask_; }
    QWidget *P1_ = nullptr;
    QWidget *P2_ = nullptr;
    QWidget *P3_ = nullptr;
    QWidget *P4_ = nullptr;
    QLabel *Label1_ = nullptr;          // the message in black
    QLabel *Label2_ = nullptr;          // the same in red, one pixel higher, over it
    QProgressBar *Pb1_ = nullptr;
    QProgressBar *Pb2_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;    // Cancel

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    uint8_t mask_;
    bool cancelled_ = false;
    bool closing_ = false;
    std::function<void()> cancelHandler_;
};

// The wait dialog of the operation running now. An operation started meanwhile from another
// window keeps its own: a dialog's close clears this only while it still names that dialog.
extern QPointer<TAWait> AWait;
