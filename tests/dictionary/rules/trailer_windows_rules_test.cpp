#include "dictionary/rules/trailer_windows_rules.h"

#include "foundation/db/db_error.h"
#include "foundation/log/ui_port.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"
#include "foundation/params/packed_data.h"
#include "foundation/util/conversions.h"

#include "tests/support/asking_ui_port.h"
#include "tests/support/db_env.h"
#include "tests/support/trailer_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Trailer_Fixture;

namespace {

constexpr int Object = 100;

class TrailerPresenters : public ::testing::Test {
protected:
    TrailerPresenters()
    {
        Reset_Code_Table_Caches();
        Build_Dictionary();
        dm_Kind = &kind;
    }
    ~TrailerPresenters() override
    {
        dm_Kind = nullptr;
        Set_Ui_Port(nullptr);
        Reset_Code_Table_Caches();
    }

    static TTrailer_Open_Request Request(int record_type, int object = Object)
    {
        const bool single = record_type == Contact;
        return {.Branch = Branch,
                .Code = object,
                .Object_Type = Obj_Type,
                .Record_Type = record_type,
                .Detail_Kind = single ? Contact_Kind : Visits_Detail_Kind,
                .Grid_Kind = single ? 0 : Visits_Grid_Kind,
                .Single = single ? u"T"_s : u"F"_s};
    }
    // The editor a single-record type opens, its entries loaded without controls.
    static std::unique_ptr<TTrailer_Editor> Contact_Editor(int object = Object)
    {
        TTrailer_Start start = Start_Trailer_Data(Request(Contact, object));
        auto editor = std::make_unique<TTrailer_Editor>(start.Qry_Trlr.release(), true, start.Record);
        editor->Load_Entries();
        return editor;
    }
    static TInfo& Entry(TInfo_List& list, const QString& name)
    {
        TInfo* info = list.Find(name);
        if (!info) throw std::runtime_error("no entry " + name.toStdString());
        return *info;
    }
    static void Type(TTrailer_Editor& e, const QString& number, const QString& name, const QString& phone)
    {
        Entry(*e.Trlr_Record_No_List, u"LINEID"_s).text = number;
        Entry(*e.Trlr_Field_Info_List, u"NAME"_s).text = name;
        Entry(*e.Trlr_Field_Info_List, u"PHONE"_s).text = phone;
    }
    static QString Contact_Data(const QString& name, const QString& phone, const QString& status = {})
    {
        QString data = New_Packed_Data();
        Put_Packed_Field(data, 1, 20, name);
        Put_Packed_Field(data, 21, 12, phone);
        Put_Packed_Field(data, 33, 4, status);
        return data;
    }

    TDb_Env env;
    Tdm_Kind kind;
    TMessage_Capture messages;
};

TEST_F(TrailerPresenters, AnObjectTypeWithoutRecordTypesSaysSoAndClosesAtTheNextTick)
{
    TTrailer_Types_Presenter types;
    types.Obj_TYPE = No_Types_Obj_Type;
    EXPECT_EQ(types.Timer_Interval(), 6000);
    EXPECT_FALSE(types.Load_Record_Types());
    EXPECT_EQ(messages.lines, QStringList{u"Data Trailers Are Not Defined For This Object"_s});
    EXPECT_TRUE(types.no_records_found);
    EXPECT_TRUE(types.Close_On_Tick());
    EXPECT_EQ(types.Timer_Interval(), 10);
    EXPECT_FALSE(types.Current_Request());
}

TEST_F(TrailerPresenters, RecordTypesAreTheMainCodeZeroRowsAndOpenWithTheObjectAndTheViewId)
{
    TTrailer_Types_Presenter types;
    types.Obj_TYPE = Obj_Type;
    types.Obj_BRANCH = Branch;
    types.Obj_number = Object;
    types.Tbl_View_ID = 1201;
    EXPECT_EQ(types.Object_Text(), u"30-1-100"_s);
    ASSERT_TRUE(types.Load_Record_Types());
    EXPECT_EQ(types.Qry_DATA.RecordCount(), 2);
    EXPECT_FALSE(types.Close_On_Tick());

    ASSERT_TRUE(types.Qry_DATA.Locate(u"DATA_TYPE"_s, {Visits}));
    const std::optional<TTrailer_Open_Request> r = types.Current_Request();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Branch, Branch);
    EXPECT_EQ(r->Code, Object);
    EXPECT_EQ(r->Object_Type, Obj_Type);
    EXPECT_EQ(r->Record_Type, Visits);
    EXPECT_EQ(r->Detail_Kind, Visits_Detail_Kind);
    EXPECT_EQ(r->Grid_Kind, Visits_Grid_Kind);
    EXPECT_EQ(r->View_Id, 1201);
    EXPECT_EQ(r->Single, u"F"_s);
    EXPECT_TRUE(messages.lines.isEmpty());
}

TEST_F(TrailerPresenters, ASingleRecordTypeWithoutARecordStartsAtZeroWithEmptyFieldsAndItsSaveInserts)
{
    auto editor = Contact_Editor();
    EXPECT_EQ(editor->Record.Id, 0);
    EXPECT_EQ(editor->Record.Data, QString());
    EXPECT_EQ(Entry(*editor->Trlr_Record_No_List, u"LINEID"_s).text, u"0"_s);
    ASSERT_EQ(editor->Trlr_Field_Info_List->Count(), 3);
    for (const auto& e : *editor->Trlr_Field_Info_List) EXPECT_EQ(e.Object->text, QString()) << e.Text.toStdString();

    Type(*editor, u"0"_s, u"Dana"_s, u"555-0101"_s);
    EXPECT_EQ(editor->Save(), TTrailer_Editor::TSave_Outcome::Saved);
    EXPECT_EQ(Stored_Record(Object, Contact, 0).toString(), Trim_Right(Contact_Data(u"Dana"_s, u"555-0101"_s)));
    EXPECT_EQ(Record_Count(), 1);
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u" / "_s).toStdString();
}

TEST_F(TrailerPresenters, AStoredRecordFillsTheFieldsAndANewNumberMovesIt)
{
    Insert_Record(Object, Contact, 0, Contact_Data(u"Dana"_s, u"555-0101"_s, u"2"_s));
    auto editor = Contact_Editor();
    EXPECT_EQ(Entry(*editor->Trlr_Field_Info_List, u"NAME"_s).text, u"Dana"_s);
    EXPECT_EQ(Entry(*editor->Trlr_Field_Info_List, u"STATUS"_s).text, u"2"_s);

    Type(*editor, u"7"_s, u"Dana"_s, u"555-0199"_s);
    EXPECT_EQ(editor->Save(), TTrailer_Editor::TSave_Outcome::Saved);
    EXPECT_FALSE(Stored_Record(Object, Contact, 0).isValid());
    EXPECT_EQ(Stored_Record(Object, Contact, 7).toString(), Trim_Right(Contact_Data(u"Dana"_s, u"555-0199"_s, u"2"_s)));
    EXPECT_EQ(Record_Count(), 1);
}

TEST_F(TrailerPresenters, ASaveAfterTheRecordChangedElsewhereWritesNothingAndSaysRecordNotFound)
{
    Insert_Record(Object, Contact, 0, Contact_Data(u"Dana"_s, u"555-0101"_s));
    auto editor = Contact_Editor();
    const QString elsewhere = Contact_Data(u"Eli"_s, u"555-0202"_s);
    Exec_Sql(u"update ZU_TRLR_DATA set RECORD_DATA = '"_s + elsewhere + u"'"_s);

    Type(*editor, u"0"_s, u"Dana"_s, u"555-0303"_s);
    EXPECT_EQ(editor->Save(), TTrailer_Editor::TSave_Outcome::Changed_Meanwhile);
    EXPECT_EQ(Stored_Record(Object, Contact, 0).toString(), Trim_Right(elsewhere));
    EXPECT_EQ(messages.lines, QStringList{u"Record Not Found"_s});
}

TEST_F(TrailerPresenters, TheRecordNumberPassesItsCheckAndConvertsAsTyped)
{
    struct Case {
        QString number;
        QString want_message;  // empty: saved
        int want_id = 0;
    };
    const Case cases[] = {
        {.number = u"12 "_s, .want_message = u"'12 ' is not a valid integer value"_s},
        {.number = u""_s, .want_message = u"'' is not a valid integer value"_s},
        {.number = u"1a"_s, .want_message = u"InvalID Integer DATA...!..!!..!!!"_s},
        {.number = u" 12"_s, .want_id = 12},
        {.number = u"-3"_s, .want_id = -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("<" + c.number.toStdString() + ">");
        Exec_Sql(u"delete from ZU_TRLR_DATA"_s);
        messages.lines.clear();
        auto editor = Contact_Editor();
        Type(*editor, c.number, u"Dana"_s, u"1"_s);
        const TTrailer_Editor::TSave_Outcome outcome = editor->Save();
        if (c.want_message.isEmpty()) {
            EXPECT_EQ(outcome, TTrailer_Editor::TSave_Outcome::Saved);
            EXPECT_TRUE(Stored_Record(Object, Contact, c.want_id).isValid());
            EXPECT_TRUE(messages.lines.isEmpty());
        } else {
            EXPECT_EQ(outcome, TTrailer_Editor::TSave_Outcome::Refused);
            EXPECT_EQ(messages.lines, QStringList{c.want_message});
            EXPECT_EQ(Record_Count(), 0);
        }
    }
}

TEST_F(TrailerPresenters, AFieldThatFailsItsCheckRefusesTheSave)
{
    auto editor = Contact_Editor();
    Type(*editor, u"0"_s, u"Dana"_s, u"1"_s);
    Entry(*editor->Trlr_Field_Info_List, u"STATUS"_s).text = u"A"_s;
    EXPECT_EQ(editor->Save(), TTrailer_Editor::TSave_Outcome::Refused);
    EXPECT_EQ(messages.lines, QStringList{u"InvalID Integer DATA...!..!!..!!!"_s});
    EXPECT_EQ(Record_Count(), 0);
}

TEST_F(TrailerPresenters, TwoEditorsEachSaveTheirOwnRecord)
{
    Insert_Record(100, Contact, 0, Contact_Data(u"Dana"_s, u"1"_s));
    Insert_Record(101, Contact, 0, Contact_Data(u"Eli"_s, u"2"_s));
    auto first = Contact_Editor(100);
    auto second = Contact_Editor(101);  // opened last

    Type(*first, u"0"_s, u"Dana"_s, u"11"_s);
    EXPECT_EQ(first->Save(), TTrailer_Editor::TSave_Outcome::Saved);
    Type(*second, u"0"_s, u"Eli"_s, u"22"_s);
    EXPECT_EQ(second->Save(), TTrailer_Editor::TSave_Outcome::Saved);

    EXPECT_EQ(Stored_Record(100, Contact, 0).toString(), Trim_Right(Contact_Data(u"Dana"_s, u"11"_s)));
    EXPECT_EQ(Stored_Record(101, Contact, 0).toString(), Trim_Right(Contact_Data(u"Eli"_s, u"22"_s)));
}

TEST_F(TrailerPresenters, TheListShowsTheRecordsWithTheDescriptionsOfTheGridKind)
{
    Insert_Record(Object, Visits, 1, Pack({{1, u"First call"_s}, {21, u"1"_s}}));
    Insert_Record(Object, Visits, 2, Pack({{1, u"No result yet"_s}, {40, u"x"_s}}));
    TTrailer_List_Presenter list(Start_Trailer_Data(Request(Visits)).Qry_Trlr);
    const TGrid_Plan plan = list.View_Trailers();
    ASSERT_EQ(plan.Columns.size(), 8u);
    EXPECT_EQ(plan.Columns[0].Field_Name, u"RECORD_ID"_s);
    EXPECT_EQ(plan.Columns[1].Field_Name, u"NOTE"_s);
    EXPECT_EQ(plan.Columns[3].Field_Name, u"SELECT_RESULT"_s);

    // An editing window loads its detail kind, whose code has no description field.
    kind.ExecQryKind(Visits_Detail_Kind);
    list.Find_Trailers();
    TDRXQVQuery& q = list.Dm_QryTrlr().QryTrlr;
    ASSERT_EQ(q.RecordCount(), 2);
    ASSERT_TRUE(q.Locate(u"RECORD_ID"_s, {1}));
    EXPECT_EQ(Trim_Right(q.FieldByName(u"NOTE"_s).AsString()), u"First call"_s);
    EXPECT_EQ(q.FieldByName(u"SELECT_RESULT"_s).AsString(), u"Active"_s);
    ASSERT_TRUE(q.Locate(u"RECORD_ID"_s, {2}));
    EXPECT_EQ(Trim_Right(q.FieldByName(u"RESULT"_s).AsString()), QString());
    EXPECT_EQ(q.FieldByName(u"SELECT_RESULT"_s).AsString(), QString());

    const std::optional<TTrailer_Record> current = list.Current_Record();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->Id, 2);
    EXPECT_EQ(current->Data, Trim_Right(Pack({{1, u"No result yet"_s}, {40, u"x"_s}})));
    EXPECT_EQ(TTrailer_List_Presenter::New_Record().Id, 0);
    EXPECT_EQ(TTrailer_List_Presenter::New_Record().Data, QString());
}

TEST_F(TrailerPresenters, DeleteAsksAndRemovesTheCurrentRecordOnlyOnYes)
{
    struct Case {
        const char* name;
        TUi_Answer answer;
        bool changed_elsewhere;
        bool want_deleted;
        QStringList want_messages;
    };
    const Case cases[] = {
        {.name = "yes", .answer = TUi_Answer::Yes, .changed_elsewhere = false, .want_deleted = true},
        {.name = "cancel", .answer = TUi_Answer::Cancel, .changed_elsewhere = false, .want_deleted = false},
        {.name = "changed", .answer = TUi_Answer::Yes, .changed_elsewhere = true, .want_deleted = false,
         .want_messages = {u"Record Not Found"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from ZU_TRLR_DATA"_s);
        Insert_Record(Object, Visits, 1, u"one"_s);
        Insert_Record(Object, Visits, 2, u"two"_s);
        QStringList asked;
        Set_Ui_Port(std::make_unique<TAsking_Port>(asked, c.answer));
        messages.lines.clear();
        TTrailer_List_Presenter list(Start_Trailer_Data(Request(Visits)).Qry_Trlr);
        list.View_Trailers();
        ASSERT_TRUE(list.Dm_QryTrlr().QryTrlr.Locate(u"RECORD_ID"_s, {2}));
        if (c.changed_elsewhere) Exec_Sql(u"update ZU_TRLR_DATA set RECORD_DATA = 'TWO' where RECORD_ID = 2"_s);

        EXPECT_EQ(list.Delete_Current(), c.want_deleted);
        EXPECT_EQ(asked, QStringList{u"Delete The Record?!"_s});
        EXPECT_EQ(Stored_Record(Object, Visits, 2).isValid(), !c.want_deleted);
        EXPECT_TRUE(Stored_Record(Object, Visits, 1).isValid());
        EXPECT_EQ(list.Dm_QryTrlr().QryTrlr.RecordCount(), c.want_deleted ? 1 : 2);
        EXPECT_EQ(messages.lines, c.want_messages);
    }
}

TEST_F(TrailerPresenters, UpdateAndDeleteOfAnEmptyListDoNothing)
{
    QStringList asked;
    Set_Ui_Port(std::make_unique<TAsking_Port>(asked, TUi_Answer::Yes));
    TTrailer_List_Presenter list(Start_Trailer_Data(Request(Visits)).Qry_Trlr);
    list.View_Trailers();
    EXPECT_FALSE(list.Current_Record());
    EXPECT_FALSE(list.Delete_Current());
    EXPECT_TRUE(asked.isEmpty());
}

// The trailer editor at its edges: a stored record whose data is blank, quotes in a field, bad
// record numbers.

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
