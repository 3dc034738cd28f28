/*
 * Runs Get_Plant_Mapping against a small database and compares its return value and three output
 * parameters for each case. The item leads to its group, the group to an object type, and plant,
 * company and that type together select the mapping row.
 */
#include "foundation/params/plant_mapping.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PlantMapping, MapsTheItemGroupOfAPhysicalPlantAndCompany)
{
    TDb_Env env;
    // Item X belongs to group 9, which has no row in ZU_ITEM_GROUPS, so its type comes back as 0.
    // The second mapping row holds 0 for plant and type; P10 still expects 5 and 50, because a 0
    // there keeps the physical plant and the group's own type.
    env.Exec_Raw("insert into ZU_ITEM_GROUPS (GROUP_CODE, OBJECT_TYPE) values (1, 40), (2, 50);"
                 "insert into ZU_ITEMS (ITEM_CODE, GROUP_CODE) values ('B30', 1), ('P10', 2), ('X', 9);"
                 "insert into ZU_PLANT_MAPPING values (5, 1, 40, 6, 41, 3), (5, 1, 50, 0, 0, 2);");
    struct TCase {
        const char* item;
        int company;
        bool found;
        int printer, type, logical;
    };
    const std::vector<TCase> cases = {
        {.item = " B30 ", .company = 1, .found = true, .printer = 3, .type = 41, .logical = 6},
        {.item = "P10", .company = 1, .found = true, .printer = 2, .type = 50, .logical = 5},
        // No mapping row: the group's own type.
        {.item = "B30", .company = 2, .found = false, .printer = 0, .type = 40, .logical = 5},
        {.item = "X", .company = 1, .found = false, .printer = 0, .type = 0, .logical = 5},
    };
    for (const TCase& c : cases) {
        // No case expects -1, so an output that the call leaves unwritten fails, also where no
        // mapping is found.
        int printer = -1, type = -1, logical = -1;
        EXPECT_EQ(Get_Plant_Mapping(5, c.company, c.item, printer, type, logical), c.found) << c.item;
        EXPECT_EQ(printer, c.printer) << c.item;
        EXPECT_EQ(type, c.type) << c.item;
        EXPECT_EQ(logical, c.logical) << c.item;
    }
}

}  // namespace
