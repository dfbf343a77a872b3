/*
 * Offers a grid of toggle buttons and writes the numbers picked straight into the caller's memory.
 * CreateSingle and CreateMulti attach that memory, and Build then lays out and presets the buttons
 * from it. In single mode a click writes the number and closes the window; in multi mode clicks
 * only toggle, and OK writes all states back. The memory must stay valid until the window closes.
 */
#include "VMKMasterASele.h"

#include "WindowPlace.h"

#include <QPushButton>
#include <QWidget>

#include <algorithm>

QPointer<TASele> ASele;

namespace {
constexpr int kButtonPanelHeight = 44;
}

TASele::TASele(QWidget *owner) : TVmkDialog(owner, QStringLiteral("ASele"))
{
    SetKeepsPosition(false);
    // Closing, done() included, deletes the dialog, so whoever created it must not delete it as
    // well or use it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Number selection"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Panel1_ = MakeControl<QWidget>(this, "Panel1", "TPanel");
    Panel2_ = MakeControl<QWidget>(this, "Panel2", "TPanel");
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(16);
    // All 65 buttons exist from the start, hidden, in their places; the range shows some.
    for (int k = 1; k <= TPickerLayout::MaxButtons; ++k) {
        const QByteArray name = "SpeedButton" + QByteArray::number(k);
        auto *b = MakeControl<QPushButton>(Panel1_, name.constData(), "TSpeedButton");
        b->setFont(f);
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        const int i = k - 1;
        // Names count from 1 but places from 0, hence i: the remainder gives the column, the
        // quotient the row.
        b->setGeometry(TPickerLayout::Margin + (i % TPickerLayout::PerRow) * TPickerLayout::PitchX,
                       TPickerLayout::Margin + (i / TPickerLayout::PerRow) * TPickerLayout::PitchY,
                       TPickerLayout::Width, TPickerLayout::Height);
        b->hide();
        connect(b, &QPushButton::clicked, this, [this, b] { SpeedButtonClick(b); });
        buttons_ << b;
    }
    BitBtn1_ = MakeControl<QPushButton>(Panel2_, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    BitBtn2_ = MakeControl<QPushButton>(Panel2_, "BitBtn2", "TBitBtn", QStringLiteral("Cancel"));
    BitBtn1_->setDefault(true);
    BitBtn1_->hide();
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtnClick(1); });
    connect(BitBtn2_, &QPushButton::clicked, this, [this] { BitBtnClick(2); });
}

TASele::~TASele()
{
    if (ASele == this)
        ASele = nullptr;
}

// Keeps the address of result, not a copy. Its value on entry decides which button starts pressed.
TASele *TASele::CreateSingle(uint16_t &result, QWidget *owner, bool allowAllUp, int last, int first)
{
    auto *d = new TASele(owner);
    d->single_ = &result;
    d->Build(last, first, allowAllUp, false);
    return d;
}

TASele *TASele::CreateMulti(int32_t *result, QWidget *owner, bool allowAllUp, int last, int first, int capacity)
{
    auto *d = new TASele(owner);
    d->entries_ = result;
    // A null array gets capacity 0 and a negative capacity is raised to 0, so the test i <
    // capacity_ also covers the missing array.
    d->capacity_ = result ? std::max(capacity, 0) : 0;
    d->Build(last, first, allowAllUp, true);
    return d;
}

void TASele::Build(int last, int first, bool allowAllUp, bool multi)
{
    multi_ = multi;
    allowAllUp_ = allowAllUp;
    const TPickerLayout layout = LayoutNumberPicker(last, first);
    shown_ = int(layout.buttons.size());
    for (int i = 0; i < shown_; ++i) {
        const TPickerButton &pb = layout.buttons[i];
        QPushButton *b = buttons_[i];
        b->setText(pb.caption);
        b->move(pb.left, pb.top);
        bool down = false;
        // In multi mode entry i belongs to the i-th button shown, whatever its number, and any
        // nonzero value means pressed. Buttons beyond the capacity start up.
        if (multi)
            down = i < capacity_ && entries_[i] != 0;
        else
            down = single_ && *single_ == pb.number;
        b->setChecked(down);
        b->show();
    }
    // OK is needed only in multi mode, since a single pick closes by itself.
    BitBtn1_->setVisible(multi);
    Panel1_->setGeometry(0, 0, layout.panelWidth, layout.panelHeight);
    Panel2_->setGeometry(0, layout.panelHeight, layout.panelWidth, kButtonPanelHeight);
    const int bw = 90, bh = 28, by = (kButtonPanelHeight - bh) / 2;
    BitBtn2_->setGeometry(layout.panelWidth - TPickerLayout::Margin - bw, by, bw, bh);
    // OK sits left of Cancel with a gap of 8, so its left edge is 2 * 90 + 8 = 188 pixels from the
    // margin.
    BitBtn1_->setGeometry(layout.panelWidth - TPickerLayout::Margin - 2 * bw - 8, by, bw, bh);
    setFixedSize(layout.panelWidth, layout.panelHeight + kButtonPanelHeight);
    FormCreated();
}

void TASele::FormShow()
{
    CentreOverMainWindow(this);
}

void TASele::SpeedButtonClick(QPushButton *button)
{
    // The button has already changed its state; the rule decides it again from the old one.
    const bool down = PickerButtonAfterClick(!button->isChecked(), allowAllUp_);
    // setChecked does not emit clicked, so correcting the state here does not call this method
    // again.
    button->setChecked(down);
    if (multi_)
        return;
    // The buttons are not in an exclusive group, so the others are released by hand.
    if (down)
        for (QPushButton *other : buttons_)
            if (other != button)
                other->setChecked(false);
    // The number is read back from the caption, so the captions set in Build must stay readable to
    // PickedNumber.
    if (single_)
        *single_ = PickedNumber(button->text(), down);
    done(QDialog::Accepted);
}

void TASele::BitBtnClick(int tag)
{
    // Cancel goes past this branch and leaves the caller's array untouched. The states are
    // gathered in the same order in which Build read the entries, so each one returns to its own
    // place.
    if (tag == 1 && multi_) {
        QList<bool> shownDown;
        for (int i = 0; i < shown_; ++i)
            shownDown << buttons_[i]->isChecked();
        WriteBackPicks(shownDown, entries_, capacity_);
        done(QDialog::Accepted);
        return;
    }
    done(QDialog::Rejected);
}
