#pragma once
// VMKMasterCNume.h — "Numerical": the live table of collected results, one row per work
// position, per unit or per result as they arrive, failed values red and bold. The collection
// tick rebuilds it after every stored result while it exists.
#include "NumericalView.h"
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QDialog;
class QKeyEvent;
class QLabel;
class QPainter;
class QPushButton;
class QStatusBar;
class TResultTableView;

class TCNume : public TVmkForm {
    Q_OBJECT
public:
    explicit TCNume(QWidget *owner = nullptr);
    ~TCNume() override;

    // The rows from the result history with the display filter and display type; the view keeps
    // its scroll position.
    void UpdateResults();
    // Width of each column: its width when shown, -1 (hidden) when not.
    void ApplyColumnChoice(const FCOLUMNCHOICE &choice);
    static void MarkNgCell(QPainter &canvas, uint64_t columnMask, const VMKNUME &result);
    // 0 reads, 1 writes section "CNume" of Forms.din (position and size are the form base's).
    void ReadWriteSettings(int mode);

    void StringGridClick(int col, int row);
    // The judge items (JudgeCode) or the post-judge result (PJ_Result) of a result.
    void OpenResultItems(int col, const VMKNUME &result);
    void FormKeyPress(int key);         // Esc closes the window
    void ComboBoxChange();
    void BitBtnClick(int tag);          // 0 WP.Setting, 1 Receive, 2 Setting, 3 Filter, 4 Close

    int DisplayType() const;
    const FCOLUMNCHOICE &ColumnChoice() const { return ColumnChoice_; }
    const FDISPLAYFILTER &DisplayFilter() const { return DisplayFilter_; }
    const VMKNUME &Row(int r) const { return Rows_[r]; }

    TResultTableView *StringGrid_ = nullptr;
    QComboBox *DisplayType_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;    // WP.Setting
    QPushButton *BitBtn2_ = nullptr;    // Receive
    QPushButton *BitBtn3_ = nullptr;    // Setting
    QPushButton *BitBtn4_ = nullptr;    // Filter
    QPushButton *BitBtn5_ = nullptr;    // Close
    QStatusBar *StatusBar1_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // A modal dialog of the window's own, counted as its work while it runs.
    int RunModal(QDialog *dialog);

    VMKNUME Rows_[kLiveRowCount] {};
    VMKNUME pressed_ {};            // the result under the pointer when the button went down
    bool pressedValid_ = false;
    FCOLUMNCHOICE ColumnChoice_ {};
    FDISPLAYFILTER DisplayFilter_ {};
};

extern QPointer<TCNume> CNume;
