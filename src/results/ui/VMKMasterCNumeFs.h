#pragma once
// VMKMasterCNumeFs.h — "Search setting": the criteria by which the numerical file window lists
// the rows of its open day database. Each ticked criterion becomes a term of the search
// condition; Search has the window load its file again with it. Remembers its criteria and the
// picked units and programs in Forms.din.
#include "ResultSearch.h"
#include "VmkForm.h"

#include <QPointer>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TCNumeFs : public TVmkForm {
    Q_OBJECT
public:
    // owner: the window whose list it searches, and with which it goes; search: loads that
    // window's file again under a condition (Search).
    using SearchFn = std::function<void(const SearchCondition &)>;
    TCNumeFs(QWidget *owner, SearchFn search);
    ~TCNumeFs() override;

    // The search condition of the ticked criteria.
    SearchCondition BuildWhereClause() const;
    static QString WildcardToLike(const QString &text) { return ::WildcardToLike(text); }
    // What the controls say, criterion by criterion.
    TSearchCriteria Criteria() const;
    // 0 reads, 1 writes section "CNumeFs" of Forms.din.
    void ReadWriteSettings(int mode);

    // "Select" in the SP or the program list: the several-numbers picker on the flags.
    void ComboBoxClick(QComboBox *list);
    void BitBtnClick(int tag);          // 0 Search, 1 Close

    const int32_t *SpFlags() const { return SpFlags_; }
    const int32_t *PrFlags() const { return PrFlags_; }

    QCheckBox *ChkSno_ = nullptr, *ChkPno_ = nullptr, *ChkJud_ = nullptr, *ChkMod_ = nullptr,
              *ChkSer_ = nullptr, *ChkSti_ = nullptr, *ChkWor_ = nullptr, *ChkSta_ = nullptr,
              *ChkEnd_ = nullptr, *Use_ = nullptr;
    QComboBox *SNo_ = nullptr, *PNo_ = nullptr, *Jud_ = nullptr;
    QLineEdit *ModelType_ = nullptr, *SerialNo_ = nullptr, *StationNo_ = nullptr, *WorkPosName_ = nullptr;
    QLineEdit *StaHou_ = nullptr, *StaMin_ = nullptr, *EndHou_ = nullptr, *EndMin_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;    // Search
    QPushButton *BitBtn2_ = nullptr;    // Close

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    SearchFn search_;
    int32_t SpFlags_[32] {};
    int32_t PrFlags_[31] {};
};

extern QPointer<TCNumeFs> CNumeFs;
