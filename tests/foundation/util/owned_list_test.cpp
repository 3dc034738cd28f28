/*
 * Checks that both ways of freeing a list destroy its objects from the last entry to the first,
 * leave it empty and fit for use again, and accept a null list.
 */
#include "foundation/util/owned_list.h"
#include "foundation/log/free_list_safe.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records its own destruction in a vector it does not own, which therefore has to outlive it.
class TNoted : public TList_Object {
public:
    TNoted(std::vector<int>& freed, int id) : freed_(freed), id_(id) {}
    ~TNoted() override { freed_.push_back(id_); }

private:
    std::vector<int>& freed_;
    int id_;
};

}  // namespace

TEST(FreeListObjects, FreesFromTheLastEntryAndClears)
{
    std::vector<int> freed;
    TOwned_String_List<> list;
    list.Add("a", std::make_unique<TNoted>(freed, 1));
    list.Add("no object");
    list.Add("c", std::make_unique<TNoted>(freed, 3));

    Free_List_Objects(list);
    EXPECT_EQ(freed, (std::vector<int>{3, 1}));
    EXPECT_EQ(list.Count(), 0);

    list.Add("d", std::make_unique<TNoted>(freed, 4));
    Free_List_Objects_Safe(&list);
    EXPECT_EQ(freed, (std::vector<int>{3, 1, 4}));
    EXPECT_TRUE(list.Is_Empty());

    TOwned_String_List<>* none = nullptr;
    Free_List_Objects(none);
    Free_List_Objects_Safe(none);
}
