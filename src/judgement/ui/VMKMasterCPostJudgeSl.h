#pragma once
// VMKMasterCPostJudgeSl.h — "Simulation": the stored results with a wave of one day file,
// narrowed by unit, program and judgement, each judged with the post-judge editor's current
// record; the judged wave is drawn in the editor. Stores nothing.
#include "PostJudgeSimulation.h"
#include "VmkForm.h"
#include "WaveListing.h"

#include <QPointer>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTableWidget;
class QTreeWidget;
class TDBModule;

// The open dialog of day files: the chosen path or an empty text. Tests answer it.
using TPostJudgeSimFileDialog = std::function<QString(QWidget *owner, const QString &folder)>;
TPostJudgeSimFileDialog &PostJudgeSimFileDialogSeam();

class TCPostJudgeSl : public TVmkDialog {
    Q_OBJECT
public:
    static TCPostJudgeSl *Create(QWidget *owner);
    ~TCPostJudgeSl() override;

    // Tags 1 Open (Cancel while listing), 2 Judge, 3 Close.
    void BitBtnClick(int tag);
    // "|<", "<", ">", ">|" (tags 1..4).
    void SpeedButtonClick(int tag);
    void ComboBoxChange();
    void ListRecords(const QString &path);
    void JudgeRecord(int index);
    void SelectRow(int row);   // -1: none
    int SelectedRow() const;
    bool IsListing() const { return listing_.IsListing(); }
    TWaveListing &Listing() { return listing_; }
    QString FilePath() const { return path_; }
    int Page() const;

    QComboBox *SNo_ = nullptr, *PNo_ = nullptr, *Jud_ = nullptr;
    QTreeWidget *ListView_ = nullptr;
    QPushButton *BitBtn_[3] = {};
    QPushButton *SpeedButton_[4] = {};
    QTableWidget *StringGrid_Numerical_ = nullptr;
    QTableWidget *StringGrid_Result_ = nullptr;
    QStatusBar *StatusBar_ = nullptr;
    QLabel *Panel_[4] = {};

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    explicit TCPostJudgeSl(QWidget *owner);
    void ListViewSelectItem();
    void ListingFinished();
    void RowsAdded(int first, int count);
    void ReadWriteSettings(int mode);

    QStackedWidget *pages_ = nullptr;
    QWidget *page1_ = nullptr;
    QWidget *page2_ = nullptr;
    TWaveListing listing_;
    std::unique_ptr<TDBModule> db_;
    std::unique_ptr<VMKWAVE> wave_;
    QString path_;
    QString folder_;
    bool relist_ = false;
    bool closing_ = false;
    bool firstIdle_ = true;
};

extern QPointer<TCPostJudgeSl> CPostJudgeSl;
