#pragma once
// VMKMasterCCsvs.h — "CSV save": which CSV files the collection writes for each result, the
// wave file name pattern and the two columns of the sample file. Works on TSystemData's
// settings directly; Apply and OK take the controls, Cancel nothing.
#include "CsvSettingControls.h"
#include "VmkForm.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TCCsvs : public TVmkForm {
    Q_OBJECT
public:
    explicit TCCsvs(QWidget *owner = nullptr);
    ~TCCsvs() override;

    // The controls as values, and back (the grid included).
    TCsvSettingControls Controls() const;
    void SetControls(const TCsvSettingControls &c);

    void StringGridMouseUp(Qt::MouseButton button, int col, int row);
    void StringGridSelectCell(int col, int row);
    void CheckBoxClick();               // "Wave data": the pattern edit and its label follow it
    void ComboBoxClick(int index);
    void BitBtnClick(int tag);          // 1 "...", 2 Apply, 3 OK, 4 Cancel

    QCheckBox *Num_ = nullptr;
    QCheckBox *Wav_ = nullptr;
    QCheckBox *JTbl_ = nullptr;
    QLabel *Label_WaveFileName_ = nullptr;
    QLineEdit *WaveFileName_ = nullptr;
    QCheckBox *CheckBox_Use_ = nullptr;
    QTableWidget *StringGrid_ = nullptr;
    QComboBox *ComboBox_TimeUnit_ = nullptr;
    QCheckBox *CheckBox_ZeroSuppress_ = nullptr;
    QCheckBox *CheckBox_AbsoluteValue_ = nullptr;
    QLineEdit *Edit_FileName_ = nullptr;
    QPushButton *BitBtn_File_ = nullptr;          // "..."
    QPushButton *BitBtn_Apply_ = nullptr;
    QPushButton *BitBtn_OK_ = nullptr;
    QPushButton *BitBtn_Cancel_ = nullptr;

    // The substitution list shown as the pattern edit's hint.
    static QString SubstitutionHint();

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CsvGrid::Texts GridTexts() const;
    void SetGridTexts(const CsvGrid::Texts &t);
};

extern QPointer<TCCsvs> CCsvs;
