/*
 * Holds log lines with a selected index that follows its line when the first is removed, and
 * signals Changed after edits.
 */
#include "log_list.h"

void TLog_List::Add(const QString& line)
{
    items_ << line;
    emit Changed();
}

void TLog_List::Delete_First()
{
    if (items_.isEmpty()) return;
    items_.removeFirst();
    if (item_index_ >= 0) --item_index_;
    emit Changed();
}

void TLog_List::Set_Item_Index(int index)
{
    item_index_ = index;
    emit Changed();
}

void TLog_List::Clear()
{
    items_.clear();
    item_index_ = -1;
    emit Changed();
}
