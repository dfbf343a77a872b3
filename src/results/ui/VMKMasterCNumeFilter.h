#pragma once
// VMKMasterCNumeFilter.h — "Filter": which rows of a day file the statistics window summarises.
// Edits the window's filter record; "Search" stores the record and its condition (it does not
// calculate), "Close" leaves both as they were.
#include "NumeFilter.h"
#include "VmkForm.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TCNumeFilter : public TVmkDialog {
    Q_OBJECT
public:
    // The caller shows it modally; it frees itself when closed.
    static TCNumeFilter *CreateWithFilter(FNUMEFILTER &filter, SearchCondition &condition, QWidget *owner);
    ~TCNumeFilter() override;

    // 0: record to dialog; 1: dialog to record (the record zeroed first).
    void SyncFilter(int mode);
    // The condition of the dialog as it stands.
    SearchCondition BuildWhereClause();
    void BitBtnClick(int tag);          // 1 Search

    // The record's keys in a window's section of Forms.din (0 reads, 1 writes), and the pattern
    // conversion: the logic's own (NumeFilter.h), under the dialog's names.
    static void ReadWriteSettings(TMemIniFile &ini, const QString &section, FNUMEFILTER &filter, int mode)
    {
        ReadWriteNumeFilter(ini, section, filter, mode);
    }
    static QString WildcardsToLike(const QString &text) { return ::WildcardsToLike(text); }

    QCheckBox *Check_[NUMEFILTER_PARTS] {};   // by TNumeFilterPart
    QComboBox *SNo_ = nullptr;
    QComboBox *PNo_ = nullptr;
    QComboBox *Jud_ = nullptr;                // entries carry their choice code
    QLineEdit *Text_[4] {};                   // model type, serial number, station, work position
    QLineEdit *StaHou_ = nullptr;
    QLineEdit *StaMin_ = nullptr;
    QLineEdit *EndHou_ = nullptr;
    QLineEdit *EndMin_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;          // Search
    QPushButton *BitBtn2_ = nullptr;          // Close

protected:
    void FormShow() override;

private:
    explicit TCNumeFilter(QWidget *owner);
    FNUMEFILTER *filter_ = nullptr;
    SearchCondition *condition_ = nullptr;
};

extern QPointer<TCNumeFilter> CNumeFilter;
