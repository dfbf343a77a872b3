/*
 * Maps tags to factories and remembers the windows they built. Lookups prefer the subsystem's own
 * current function and otherwise use the kept pointer, stored under MainMenuModel's key so that
 * tags with the same key share a window. Kept pointers turn null when their window is destroyed,
 * after which Obtain builds anew.
 */
#include "WindowRegistry.h"

#include "MainMenuModel.h"

#include <algorithm>

void TWindowRegistry::Register(int tag, Factory create, Current current)
{
    entries_[tag] = Entry{std::move(create), std::move(current)};
}

bool TWindowRegistry::Has(int tag) const { return entries_.contains(tag); }

QList<int> TWindowRegistry::Tags() const
{
    QList<int> tags = entries_.keys();
    std::sort(tags.begin(), tags.end());
    return tags;
}

void TWindowRegistry::Unregister(int tag) { entries_.remove(tag); }

QWidget *TWindowRegistry::Window(int tag) const
{
    auto it = entries_.constFind(tag);
    // When current is given its answer is final, even null; kept_ is not consulted.
    if (it != entries_.constEnd() && it->current)
        return it->current();
    return kept_.value(MainMenuModel::WindowKey(tag)).data();
}

QWidget *TWindowRegistry::Obtain(int tag, QWidget *owner, bool *created)
{
    if (created)
        *created = false;
    auto it = entries_.constFind(tag);
    if (it == entries_.constEnd())
        return nullptr;
    if (QWidget *w = Window(tag))
        return w;
    QWidget *w = it->create(owner);
    if (w) {
        kept_[MainMenuModel::WindowKey(tag)] = w;
        if (created)
            *created = true;
    }
    return w;
}

QWidget *TWindowRegistry::CreateNew(int tag, QWidget *owner)
{
    auto it = entries_.constFind(tag);
    if (it == entries_.constEnd())
        return nullptr;
    QWidget *w = it->create(owner);
    // Replaces the kept pointer without closing the earlier window, which Window then no longer
    // finds through kept_.
    kept_[MainMenuModel::WindowKey(tag)] = w;
    return w;
}

void TWindowRegistry::Clear()
{
    entries_.clear();
    kept_.clear();
    editor_ = EditorFactory();
}

TWindowRegistry &WindowRegistry()
{
    static TWindowRegistry registry;
    return registry;
}
