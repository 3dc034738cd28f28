#pragma once

#include <QString>

#include <memory>
#include <vector>

// Base of objects kept in an owning string list.
class TList_Object {
public:
    virtual ~TList_Object() = default;
};

// A string list whose entries own their objects (the platform's TStringList with objects).
template <typename T = TList_Object>
class TOwned_String_List {
public:
    struct TEntry {
        QString Text;
        std::unique_ptr<T> Object;
    };

    int Count() const { return static_cast<int>(entries_.size()); }
    bool Is_Empty() const { return entries_.empty(); }
    void Add(const QString& text, std::unique_ptr<T> object = nullptr)
    {
        entries_.push_back(TEntry{text, std::move(object)});
    }
    const QString& Text(int i) const { return entries_.at(static_cast<size_t>(i)).Text; }
    T* Object(int i) const { return entries_.at(static_cast<size_t>(i)).Object.get(); }
    // Replaces (and frees) the object of an entry.
    void Set_Object(int i, std::unique_ptr<T> object) { entries_.at(static_cast<size_t>(i)).Object = std::move(object); }
    // Index of the first entry whose text matches without regard to case; -1 when none.
    int Index_Of(const QString& text) const
    {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].Text.compare(text, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
        return -1;
    }
    T* Find(const QString& text) const
    {
        const int i = Index_Of(text);
        return i < 0 ? nullptr : Object(i);
    }
    void Delete(int i) { entries_.erase(entries_.begin() + i); }
    void Clear() { entries_.clear(); }

    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<TEntry> entries_;
};

// Frees the objects of a list from the last entry to the first, then clears it; nothing for
// no list.
template <typename T>
void Free_List_Objects(TOwned_String_List<T>* list)
{
    if (!list) return;
    for (int i = list->Count() - 1; i >= 0; --i) list->Set_Object(i, nullptr);
    list->Clear();
}

template <typename T>
void Free_List_Objects(TOwned_String_List<T>& list)
{
    Free_List_Objects(&list);
}
