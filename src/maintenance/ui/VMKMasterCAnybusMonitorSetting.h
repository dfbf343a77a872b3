#pragma once
// VMKMasterCAnybusMonitorSetting.h — "Anybus static settings": which data item a unit puts into
// each data word of its fieldbus areas in the static extension modes; item files, print, and
// transmit to and receive from a unit.
#include "AnybusStaticItems.h"
#include "VmkForm.h"

#include <QPointer>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;
class TTransferJob;

// The item file dialogs: (owner, save, start folder) -> the chosen file, empty when cancelled.
// Tests answer it; null = the system's dialogs.
using TAnybusItemFileDialog = std::function<QString(QWidget *owner, bool save, const QString &folder)>;
TAnybusItemFileDialog &AnybusItemFileDialogSeam();

class TCAnybusMonitorSetting : public TVmkForm {
    Q_OBJECT
public:
    static TCAnybusMonitorSetting *Create(QWidget *owner);
    ~TCAnybusMonitorSetting() override;

    // Tags 11 Open, 12 Save, 13 Transmit, 14 Receive, 15 Print, 16 Clear (no action), 17 Close.
    TTransferJob *BitBtnClick(int tag);
    // page 0 input, 1 output.
    void AddClick(int page);
    void DeleteClick(int page);
    void ChooseGroup(int page, int group);
    // Device type or extension changed: lay out again; the bank only redraws.
    void LayOut();
    void Redraw();

    TAnybusStaticItems &Items() { return items_; }
    int RowCount() const;
    QString Cell(int page, int row, int column) const;
    QString ItemCell(int page, int row, int column) const;

    QComboBox *Sp_ = nullptr, *DeviceType_ = nullptr, *Extension_ = nullptr, *Bank_ = nullptr;
    QLabel *BankLabel_ = nullptr;
    QTabWidget *PageControl_ = nullptr;
    QTableWidget *SetList_[2] = {};
    QTableWidget *ItemList_[2] = {};
    QComboBox *ItemGroup_[2] = {};
    QLabel *JudgeLabel_[2] = {};
    QComboBox *JudgeTable_[2] = {};
    QPushButton *Add_[2] = {}, *Delete_[2] = {};
    QPushButton *Button(int tag) const { return tag >= 11 && tag <= 17 ? buttons_[tag - 11] : nullptr; }

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    explicit TCAnybusMonitorSetting(QWidget *owner);
    QWidget *BuildPage(int page);
    void Open();
    void Save();
    TTransferJob *Transmit();
    TTransferJob *Receive();
    void Print();
    QString ItemFolder() const;
    QString DeviceTypeText() const;

    TAnybusStaticItems items_;
    std::vector<TAnybusBankRow> rows_;
    QPushButton *buttons_[7] = {};
};

extern QPointer<TCAnybusMonitorSetting> CAnybusMonitorSetting;
