#pragma once
// VMKMasterCWaveN.h — "Numerical data": the numerical results of a waveform window's 30 wave
// slots, one row each, in the 34 result columns; failed values red and bold; a click on JudgeCode
// or PJ_Result opens that result's judge items or post-judge result. The table belongs to the
// waveform window whose Data opened it last: only that window fills or clears it.
#include "ResultColumns.h"
#include "VmkForm.h"
#include "VmkRecords.h"

#include <QPointer>

#include <cstdint>

class QMenu;
class QPushButton;
class QTableWidget;

constexpr int WAVEN_ROWS = 30;

class TCWaveN : public TVmkForm {
    Q_OBJECT
public:
    explicit TCWaveN(QWidget *owner);
    ~TCWaveN() override;

    // Records of the filled slots (unit not 0) and their rows; other rows keep their texts.
    void ShowResults(const VMKWAVE *slots30);
    void ClearRows();

    // The waveform window the table belongs to.
    void SetSourceWindow(QWidget *window) { source_ = window; }
    QWidget *SourceWindow() const { return source_.data(); }

    void ApplyColumnChoice();
    void ReadWriteSettings(int direction);      // 0 reads the shown flags, 1 writes them

    // Handlers.
    void StringGridMouseUp(Qt::MouseButton button, int col, int row, const QPoint &global);
    void MenuItemClick(int tag);        // 1 JudgeTable
    void BitBtnClick(int tag);          // 1 Setting, 2 Close

    const VMKNUME &Record(int row) const { return records_[row]; }     // data row 1..30 at 0..29
    QString CellText(int row, int col) const;                          // data row 1..30
    // Whether a data cell is drawn red and bold.
    bool CellIsNg(int row, int col) const;
    bool ColumnShown(int col) const { return col >= 0 && col < kResultColumnCount && shown_[col] != 0; }

    QTableWidget *StringGrid_ = nullptr;
    QMenu *PopupMenu_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;    // Setting
    QPushButton *BitBtn2_ = nullptr;    // Close

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OpenJudgeItems(int row);

    VMKNUME records_[WAVEN_ROWS] {};
    int32_t shown_[kResultColumnCount] {};
    int widths_[kResultColumnCount] {};
    QPointer<QWidget> source_;
};

extern QPointer<TCWaveN> CWaveN;
