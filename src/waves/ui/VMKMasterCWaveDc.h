#pragma once
// VMKMasterCWaveDc.h — "Comment": the comment lines and the result items (at most 13) of the
// waveform print-out. OK takes both; Ignore prints with the window's choice and no comment;
// Cancel prints nothing.
#include "VmkForm.h"

#include <QPointer>
#include <QStringList>

#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

enum { WAVEDC_OK = 1, WAVEDC_CANCEL = 2, WAVEDC_IGNORE = 5 };

class TCWaveDc : public TVmkDialog {
    Q_OBJECT
public:
    // comments: filled on OK; items: the 37 item names; flags: the window's 40 print flags.
    static TCWaveDc *CreateWithLists(QStringList *comments, QStringList *items, int32_t *flags, QWidget *owner);
    ~TCWaveDc() override;

    void GridClick(int row, int col);
    void OkClick();

    QTableWidget *StringGrid_ = nullptr;
    QPlainTextEdit *Memo_ = nullptr;
    QLabel *Label2_ = nullptr;
    QPushButton *OK_ = nullptr;
    QPushButton *Ignore_ = nullptr;
    QPushButton *Cancel_ = nullptr;

protected:
    void FormShow() override;

private:
    TCWaveDc(QStringList *comments, QStringList *items, int32_t *flags, QWidget *owner);
    void PaintFlags();

    QStringList *comments_;
    int32_t *flags_;
    int32_t choice_[40] = {};
};

extern QPointer<TCWaveDc> CWaveDc;
