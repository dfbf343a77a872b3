/*
 * Writes the texts and fonts of the language table into a Qt window. An adapter lists the window's
 * named descendants once and serves them by index; each text handed to it goes, by its kind, to a
 * helper for that sort of widget. The helpers find the real widget type with qobject_cast, so a
 * text that doesn't fit the widget changes nothing. Positions outside the widget's rows, columns,
 * tabs or panels are skipped in the same way.
 */
#include "LanguageApply.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>

namespace {

// Tries the concrete types first and then falls back to a declared property. indexOfProperty sees
// only properties of the class, so a dynamic property named text doesn't count. An object with
// neither is left as it is.
void SetCaption(QObject *o, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(o))
        label->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(o))
        button->setText(text);
    else if (auto *group = qobject_cast<QGroupBox *>(o))
        group->setTitle(text);
    else if (auto *action = qobject_cast<QAction *>(o))
        action->setText(text);
    else if (auto *menu = qobject_cast<QMenu *>(o))
        menu->setTitle(text);
    else if (o->metaObject()->indexOfProperty("text") >= 0)
        o->setProperty("text", text);
    else if (o->metaObject()->indexOfProperty("title") >= 0)
        o->setProperty("title", text);
}

QList<QRadioButton *> RadioItems(QGroupBox *group)
{
    // Direct children only, so the buttons of a group box nested inside don't shift the item
    // numbers. The order is that of the child list, normally the order of creation.
    return group->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly);
}

// The radio items become exactly the given ones: texts replaced in order, missing buttons
// added, surplus ones hidden (window code may still hold pointers to them).
void SetRadioGroup(QGroupBox *group, const TComponentText &t)
{
    group->setTitle(t.text);
    QList<QRadioButton *> buttons = RadioItems(group);
    QButtonGroup *ids = group->findChild<QButtonGroup *>(QString(), Qt::FindDirectChildrenOnly);
    // With two buttons and four items this makes buttons 2 and 3. The id in the button group
    // equals the item's index; a button group is found only if it is a direct child of the group
    // box.
    for (int i = buttons.size(); i < t.items.size(); ++i) {
        auto *b = new QRadioButton(group);
        if (group->layout())
            group->layout()->addWidget(b);
        if (ids)
            ids->addButton(b, i);
        buttons << b;
    }
    for (int i = 0; i < buttons.size(); ++i) {
        if (i < t.items.size()) {
            buttons[i]->setText(t.items[i]);
            buttons[i]->setVisible(true);
        } else {
            // Qt won't uncheck the checked button of an auto-exclusive set, so exclusivity is
            // switched off for the moment. Otherwise the hidden button would stay the chosen one.
            if (buttons[i]->isChecked()) {
                const bool exclusive = buttons[i]->autoExclusive();
                buttons[i]->setAutoExclusive(false);
                buttons[i]->setChecked(false);
                buttons[i]->setAutoExclusive(exclusive);
            }
            buttons[i]->setVisible(false);
        }
    }
}

void SetTableCell(QTableWidget *table, int column, int row, const QString &text)
{
    const bool headerRow = table->property("fixedRowIsHeader").toBool();
    if (headerRow && row == 0) {
        if (column < 0 || column >= table->columnCount())
            return;
        QTableWidgetItem *item = table->horizontalHeaderItem(column);
        if (!item) {
            item = new QTableWidgetItem;
            table->setHorizontalHeaderItem(column, item);
        }
        item->setText(text);
        return;
    }
    // When the header stands for grid row 0, grid row 3 is table row 2; otherwise the numbers
    // agree.
    const int r = headerRow ? row - 1 : row;
    if (column < 0 || column >= table->columnCount() || r < 0 || r >= table->rowCount())
        return;
    QTableWidgetItem *item = table->item(r, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(r, column, item);
    }
    item->setText(text);
}

void SetGridText(QObject *o, const TComponentText &t)
{
    auto *table = qobject_cast<QTableWidget *>(o);
    if (!table)
        return;
    if (t.kind == TComponentText::GridCell) {
        SetTableCell(table, t.column, t.index, t.text);
    } else {
        // The texts go to grid row 0, which is the header or the first table row depending on
        // fixedRowIsHeader. Spare items are dropped, and columns without an item keep their text.
        for (int c = 0; c < t.items.size() && c < table->columnCount(); ++c)
            SetTableCell(table, c, 0, t.items[c]);
    }
}

void SetListText(QObject *o, const TComponentText &t)
{
    if (auto *tree = qobject_cast<QTreeWidget *>(o)) {
        if (t.kind == TComponentText::ListItem) {
            if (t.index >= 0 && t.index < tree->topLevelItemCount())
                tree->topLevelItem(t.index)->setText(0, t.text);
        } else {
            for (int c = 0; c < t.items.size() && c < tree->columnCount(); ++c)
                tree->headerItem()->setText(c, t.items[c]);
        }
    } else if (auto *table = qobject_cast<QTableWidget *>(o)) {
        // Here the index is the table's own row and fixedRowIsHeader plays no part, unlike in
        // SetTableCell; column texts go straight to the horizontal header.
        if (t.kind == TComponentText::ListItem) {
            if (t.index >= 0 && t.index < table->rowCount() && table->columnCount() > 0) {
                QTableWidgetItem *item = table->item(t.index, 0);
                if (!item) {
                    item = new QTableWidgetItem;
                    table->setItem(t.index, 0, item);
                }
                item->setText(t.text);
            }
        } else {
            for (int c = 0; c < t.items.size() && c < table->columnCount(); ++c) {
                QTableWidgetItem *item = table->horizontalHeaderItem(c);
                if (!item) {
                    item = new QTableWidgetItem;
                    table->setHorizontalHeaderItem(c, item);
                }
                item->setText(t.items[c]);
            }
        }
    } else if (auto *list = qobject_cast<QListWidget *>(o)) {
        if (t.kind == TComponentText::ListItem && t.index >= 0 && t.index < list->count())
            list->item(t.index)->setText(t.text);
    }
}

void SetTabTexts(QObject *o, const QStringList &items)
{
    if (auto *tabs = qobject_cast<QTabWidget *>(o)) {
        for (int i = 0; i < items.size() && i < tabs->count(); ++i)
            tabs->setTabText(i, items[i]);
    } else if (auto *bar = qobject_cast<QTabBar *>(o)) {
        for (int i = 0; i < items.size() && i < bar->count(); ++i)
            bar->setTabText(i, items[i]);
    }
}

void SetStatusPanel(QObject *o, int index, const QString &text)
{
    auto *bar = qobject_cast<QStatusBar *>(o);
    if (!bar)
        return;
    const QList<QLabel *> panels = bar->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    if (index >= 0 && index < panels.size())
        panels[index]->setText(text);
}

// Qt gives internal helper widgets names that start with qt_, such as the viewport of a scroll
// area. They are not the window's components and must stay out of the list.
bool IsComponent(const QObject *o)
{
    const QString name = o->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

} // namespace

TWidgetLanguageForm::TWidgetLanguageForm(QWidget *form) : form_(form)
{
    if (!form)
        return;
    // Takes in descendants at any depth, but not objects created later. A deleted object leaves a
    // null QPointer in its place, so the indexes of the others stay valid.
    for (QObject *o : form->findChildren<QObject *>())
        if (IsComponent(o))
            components_ << o;
}

QString TWidgetLanguageForm::FormName() const
{
    return form_ ? form_->objectName() : QString();
}

QString TWidgetLanguageForm::ComponentName(int i) const
{
    // The index must lie in 0 to ComponentCount() - 1, as it is not checked here. A component
    // deleted in the meantime gives an empty name.
    return components_[i] ? components_[i]->objectName() : QString();
}

QString TWidgetLanguageForm::ComponentClass(int i) const
{
    return components_[i] ? components_[i]->property("vclClass").toString() : QString();
}

bool TWidgetLanguageForm::IsVisualControl(int i) const
{
    return qobject_cast<QWidget *>(components_[i].data()) != nullptr;
}

void TWidgetLanguageForm::SetFormCaption(const QString &caption)
{
    if (form_)
        form_->setWindowTitle(caption);
}

void TWidgetLanguageForm::SetComponentFont(int i, const TLanguageFont &font)
{
    auto *w = qobject_cast<QWidget *>(components_[i].data());
    if (!w)
        return;
    // Starts from the widget's current font, so an empty name or a size of 0 or less keeps that
    // part, and bold or italic survive.
    QFont f = w->font();
    if (!font.name.isEmpty())
        f.setFamily(font.name);
    if (font.size > 0)
        f.setPointSize(font.size);
    w->setFont(f);
    // Qt fonts have no character set; it is kept with the widget for whoever needs it.
    if (font.charset != -1)
        w->setProperty("fontCharset", font.charset);
}

void TWidgetLanguageForm::SetComponentText(int i, const TComponentText &t)
{
    QObject *o = components_[i].data();
    if (!o)
        return;
    switch (t.kind) {
    case TComponentText::None:
        break;
    case TComponentText::Caption:
        SetCaption(o, t.text);
        break;
    case TComponentText::RadioGroup:
        if (auto *group = qobject_cast<QGroupBox *>(o))
            SetRadioGroup(group, t);
        break;
    case TComponentText::GridCell:
    case TComponentText::GridRow:
        SetGridText(o, t);
        break;
    case TComponentText::ListItem:
    case TComponentText::ListColumns:
        SetListText(o, t);
        break;
    case TComponentText::Pages:
    case TComponentText::Tabs:
        SetTabTexts(o, t.items);
        break;
    case TComponentText::ComboItems:
        // The items are replaced, not renamed, so the former selection is not kept and the combo
        // box's change signals reach connected slots.
        if (auto *combo = qobject_cast<QComboBox *>(o)) {
            combo->clear();
            combo->addItems(t.items);
        }
        break;
    case TComponentText::MemoLines:
        if (auto *plain = qobject_cast<QPlainTextEdit *>(o))
            plain->setPlainText(t.items.join(QLatin1Char('\n')));
        else if (auto *rich = qobject_cast<QTextEdit *>(o))
            rich->setPlainText(t.items.join(QLatin1Char('\n')));
        break;
    case TComponentText::StatusPanel:
        SetStatusPanel(o, t.index, t.text);
        break;
    }
}

void TLanguage::Apply(QWidget *form) const
{
    if (!form)
        return;
    // The adapter lives for this call only, so each call lists the components afresh and finds
    // widgets added since the last one.
    TWidgetLanguageForm adapter(form);
    Apply(adapter);
}

void ApplyLanguage(QWidget *form)
{
    // Without a language table the window keeps the texts it was built with.
    if (Language)
        Language->Apply(form);
}
