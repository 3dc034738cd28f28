#pragma once

#include "foundation/util/owned_list.h"

#include <QString>
#include <QStringList>

#include <memory>

// The allowed values of one row-security profile.
class TRow_Security_Values : public TList_Object {
public:
    QStringList Values;
};

// The current user's row security: entries "profile=default" ("*": no default) by profile
// number, each with its allowed values. Nothing in this system fills it; null in the server,
// where every lookup finds nothing.
extern std::unique_ptr<TOwned_String_List<TRow_Security_Values>> Row_Security_List;

// The entry of a profile (the number before "=" compared as a whole): its allowed values and
// default (set when the value is an integer, not "*"). False and nothing without one.
bool Find_Row_Security(int profile, const QStringList*& allowed, int& default_value, bool& default_is_set);
