#pragma once
// VMKMasterAMemory.h — "Memory control": a rectangle of a unit's words in a grid, DEC or HEX;
// single words written and read back, the range filled or searched, repeated receives, CSV.
// TAMemoryI asks for one 16-bit value.
#include "MemoryControl.h"
#include "VmkForm.h"

#include <QPointer>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class TBarView;
class TMemoryGridModel;
class TTransferJob;

class TAMemoryI : public TVmkDialog {
    Q_OBJECT
public:
    // caption: an address text; hex: the radix; value: what the dialog starts with and stores.
    static TAMemoryI *CreateWithValue(QWidget *owner, const QString &caption, bool hex, int16_t *value);
    ~TAMemoryI() override;
    void OkClick();

    QLabel *Label1_ = nullptr;
    QLineEdit *Ans_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;

private:
    TAMemoryI(QWidget *owner, const QString &caption, bool hex, int16_t *value);
    bool hex_;
    int16_t *value_;
};
extern QPointer<TAMemoryI> AMemoryI;

// The value dialog as the window asks it: true with *value set on OK. Tests answer it.
using TMemoryValueDialog = std::function<bool(QWidget *owner, const QString &caption, bool hex, int16_t *value)>;
TMemoryValueDialog &MemoryValueDialogSeam();

class TAMemory : public TVmkForm {
    Q_OBJECT
public:
    explicit TAMemory(QWidget *owner);
    ~TAMemory() override;

    void ReceiveClick();           // also each auto-receive tick; while busy: cancel
    void EditCell(int row, int column);   // data cell from 0
    void FillClick();
    void SearchClick();
    void SaveClick();
    void AutoReceive(int intervalMs);      // 0 = off
    void NameChange(int index);
    void CountEditDone(QLineEdit *edit, int limit);

    const MemoryControl::TMemoryImage &Image() const { return *image_; }
    bool Busy() const { return busy_; }
    int GridRowCount() const;              // with the fixed row
    QString StatusText(int panel) const;
    bool FillAndSearchEnabled() const;

    QComboBox *SNo_ = nullptr, *Nam_ = nullptr, *Adr_ = nullptr, *Dec_ = nullptr;
    QLineEdit *Col_ = nullptr, *Row_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;
    QTableView *StringGrid_ = nullptr;
    QLabel *Panel0_ = nullptr, *Panel2_ = nullptr;
    QProgressBar *ProgressBar_ = nullptr;
    QMenu *PopupMenu_ = nullptr;
    QTimer *Timer_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool Hex() const;
    void ReceiveDone();
    QStringList ReadItemsFile() const;

    std::unique_ptr<MemoryControl::TMemoryImage> image_;
    TMemoryGridModel *model_ = nullptr;
    TBarView *view_ = nullptr;
    QPointer<TTransferJob> job_;
    bool busy_ = false;
    int historyCount_ = 10;
};
extern QPointer<TAMemory> AMemory;
