/*
 * Checks how Find_Row_Security looks up a profile number in the global Row_Security_List, whose
 * entries are named "profile=default" and carry the allowed values. The number output starts at
 * -1, so a lookup that leaves it untouched is noticed.
 */
#include "foundation/db/row_security.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TRow_Security_Values> Values(const QStringList& values)
{
    auto v = std::make_unique<TRow_Security_Values>();
    v->Values = values;
    return v;
}

TEST(RowSecurity, NoListFindsNothing)
{
    Row_Security_List.reset();
    // A junk pointer that is never followed: the call must set it to null even when there is no
    // list.
    const QStringList* allowed = reinterpret_cast<const QStringList*>(1);
    int def = -1;
    bool def_set = true;
    EXPECT_FALSE(Find_Row_Security(3, allowed, def, def_set));
    EXPECT_EQ(allowed, nullptr);
    EXPECT_EQ(def, 0);
    EXPECT_FALSE(def_set);
}

TEST(RowSecurity, EntriesByProfileNumber)
{
    Row_Security_List = std::make_unique<TOwned_String_List<TRow_Security_Values>>();
    // Comes before profile 3 and contains the text "3=", so a match on part of the name would pick
    // it.
    Row_Security_List->Add("13=99", Values({"13"}));
    Row_Security_List->Add("3=12", Values({"1", "2"}));
    // A star means no default, yet the entry is found.
    Row_Security_List->Add("4=*", Values({}));
    struct {
        int profile;
        bool found;
        QStringList allowed;
        int def;
        bool def_set;
    } cases[] = {
        {.profile = 3, .found = true, .allowed = {"1", "2"}, .def = 12, .def_set = true},
        {.profile = 4, .found = true, .allowed = {}, .def = 0, .def_set = false},
        {.profile = 1, .found = false, .allowed = {}, .def = 0, .def_set = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        const QStringList* allowed = nullptr;
        int def = -1;
        bool def_set = true;
        EXPECT_EQ(Find_Row_Security(c.profile, allowed, def, def_set), c.found);
        ASSERT_EQ(allowed != nullptr, c.found);
        if (allowed) EXPECT_EQ(*allowed, c.allowed);
        EXPECT_EQ(def, c.def);
        EXPECT_EQ(def_set, c.def_set);
    }
    // The list is global and would reach later tests.
    Row_Security_List.reset();
}

}  // namespace
