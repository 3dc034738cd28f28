/*
 * Covers the path from a table definition to a runnable query: Set_Tbl_Sql_To_Qry joins the
 * numbered ZUVALUES lines, stores the text in a cache keyed by table and user, then expands row
 * security and macros in the query's own SQL. Tests write definitions through the builder and
 * compare both the query and the cache entry. Because a cached entry is not read again, loops that
 * try several definitions take a new table id each time. The remaining tests cover the helpers for
 * calculated fields, definition facts, code table lines and the translation file.
 */
#include "dictionary/engine/tbl_sql.h"

#include "dictionary/engine/shared_lists.h"
#include "dictionary/runtime/user_rights.h"
#include "foundation/db/display_format.h"
#include "foundation/db/row_security.h"
#include "foundation/db/sql_macros.h"
#include "foundation/params/dm_kind.h"
#include "foundation/util/drx_error.h"
#include "foundation/db/vars_array.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// An engine's SQL cache pointed at a local list, over a fresh database.
class TblSql : public ::testing::Test {
protected:
    void SetUp() override { Tbl_Sql_Info_List = &cache; }
    void TearDown() override
    {
        // The cache is a fixture member and dies after TearDown, so the global must let go of it
        // first.
        Tbl_Sql_Info_List = nullptr;
        Current_User = 0;
        User_Groups_List.reset();
        Row_Security_List.reset();
        Set_Sql_Date_Literal_Hook({});
        Calc_Fld_Trn_List.reset();
        // One test points this at a local object that no longer exists by now.
        dm_Kind = nullptr;
    }

    // An "SQL TABLE" definition with its lines numbered 1, 2, ...
    void Sql_Table(int id, const QStringList& lines, int kind_id = 0)
    {
        // Line() is given no table id, so the table has to be created before its lines.
        dict.Table({.id = id, .type = u"SQL TABLE"_s, .kind_id = kind_id});
        for (int i = 0; i < lines.size(); ++i) dict.Line(i + 1, QString(), lines[i]);
    }

    static void Set_Security(const QString& entry, const QStringList& values)
    {
        // Created on first use, because having no list at all is a case of its own in the row
        // security test.
        if (!Row_Security_List) Row_Security_List = std::make_unique<TOwned_String_List<TRow_Security_Values>>();
        auto v = std::make_unique<TRow_Security_Values>();
        v->Values = values;
        Row_Security_List->Add(entry, std::move(v));
    }

    TDb_Env env;
    TDictionary_Builder dict;
    TTbl_Sql_Info_List cache;
    TMessage_Capture messages;
};

TEST_F(TblSql, AssemblesTheLines)
{
    // The head is padded to 240 characters and the 13 digits bring it to 253, so the cut falls
    // exactly between the digits and the 47 z's, which must vanish.
    const QString long_head = u"select A from T where B in ("_s.leftJustified(240, u'x');  // cut inside the tail
    const QString cut_line = long_head + u"1234567890123"_s + QString(47, u'z');       // 300 characters
    ASSERT_EQ(cut_line.size(), 300);
    // Each line contributes one blank, its trimmed text up to "**", and another blank. Thus
    // "select A" followed by "from T" gives " select A  from T ", and a line that is only a
    // comment leaves two blanks. A result of nothing but blanks counts as not loaded.
    struct {
        const char* name;
        QStringList lines;
        QString text;
        bool loaded = true;
    } cases[] = {
        {.name = "comment in the middle line",
         .lines = {u"select A"_s, u"  from T ** the plants"_s, u"where B = 1"_s},
         .text = u" select A  from T  where B = 1 "_s},
        {.name = "line starting with a comment",
         .lines = {u"select A"_s, u"** where B = 1"_s, u"from T"_s},
         .text = u" select A    from T "_s},
        {.name = "300 characters cut at 253",
         .lines = {cut_line},
         .text = u" "_s + long_head + u"1234567890123 "_s},
        {.name = "packed layout: text padded to 253 and the end marker",
         .lines = {u"select * from ZUKIND"_s.leftJustified(253) + u"**"_s},
         .text = u" select * from ZUKIND "_s},
        {.name = "a quoted \"**\" still starts the comment",
         .lines = {u"select A from T where B = 'x**y'"_s}, .text = u" select A from T where B = 'x "_s},
        // Control characters go with the blanks; a no-break space is text.
        {.name = "control characters trimmed",
         .lines = {QChar(1) + u"select 'x' as A"_s + QChar(0x1A), u"\tfrom T\r\n"_s},
         .text = u" select 'x' as A  from T "_s},
        {.name = "a no-break space kept", .lines = {u"select 'x"_s + QChar(0x00A0), u"' as A"_s},
         .text = u" select 'x"_s + QChar(0x00A0) + u"  ' as A "_s},
        {.name = "a NULL line adds its two blanks", .lines = {u"select A"_s, QString(), u"from T"_s},
         .text = u" select A    from T "_s},
        {.name = "comments only", .lines = {u"** select"_s, u"**"_s}, .text = u"    "_s, .loaded = false},
        {.name = "no lines", .lines = {}, .text = QString(), .loaded = false},
    };
    int id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sql_Table(++id, c.lines);
        TDRXQVQuery q;
        ASSERT_EQ(Set_Tbl_Sql_To_Qry(id, q), c.loaded);
        // The entry is expected even when loading was refused, and it keeps the joined text,
        // blanks included, while the query's SQL stays empty.
        EXPECT_EQ(cache.at({id, 0})->SqlText, c.text);
        EXPECT_EQ(q.SQL.Text(), c.loaded ? c.text : QString());
        // Loading only sets the text; opening the query is left to the caller.
        EXPECT_FALSE(q.Active());
    }
    EXPECT_TRUE(messages.lines.isEmpty());
}

TEST_F(TblSql, ReadsTheDefinitionOncePerEngine)
{
    Sql_Table(7, {u"select LINEID"_s, u"from ZUVALUES"_s});
    TDRXQVQuery q;
    TStatement_Trace trace;
    ASSERT_TRUE(Set_Tbl_Sql_To_Qry(7, q));
    EXPECT_EQ(trace.Count(u"from ZUVALUES WHERE TABLEID=7 Order By LINEID"_s), 1);
    EXPECT_EQ(trace.Count(u"from ZUTBLDEF WHERE  TABLEID=7"_s), 1);

    // Changes the stored line behind the cache's back. The second load must still return the old
    // text and send no statement.
    Exec_Sql(u"update ZUVALUES set DATA = 'from ZUKIND' where TABLEID = 7 and LINEID = 2"_s);
    trace.Clear();
    TDRXQVQuery other;
    ASSERT_TRUE(Set_Tbl_Sql_To_Qry(7, other));
    EXPECT_TRUE(trace.Statements().isEmpty()) << trace.Statements().join(u'\n').toStdString();
    EXPECT_EQ(other.SQL.Text(), u" select LINEID  from ZUVALUES "_s);
    other.Open();
    // The loaded SQL selects from ZUVALUES itself, which holds the two lines of this very
    // definition.
    EXPECT_EQ(other.RecordCount(), 2);
}

TEST_F(TblSql, WithoutAnEngineLoadsNothing)
{
    Sql_Table(7, {u"select LINEID from ZUVALUES"_s});
    Tbl_Sql_Info_List = nullptr;
    TDRXQVQuery q;
    // Text set beforehand shows that a refused load clears the query and does not leave the old
    // SQL ready to run.
    q.SQL.SetText(u"select 1"_s);
    TStatement_Trace trace;
    EXPECT_FALSE(Set_Tbl_Sql_To_Qry(7, q));
    EXPECT_TRUE(trace.Statements().isEmpty());
    EXPECT_EQ(q.SQL.Text(), QString());
    EXPECT_TRUE(cache.empty());
}

TEST_F(TblSql, RunsOnTheDatabaseOfTheKindIdOrTheMainOne)
{
    Sql_Table(8, {u"select 1 as A"_s}, 77);  // 77 names no database
    Sql_Table(9, {u"select 1 as A"_s}, 0);
    TDRXQVDBConnection elsewhere;
    // The query starts on a foreign connection with number 5, so ending on the main one proves
    // that loading moved it.
    elsewhere.DataBase_Number = 5;
    for (int id : {8, 9}) {
        SCOPED_TRACE(id);
        TDRXQVQuery q;
        q.SetConnection(&elsewhere);
        ASSERT_TRUE(Set_Tbl_Sql_To_Qry(id, q));
        EXPECT_EQ(q.GetDatabaseNumber(), 0);
        EXPECT_EQ(q.Connection(), Main_Db_Object);
    }
    // The cache keeps the id as defined, even though the query fell back to the main database.
    EXPECT_EQ(cache.at({8, 0})->Db_Id, 77);
}

TEST_F(TblSql, RowSecurityMarker)
{
    // An entry is named profile=default, and its values become equality tests on the FLD column
    // joined with "or". Without an entry for the profile the filter holds for every non-null BR;
    // with an entry whose list is empty it can match no row. The star supplies no default, whereas
    // "5=3" sets the default to 3 and marks it as set.
    struct {
        const char* name;
        std::optional<std::pair<QString, QStringList>> entry;  // none: no list at all
        QString filter;
        int default_value = 0;
        bool default_is_set = false;
    } cases[] = {
        {.name = "no list", .entry = std::nullopt, .filter = u"((BR> 0) or (BR<=0))"_s},
        {.name = "no entry for the profile", .entry = {{u"6=2"_s, {u"1"_s}}}, .filter = u"((BR> 0) or (BR<=0))"_s},
        {.name = "star: the list without a default", .entry = {{u"5=*"_s, {u"1"_s, u"2"_s}}},
         .filter = u"((BR=1) or (BR=2))"_s},
        {.name = "a number: the list with its default", .entry = {{u"5=3"_s, {u"4"_s}}}, .filter = u"((BR=4))"_s,
         .default_value = 3, .default_is_set = true},
        {.name = "an empty list", .entry = {{u"5=*"_s, {}}}, .filter = u"((BR> 0) and (BR<0))"_s},
    };
    int id = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's entry, and leaves the pointer null for the case that has no
        // list.
        Row_Security_List.reset();
        if (c.entry) Set_Security(c.entry->first, c.entry->second);
        Sql_Table(++id, {u"select * from ZU_BR_PL"_s, u"where [$SECURITY=5,FLD=BR]"_s});
        TDRXQVQuery q;
        ASSERT_TRUE(Set_Tbl_Sql_To_Qry(id, q));
        EXPECT_EQ(q.SQL.Text(), u" select * from ZU_BR_PL  where "_s + c.filter + u' ');
        EXPECT_EQ(q.Security_default_value, c.default_value);
        EXPECT_EQ(q.security_default_value_is_set, c.default_is_set);
    }
}

TEST_F(TblSql, AnErrorWhileLoadingIsReportedAndTheEntryKept)
{
    // The text left in the query shows how far loading got. In the first case the marker is still
    // there, since its own expansion failed. In the second it has already become a filter, so row
    // security runs before the macros.
    struct {
        const char* name;
        QString line;
        QString loaded_text;  // the query's text when the error came
    } cases[] = {
        {.name = "row security", .line = u"select * from ZU_BR_PL where [$SECURITY=5,FLD=BR]"_s,
         .loaded_text = u" select * from ZU_BR_PL where [$SECURITY=5,FLD=BR] "_s},
        {.name = "macros", .line = u"select * from ZU_BR_PL where [$SECURITY=9,FLD=BR] and D < [%NOW]"_s,
         .loaded_text = u" select * from ZU_BR_PL where ((BR> 0) or (BR<=0)) and D < [%NOW] "_s},
    };
    // Profile 5 fails on this value; profile 9 has no entry, so the second case gets past row
    // security and fails at [%NOW] instead.
    Set_Security(u"5=*"_s, {u"not a number"_s});
    Set_Sql_Date_Literal_Hook([](double) -> QString { throw EDrxError(u"no date format"_s); });
    int id = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.lines.clear();
        Sql_Table(++id, {c.line});
        TDRXQVQuery q;
        q.Name = u"QryCalc"_s;
        EXPECT_FALSE(Set_Tbl_Sql_To_Qry(id, q));
        // Two messages are expected in this order: the assembled text first, then the query's text
        // at the moment of failure. The blank after the first colon and the one at the end belong
        // to the assembled text.
        EXPECT_EQ(messages.lines, (QStringList{u"error:QryCalc: "_s + c.line + u' ', u"error:QryCalc:"_s + c.loaded_text}));
        ASSERT_EQ(cache.count({id, 0}), 1u);

        TStatement_Trace trace;
        TDRXQVQuery again;
        // The definition comes from the cache, yet expansion is tried again and fails again, so a
        // kept entry does not turn a failure into success.
        EXPECT_FALSE(Set_Tbl_Sql_To_Qry(id, again));
        EXPECT_TRUE(trace.Statements().isEmpty());
    }
}

TEST_F(TblSql, ErrorsReadingTheDefinitionReachTheCaller)
{
    Sql_Table(7, {u"select 1 as A"_s});
    // Unlike an expansion error, a failed read of the definition is thrown to the caller, with no
    // message and no cache entry, so a later call can try afresh.
    env.Exec_Raw(u"drop table ZUTBLDEF"_s);
    TDRXQVQuery q;
    EXPECT_THROW(Set_Tbl_Sql_To_Qry(7, q), EDrxError);
    EXPECT_TRUE(cache.empty());
    EXPECT_TRUE(messages.lines.isEmpty());
}

TEST_F(TblSql, EachUserGetsTheirOwnViewGroupDecision)
{
    Sql_Table(7, {u"select 1 as A"_s});
    Exec_Sql(u"update ZUTBLDEF set TBD_RT_VIEW_GRP = 4 where TABLEID = 7"_s);
    // User 1 returns after user 2 was refused, which shows that one user's decision does not
    // replace another's. User 0 gets the table without belonging to any group.
    struct {
        int user;
        QStringList groups;
        bool loaded;
    } turns[] = {
        {.user = 1, .groups = {u"4"_s}, .loaded = true},
        {.user = 2, .groups = {u"5"_s}, .loaded = false},
        {.user = 1, .groups = {u"4"_s}, .loaded = true},
        {.user = 0, .groups = {}, .loaded = true},
    };
    for (const auto& t : turns) {
        SCOPED_TRACE(t.user);
        Current_User = t.user;
        User_Groups_List = t.groups;
        TDRXQVQuery q;
        EXPECT_EQ(Set_Tbl_Sql_To_Qry(7, q), t.loaded);
        EXPECT_EQ(q.SQL.Text(), t.loaded ? u" select 1 as A "_s : QString());
    }
    // Four turns leave three entries, because user 1's second turn reuses the first. The refusal
    // is cached too, with empty text.
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache.at({7, 2})->SqlText, QString());
}

TEST_F(TblSql, TranslatesCalculatedFieldNames)
{
    Calc_Fld_Trn_List = std::make_unique<TOwned_String_List<TMyTrn_Calc_Fld_Obj>>();
    auto entry = std::make_unique<TMyTrn_Calc_Fld_Obj>();
    entry->Calc_Name = u"Calc_X_12_PRICE"_s;
    // The key is the table id directly followed by the field name, so 12 with PRICE and 1 with
    // 2PRICE both give "12PRICE".
    Calc_Fld_Trn_List->Add(u"12PRICE"_s, std::move(entry));
    EXPECT_EQ(Translate_Calc_Field_Name(12, u"PRICE"_s), u"Calc_X_12_PRICE"_s);
    EXPECT_EQ(Translate_Calc_Field_Name(1, u"2PRICE"_s), u"Calc_X_12_PRICE"_s);  // no separator
    EXPECT_EQ(Translate_Calc_Field_Name(12, u"QTY"_s), u"QTY"_s);
    Calc_Fld_Trn_List.reset();
    // Without a list the name comes back unchanged, as it does for a field that has no entry.
    EXPECT_EQ(Translate_Calc_Field_Name(12, u"PRICE"_s), u"PRICE"_s);
}

TEST_F(TblSql, BooleanFields)
{
    // Types 8 and 9 count as boolean and type 4 does not. The apostrophe in O'NEIL would break a
    // lookup that put the name into its SQL unescaped.
    dict.Kind(40).Fields({{.id = 1, .name = u"FLAG"_s, .type = 8},
                          {.id = 2, .name = u"NAME"_s, .type = 4},
                          {.id = 3, .name = u"O'NEIL"_s, .type = 9}});
    struct {
        const char* field;
        int kind;
        bool boolean;
    } cases[] = {
        {"FLAG", 40, true}, {"NAME", 40, false}, {"O'NEIL", 40, true}, {"FLAG", 41, false}, {"NONE", 40, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Is_Boolean_Field(QString::fromUtf8(c.field), c.kind), c.boolean) << c.field;
}

TEST_F(TblSql, DefinitionFacts)
{
    dict.Table({.id = 7});
    // The padded direction must come back trimmed to "R". Table 8 has no definition and yields an
    // empty string and 0, not an error.
    Exec_Sql(u"update ZUTBLDEF set LANG_DIRECTION = 'R  ', TBL_REFRESH_RATE = 30 where TABLEID = 7"_s);
    EXPECT_EQ(Get_Tbl_Lang_Direction(7), u"R"_s);
    EXPECT_EQ(Get_Tbl_Refresh_Rate(7), 30);
    EXPECT_EQ(Get_Tbl_Lang_Direction(8), QString());
    EXPECT_EQ(Get_Tbl_Refresh_Rate(8), 0);
}

TEST_F(TblSql, CodeTableLines)
{
    dict.Table({.id = 7});
    Insert_Values_Line(7, u"5"_s, u"Five"_s, u"old data"_s);
    EXPECT_THROW(Insert_Values_Line(7, u"x"_s, u"Bad"_s, u"data"_s), EDrxError);
    // The line is found by its old number 5 and takes the new number 9 along with its new texts.
    Update_Values_Line(7, 5, u"9"_s, u"Nine"_s, u"new data"_s);
    EXPECT_FALSE(Sql_Value(u"select LINEID from ZUVALUES where TABLEID = 7 and LINEID = 5"_s).isValid());
    // A count of one shows both that the update renumbered the row without adding another and that
    // the rejected "x" line left nothing behind.
    EXPECT_EQ(Sql_Value(u"select count(*) from ZUVALUES where TABLEID = 7"_s).toInt(), 1);
    EXPECT_EQ(Sql_Value(u"select DESCRIPTION || '/' || DATA from ZUVALUES where TABLEID = 7 and LINEID = 9"_s).toString(),
              u"Nine/new data"_s);
    Delete_Values_Line(7, 9);
    EXPECT_EQ(Sql_Value(u"select count(*) from ZUVALUES where TABLEID = 7"_s).toInt(), 0);
}

TEST_F(TblSql, CalculatedFieldsByValueType)
{
    dict.Kind(40).Field({.id = 1, .name = u"PRICE"_s, .label = u"Unit price"_s});
    Tdm_Kind kind;
    dm_Kind = &kind;
    // Loads kind 40, whose only field carries the label "Unit price". Every calculated field below
    // is expected to show that label although none is called PRICE.
    kind.ExecQryKind(40);
    // The same size and format are passed for every type, but only the numeric types 1 and 2 keep
    // the format, and they report size 0. Types 0 and 5 add no field and must not throw.
    struct {
        int value_type;
        std::optional<TField_Class> cls;  // none: no field
        int size = 0;
        QString format = {};
    } cases[] = {
        {.value_type = 1, .cls = TField_Class::Integer, .format = u"#,##0"_s},
        {.value_type = 2, .cls = TField_Class::Float, .format = u"#,##0"_s},
        {.value_type = 3, .cls = TField_Class::DateTime, .size = 8},
        {.value_type = 4, .cls = TField_Class::Text, .size = 8},
        {.value_type = 5, .cls = std::nullopt},
        {.value_type = 10, .cls = TField_Class::DateTime, .size = 8},
        {.value_type = 11, .cls = TField_Class::DateTime, .size = 8},
        {.value_type = 0, .cls = std::nullopt},
    };
    TDRXQVQuery q;
    q.SQL.SetText(u"select 1 as A"_s);
    // Names are passed with trailing blanks and looked up without them, so the trimming is tested
    // as well.
    for (const auto& c : cases)
        EXPECT_NO_THROW(Add_Calc_Field(u"F"_s + QString::number(c.value_type) + u"  "_s, q, 8, u"#,##0"_s, c.value_type));
    QString str_field;
    Add_Calc_Str_Field(u"S "_s, str_field, q, 12);
    q.Open();
    // Column A, the six value types that produce a field, and the string field S.
    EXPECT_EQ(q.FieldCount(), 1 + 6 + 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value_type);
        const QString name = u"F"_s + QString::number(c.value_type);
        TField* f = q.FindField(name);
        ASSERT_EQ(f != nullptr, c.cls.has_value());
        if (!f) continue;
        EXPECT_EQ(f->FieldName(), name);
        EXPECT_TRUE(f->Calculated());
        EXPECT_EQ(f->Class(), *c.cls);
        EXPECT_EQ(f->Size(), c.size);
        EXPECT_EQ(Calc_Field_Display_Label(q, name), u"Unit price"_s);
        EXPECT_EQ(Calc_Field_Format(q, name), c.format);
    }
    // The helper hands back the trimmed name, which the two lookups below depend on.
    ASSERT_EQ(str_field, u"S"_s);
    EXPECT_EQ(q.FieldByName(str_field).Class(), TField_Class::Text);
    EXPECT_EQ(q.FieldByName(str_field).Size(), 12);
}

TEST(TranFile, HebrewByTheFirstLetterOfTheFileName)
{
    // The name starts after the last backslash, slash or colon, and its first letter is compared
    // without regard to case. "C:hlang.txt" gives "hlang.txt" and counts, "C:\heb\lang.txt" gives
    // "lang.txt" and does not, and a path ending in a slash has no name at all.
    struct {
        const char* value;  // null: not set
        bool hebrew;
    } cases[] = {
        {"C:\\lang\\heb.txt", true}, {"C:\\heb\\lang.txt", false}, {"heb.txt", true}, {"Heb.txt", true},
        {"", false}, {nullptr, false}, {"C:hlang.txt", true}, {"/srv/lang/heb.txt", true}, {"/srv/heb/", false},
    };
    TTemp_Env env;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(not set)");
        // The whole INI is rewritten on each pass; a null value omits the key, which differs from
        // setting it to nothing.
        env.Write_Ini(c.value ? QByteArray("[General]\nTranFile=") + c.value + "\n" : QByteArray("[General]\n"));
        EXPECT_EQ(Is_Hebrew_Tran_File(), c.hebrew);
    }
}

}  // namespace
