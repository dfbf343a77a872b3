#pragma once
// VMKMasterCWaveR.h — "Receive": the waves a unit still holds in its normal or NG/alarm ring,
// listed, ticked, and either shown in the waveform window (at most 30, in ring order) or stored
// into a day database. Every read is a transfer job with Cancel; what was read before a Cancel
// counts.
#include "WaveDialogRules.h"

#include "VmkForm.h"

#include <QPointer>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class TTransferJob;

class TCWaveR : public TVmkDialog {
    Q_OBJECT
public:
    // waves: the caller's 30 records, filled by Show (modal result 1).
    static TCWaveR *CreateForUnit(int unit, QWidget *owner, VMKWAVE *waves);
    ~TCWaveR() override;

    // Tags 0 All check, 1 Show, 2 Save, 3 Receive, 4 Close; the started transfer or null.
    TTransferJob *BitBtnClick(int tag);
    void HeaderClick(int column);
    int RingSize() const;
    const std::vector<TWaveRRow> &Rows() const { return rows_; }
    void SetTicked(int row, bool on);

    QLabel *SNo_ = nullptr;
    QComboBox *Typ_ = nullptr;
    QTreeWidget *ListView_ = nullptr;
    QPushButton *BitBtn_[5] = {};

protected:
    void FormShow() override;

private:
    TCWaveR(int unit, QWidget *owner, VMKWAVE *waves);
    void FillList();
    void TakeTicks();
    // Reads the ticked waves among the first limit rows; then(ok, count, records) on the GUI thread.
    TTransferJob *ReadTicked(int limit, std::function<void(bool ok, int count, VMKWAVE *records)> then);

    int unit_;
    VMKWAVE *waves_;
    std::unique_ptr<VMKWAVE[]> heads_;
    std::vector<TWaveRRow> rows_;
};

extern QPointer<TCWaveR> CWaveR;
