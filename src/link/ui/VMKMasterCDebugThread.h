#pragma once
// VMKMasterCDebugThread.h — "Thread Debug": once a second, what the four receive threads and
// their lines have done since start or the last Reset. Keeps its design texts.
#include "ThreadDebugFigures.h"
#include "VmkForm.h"

#include <QPointer>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

class TCDebugThread : public TVmkForm {
    Q_OBJECT
public:
    explicit TCDebugThread(QWidget *owner = nullptr);
    ~TCDebugThread() override;

    void TimerTimer();
    void BitBtnClick();                 // "Reset"
    // Writes the figures into the cells and the note.
    void ShowFigures(const TThreadDebugFigures &figures);

    QTableWidget *StringGrid1_ = nullptr;   // "Action Counter"
    QTableWidget *StringGrid2_ = nullptr;   // "Read Status" by code
    QTableWidget *StringGrid3_ = nullptr;   // "Write Status" by code
    QLabel *Label_Note_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;
    QTimer *Timer_ = nullptr;

private:
    static void Threads(TReceiveThread *threads[TThreadDebugFigures::Lines]);
};

extern QPointer<TCDebugThread> CDebugThread;
