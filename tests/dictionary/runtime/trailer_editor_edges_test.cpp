// The trailer editor at its edges: a stored record whose data is blank, quotes in a field, bad
// record numbers.

#include "dictionary/runtime/trailer_presenters.h"

#include "foundation/log/ui_port.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"

#include "tests/support/db_env.h"
#include "tests/support/trailer_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Trailer_Fixture;

namespace {

class TrailerEditorEdges : public ::testing::Test {
protected:
    TrailerEditorEdges()
    {
        Reset_Code_Table_Caches();
        Build_Dictionary();
        dm_Kind = &kind;
    }
    ~TrailerEditorEdges() override
    {
        dm_Kind = nullptr;
        Set_Ui_Port(nullptr);
        Reset_Code_Table_Caches();
    }
    static std::unique_ptr<TTrailer_Editor> Visit_Editor(const TTrailer_Record& record)
    {
        TTrailer_Start start = Start_Trailer_Data({.Branch = Branch, .Code = 100, .Object_Type = Obj_Type,
                                                   .Record_Type = Visits, .Detail_Kind = Visits_Detail_Kind,
                                                   .Grid_Kind = Visits_Grid_Kind, .Single = u"F"_s});
        auto editor = std::make_unique<TTrailer_Editor>(start.Qry_Trlr.release(), true, record);
        editor->Load_Entries();
        return editor;
    }
    static void Type(TTrailer_Editor& e, const QString& number, const QString& note)
    {
        e.Trlr_Record_No_List->Find(u"LINEID"_s)->text = number;
        e.Trlr_Field_Info_List->Find(u"NOTE"_s)->text = note;
    }
    static int Visit_Rows() { return Sql_Value(u"select count(*) from ZU_TRLR_DATA where RECORD_TYPE = 2"_s).toInt(); }

    TDb_Env env;
    Tdm_Kind kind;
    TMessage_Capture messages;
};

// A stored record whose data is blank, opened from the list and given a new number: the save
// must move it (one record under the new number), not add a second one beside it.
TEST_F(TrailerEditorEdges, ANewNumberMovesARecordWhoseDataIsBlank)
{
    Insert_Record(100, Visits, 1, u""_s);
    auto editor = Visit_Editor({.Id = 1, .Data = {}, .Stored = true});
    Type(*editor, u"5"_s, u"Moved"_s);
    EXPECT_EQ(editor->Save(), TTrailer_Editor::TSave_Outcome::Saved);
    EXPECT_FALSE(Stored_Record(100, Visits, 1).isValid()) << "record 1 left behind";
    EXPECT_TRUE(Stored_Record(100, Visits, 5).isValid());
    EXPECT_EQ(Visit_Rows(), 1);
}

// Quotes and odd characters in a field reach the database bound, as typed.
TEST_F(TrailerEditorEdges, QuotesInAFieldAreStoredAsTyped)
{
    auto editor = Visit_Editor({});
    Type(*editor, u"7"_s, u"O'Brien\"; --"_s);
    EXPECT_EQ(editor->Save(), TTrailer_Editor::TSave_Outcome::Saved);
    EXPECT_TRUE(Stored_Record(100, Visits, 7).toString().startsWith(u"O'Brien\"; --"_s));
}

// Numbers out of range, empty, letters, a sign, blanks before: refused without a write.
TEST_F(TrailerEditorEdges, BadNumbersAreRefused)
{
    for (const QString& n : {u"99999999999"_s, u""_s, u"x"_s, u"12 "_s, u"1,5"_s}) {
        auto editor = Visit_Editor({});
        Type(*editor, n, u"N"_s);
        EXPECT_EQ(editor->Save(), TTrailer_Editor::TSave_Outcome::Refused) << n.toStdString();
    }
    EXPECT_EQ(Visit_Rows(), 0);
}

}  // namespace
