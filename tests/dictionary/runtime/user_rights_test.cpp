/*
 * Checks how a user's rights and groups are granted, and how the text that stands for every right
 * is built from a configured word and the date. The fixture writes the word to an ini file and
 * holds the clock at noon of a fixed day. The checks then go by the user number and two optional
 * lists, all shared globals. A case therefore sets the word, the user and both lists before it
 * asks, and the teardown puts the globals back so that nothing reaches the next test.
 */
#include "dictionary/runtime/user_rights.h"

#include "foundation/db/sql_macros.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"

#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// A whole day number with the time of day as its fraction, so adding 0.5 gives noon and
// subtracting 1 gives the day before.
const TDateTime Today = Encode_Date(2025, 3, 5);

// A user's rights and groups with a master-right word set, today 5 March 2025 at noon.
class UserRights : public ::testing::Test {
protected:
    void SetUp() override { Use_Word("QVRM"); }
    void TearDown() override
    {
        Current_User = 0;
        // reset() leaves no list at all, which is another state than a list that is present and
        // empty.
        User_Rights_List.reset();
        User_Groups_List.reset();
    }
    // A null word writes the section without the key; that is how a case says that the word is not
    // set.
    void Use_Word(const QByteArray& word)
    {
        env.Write_Ini(word.isNull() ? QByteArray("[GENERAL]\n") : "[GENERAL]\nMASTER_RIGHT_WORD=" + word + "\n");
    }

    TTemp_Env env;
    // Keeps the current day on Today, so the text made for Today counts as today's whatever the
    // real date is.
    TManual_Clock clock{Today + 0.5};
};

TEST_F(UserRights, MasterTextIsTheWordAndDigitsOfTheDate)
{
    // HMAC-SHA256("20250305") keyed "QVRM": first 8 bytes big-endian, modulo 10^8.
    EXPECT_EQ(Get_Master_Right_Code(Today), "QVRM80546408");
    // 0.9 of a day is 21:36 on the same date, so the time must not enter the code.
    EXPECT_EQ(Get_Master_Right_Code(Today + 0.9), "QVRM80546408");
    EXPECT_NE(Get_Master_Right_Code(Today - 1), Get_Master_Right_Code(Today));
    // Neither a missing word nor "*" makes a code; the result is then empty, and an empty entry in
    // a user's list must not match it.
    Use_Word(QByteArray());
    EXPECT_EQ(Get_Master_Right_Code(Today), "");
    Use_Word("*");
    EXPECT_EQ(Get_Master_Right_Code(Today), "");
}

TEST_F(UserRights, Checks)
{
    // Both texts are made while the fixture's word is in force; the loop below rewrites the ini
    // file for each case.
    const QString today = Get_Master_Right_Code(Today);
    const QString yesterday = Get_Master_Right_Code(Today - 1);
    struct {
        const char* name;
        int user;
        std::optional<QStringList> rights;
        std::optional<QStringList> groups;
        QByteArray word = "QVRM";  // null: not set
        QString right;
        bool right_granted;
        int group;
        bool group_granted;
    } cases[] = {
        {.name = "no user, no lists", .user = 0, .right = "", .right_granted = true, .group = 5,
         .group_granted = true},
        {.name = "no user, empty lists", .user = 0, .rights = QStringList{}, .groups = QStringList{},
         .right = "REP_MANAGE", .right_granted = true, .group = 5, .group_granted = true},
        {.name = "user without lists", .user = 3, .right = "REP_MANAGE", .right_granted = false, .group = 5,
         .group_granted = false},
        {.name = "user without lists, group 0", .user = 3, .right = "", .right_granted = false, .group = 0,
         .group_granted = true},
        {.name = "right in lower case", .user = 3, .rights = QStringList{"rep_manage"}, .right = "REP_MANAGE",
         .right_granted = true, .group = 0, .group_granted = true},
        {.name = "whole entries only", .user = 3, .rights = QStringList{"REP_MANAGE_ALL"}, .groups = QStringList{"17"},
         .right = "REP_MANAGE", .right_granted = false, .group = 7, .group_granted = false},
        {.name = "today's master text grants every right but no group", .user = 3, .rights = QStringList{today},
         .groups = QStringList{today}, .right = "QBF_MANAGE", .right_granted = true, .group = 7,
         .group_granted = false},
        {.name = "master text compared without case", .user = 3, .rights = QStringList{today.toLower()},
         .right = "ANY", .right_granted = true, .group = 0, .group_granted = true},
        {.name = "yesterday's master text grants nothing", .user = 3, .rights = QStringList{yesterday},
         .right = "REP_MANAGE", .right_granted = false, .group = 7, .group_granted = false},
        {.name = "no word: an empty entry is no master text", .user = 3, .rights = QStringList{"", "*"},
         .word = QByteArray(), .right = "REP_MANAGE", .right_granted = false, .group = 7, .group_granted = false},
        {.name = "word *: no master text", .user = 3, .rights = QStringList{"", "*"}, .word = "*",
         .right = "REP_MANAGE", .right_granted = false, .group = 7, .group_granted = false},
        {.name = "group 7 by its text", .user = 3, .groups = QStringList{"3", "7"}, .right = "X",
         .right_granted = false, .group = 7, .group_granted = true},
        {.name = "group 7 is not 07", .user = 3, .groups = QStringList{"07"}, .right = "X", .right_granted = false,
         .group = 7, .group_granted = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written on each pass because an earlier case may have removed the word or set it to "*".
        Use_Word(c.word);
        Current_User = c.user;
        User_Rights_List = c.rights;
        User_Groups_List = c.groups;
        EXPECT_EQ(Check_User_Right(c.right), c.right_granted);
        EXPECT_EQ(Check_User_Group(c.group), c.group_granted);
    }
}

}  // namespace
