#pragma once
// VMKMasterCWaveOn.h — "Numerical data": every value of one result, a row each, in a narrow
// window that stays on top. Opened from the multi-wave monitor's grids and the work monitor,
// which hand it every new result of theirs while it is open; one instance, reused.
#include "VmkForm.h"
#include "VmkRecords.h"

#include <QPointer>

class QMenu;
class QTableWidget;

class TCWaveOn : public TVmkForm {
    Q_OBJECT
public:
    explicit TCWaveOn(QWidget *owner);
    ~TCWaveOn() override;

    // The record is copied and the values are refilled from the copy.
    void ShowResult(VMKNUME record);
    const VMKNUME &Record() const { return record_; }
    // The opener's way in: the open view (or a new one owned by owner) shows the record.
    static TCWaveOn *ShowFor(QWidget *owner, const VMKNUME &record);

    // Handlers, as the grid's mouse and the menu call them.
    void StringGridMouseUp(Qt::MouseButton button, int row, int col, const QPoint &globalPos);
    void MenuItemClick();
    void OpenJudgeTable();

    QTableWidget *StringGrid_ = nullptr;
    QMenu *PopupMenu_ = nullptr;

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillTable();
    VMKNUME record_ {};
};

extern QPointer<TCWaveOn> CWaveOn;
