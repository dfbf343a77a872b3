#pragma once
// VMKMasterCRevi.h — "Revival data": reads the newest results of every enabled unit back from the
// units, lists those that no day database holds yet and stores them on "Start". The check runs
// as a transfer job with its own database connection; the store runs on this thread under the
// wait dialog. What is listed and stored is decided by TRecollection (Recollection.h).
#include "Recollection.h"
#include "VmkForm.h"

#include <QPointer>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TTransferJob;

class TCRevi : public TVmkForm {
    Q_OBJECT
public:
    explicit TCRevi(QWidget *owner = nullptr);
    ~TCRevi() override;

    // Reads and lists in a transfer job; the list is filled when the job has ended. Null when no
    // job could start (no link).
    TTransferJob *CheckUnits(int n);
    // Stores the kept records into the day databases of their dates; message 8 when all were
    // stored, else a warning with the counts.
    TRecollectStored StoreMissing();
    // What the record's unit's receive record wants of it (RECOLLECT_* bits).
    int WantedParts(const VMKNUME &record) const;
    void FreeRecords();
    // 0 reads Corrections (section CRevi of Forms.din), 1 writes it.
    void ReadWriteSettings(int mode);

    void BitBtnClick(int tag);          // 0 Check, 1 Start, 2 Close
    void CCntClick();                   // the keypad for Corrections
    void ListViewSelectItem();

    // The records the last check kept, in list order.
    const TRecollectCheck &Kept() const { return kept_; }
    QLabel *Label1_ = nullptr;
    QLineEdit *CCnt_ = nullptr;
    QTreeWidget *ListView_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;    // Check
    QPushButton *BitBtn2_ = nullptr;    // Start
    QPushButton *BitBtn3_ = nullptr;    // Close

    // The design size: the MDI frame opens at it.
    QSize sizeHint() const override { return QSize(700, 380); }

protected:
    void FormShow() override;
    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowRecords();
    void SetBusy(bool busy);

    TRecollectCheck kept_;
    bool startEnabled_ = true;          // Start is enabled at first
    bool busy_ = false;
};

extern QPointer<TCRevi> CRevi;
