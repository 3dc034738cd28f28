#pragma once

#include "foundation/log/log_files.h"
#include "foundation/util/owned_list.h"

#include <QString>

// Free_List_Objects for callers that must not fail while freeing (objects free without raising, so
// the guard only keeps the promise).
template <typename T>
void Free_List_Objects_Safe(TOwned_String_List<T>* list) noexcept
{
    try {
        Free_List_Objects(list);
    } catch (...) {
        Write_Log(QStringLiteral("Free_List_Objects_Safe: an object of the list failed to free"));
    }
}

template <typename T>
void Free_List_Objects_Safe(TOwned_String_List<T>& list) noexcept
{
    Free_List_Objects_Safe(&list);
}
