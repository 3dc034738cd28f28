/*
 * Checks how typed entry values travel between controls and a fixed-position text record.
 * Validate_Info_Value judges a single text, Pack_Info_Values writes a list of entries into the
 * record, and Unpack_Info_Text reads one field back. Add_Kind_Infos builds such a list from field
 * definitions in the database, and Free_Info_List releases it. Numbers depend on the process-wide
 * format settings, so tests that change those put them back.
 */
#include "dictionary/runtime/info_values.h"

#include "foundation/params/dm_kind.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/format_settings.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"
#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

TEST(ValidateInfoValue, EachTypeTakesItsOwnValuesAndNamesWhatIsWrong)
{
    TTemp_Env env;
    TMessage_Capture messages;
    struct TCase {
        int type;
        const char* text;
        bool ok;
        const char* message = nullptr;
    };
    // The messages are compared literally, including their odd capitals and dots.
    const char* integer = "InvalID Integer DATA...!..!!..!!!";
    const char* real = "InvalID Float DATA...!..!!..!!!";
    // An empty text is valid for an integer but not for a real or a date. A date is given as a day
    // number such as 45672, and a logical value accepts T but not Y.
    const TCase cases[] = {
        {.type = 1, .text = "", .ok = true},
        {.type = 1, .text = " 12  ", .ok = true},
        {.type = 1, .text = "1 OR 1=1", .ok = false, .message = integer},
        {.type = 7, .text = "x", .ok = false, .message = integer},
        {.type = 30, .text = "255", .ok = true},
        {.type = 2, .text = "", .ok = false, .message = real},
        {.type = 2, .text = "x1", .ok = false, .message = real},
        {.type = 3, .text = "", .ok = false, .message = "InvalID Date...!..!!..!!!"},
        {.type = 3, .text = "45672", .ok = true},
        {.type = 9, .text = "T", .ok = true},
        {.type = 13, .text = "Y", .ok = false, .message = "InvalID Logical...!..!!..!!!"},
        {.type = 4, .text = "anything at all", .ok = true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " '" + c.text + "'");
        // One capture serves the whole loop, so the messages of the previous case have to go
        // first.
        messages.lines.clear();
        EXPECT_EQ(Validate_Info_Value(c.type, QString::fromLatin1(c.text)), c.ok);
        // Compares the whole list: a valid value must stay silent, and an invalid one must report
        // exactly once.
        EXPECT_EQ(messages.lines, c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList());
    }
}

TEST(ValidateInfoValue, RealsAreReadInTheProcessesFormatSettings)
{
    TTemp_Env env;
    TMessage_Capture messages;
    TFormat_Settings& fs = Format_Settings();
    // A copy, whereas fs refers to the live settings; without it there would be nothing to
    // restore.
    const TFormat_Settings saved = fs;
    fs.DecimalSeparator = u',';
    EXPECT_TRUE(Validate_Info_Value(2, u"2,5"_s));
    // With a comma as separator the point is no longer accepted as an alternative.
    EXPECT_FALSE(Validate_Info_Value(2, u"2.5"_s));
    fs = saved;
    EXPECT_TRUE(Validate_Info_Value(2, u"2.5"_s));
}

namespace {

// Plain values standing in for the controls of an entry.
class TFake_Ctrls : public TInfo_Ctrls {
public:
    QString Edit;
    bool Yes = false;
    TDateTime When = 0;
    int Colour = 0;
    // Belongs to the caller and must outlive the control; null means that freeing is not recorded.
    QStringList* Freed = nullptr;
    QString Name;

    QString Edit_Text() const override { return Edit; }
    bool Is_True() const override { return Yes; }
    TDateTime Date_Time() const override { return When; }
    int Color() const override { return Colour; }
    // Records the name instead of releasing anything, which lets a test see the order of the
    // calls.
    void Free_Own_Ctrls() override
    {
        if (Freed) *Freed << Name;
    }
};

// From counts from 1. Which of edit, yes, when and colour matters depends on the type; the others
// can hold junk to show that they are ignored.
struct TEntry {
    int type = 4;
    int from = 1;
    int size = 5;
    QString edit = {};
    bool yes = false;
    TDateTime when = 0;
    int colour = 0;
};

TInfo_List List_Of(const std::vector<TEntry>& entries, QStringList* freed = nullptr)
{
    TInfo_List list;
    for (const TEntry& e : entries) {
        auto info = std::make_unique<TInfo>();
        info->FIELDNAME = u"F"_s + QString::number(list.Count() + 1);
        info->FIELDTYPEID = e.type;
        info->From = e.from;
        info->Size = e.size;
        auto ctrls = std::make_unique<TFake_Ctrls>();
        ctrls->Edit = e.edit;
        ctrls->Yes = e.yes;
        ctrls->When = e.when;
        ctrls->Colour = e.colour;
        ctrls->Freed = freed;
        ctrls->Name = info->FIELDNAME;
        info->Ctrls = std::move(ctrls);
        // Copied first because the order in which call arguments are evaluated is not fixed:
        // reading the name through info in the same call could happen after info has been moved
        // from.
        const QString name = info->FIELDNAME;
        list.Add(name, std::move(info));
    }
    return list;
}

}  // namespace

TEST(PackInfoValues, AnEmptyTextBecomesANewRecordWithTheValuesInPlace)
{
    TTemp_Env env;
    const TInfo_List list = List_Of({{.from = 1, .size = 5, .edit = u"abcde"_s},
                                     {.from = 6, .size = 10, .edit = u"0123456789"_s},
                                     {.from = 16, .size = 1, .edit = u"x"_s}});
    QString data;

    ASSERT_TRUE(Pack_Info_Values(data, list));

    // A record is 253 characters of values plus the closing "**". The three fields fill 5 + 10 + 1
    // = 16 of them, which leaves the 237 blanks checked below.
    EXPECT_EQ(data.size(), 255);
    EXPECT_TRUE(data.endsWith(u"**"_s));
    EXPECT_EQ(data.left(16), u"abcde0123456789x"_s);
    EXPECT_EQ(data.mid(16, 237), QString(237, u' '));
}

TEST(PackInfoValues, AValueIsCutOrPaddedToItsSizeAndItsNeighboursStay)
{
    TTemp_Env env;
    struct TCase {
        const char* value;
        const char* want;
    };
    // Too long is cut, too short is padded, and an empty value blanks the field instead of leaving
    // the old content.
    const TCase cases[] = {{"abcdefg", "abcde"}, {"ab", "ab   "}, {"", "     "}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.value);
        const TInfo_List list = List_Of({{.from = 3, .size = 5, .edit = QString::fromLatin1(c.value)}});
        QString data = QString(253, u'#') + u"**"_s;

        ASSERT_TRUE(Pack_Info_Values(data, list));

        EXPECT_EQ(data.size(), 255);
        // From 3 with size 5 covers positions 3 to 7, so the first nine characters show the field
        // with two untouched neighbours on each side.
        EXPECT_EQ(data.left(9), u"##"_s + QString::fromLatin1(c.want) + u"##"_s);
    }
}

TEST(PackInfoValues, AFailingValueLeavesTheTextAsItWasWithOneMessage)
{
    TTemp_Env env;
    TMessage_Capture messages;
    // The third entry fails after two good ones, so values already handled must not reach the
    // caller's text.
    const TInfo_List list = List_Of({{.type = 4, .from = 1, .size = 5, .edit = u"new"_s},
                                     {.type = 1, .from = 6, .size = 3, .edit = u"7"_s},
                                     {.type = 2, .from = 9, .size = 5, .edit = u"x1"_s},
                                     {.type = 4, .from = 14, .size = 5, .edit = u"later"_s}});
    // The empty text is tried as well: it must stay empty and not turn into a blank record of 255
    // characters.
    for (const QString& before : {u"old  12 3.5  "_s + QString(240, u' ') + u"**"_s, QString()}) {
        SCOPED_TRACE(before.left(13).toStdString());
        messages.lines.clear();
        QString data = before;

        EXPECT_FALSE(Pack_Info_Values(data, list));

        EXPECT_EQ(data, before);
        EXPECT_EQ(messages.lines, QStringList{u"InvalID Float DATA...!..!!..!!!"_s});
    }
}

TEST(PackInfoValues, EachTypePacksWhatItsControlHolds)
{
    TTemp_Env env;
    TMessage_Capture messages;
    struct TCase {
        TEntry entry;
        const char* want;  // the field's first characters, right-trimmed; null: the packing fails
    };
    // Logical types follow the control's state, not its text. For the moment 45672.75, type 3
    // packs the whole days, type 11 the fraction 0.75 and type 10 both.
    const TCase cases[] = {
        {{.type = 9, .edit = u"junk"_s, .yes = true}, "T"},
        {{.type = 9, .edit = u"T"_s, .yes = false}, "F"},
        {{.type = 13, .yes = true}, "T"},
        {{.type = 13, .edit = u"T"_s}, "F"},
        {{.type = 3, .when = 45672.75}, "45672"},
        {{.type = 11, .when = 45672.75}, "0.75"},
        {{.type = 10, .when = 45672.75}, "45672.75"},
        {{.type = 30, .edit = u"1"_s, .colour = 65280}, "65280"},
        {{.type = 1, .edit = u""_s}, ""},
        {{.type = 1, .edit = u"12"_s}, "12"},
        {{.type = 2, .edit = u""_s}, nullptr},
        {{.type = 2, .edit = u"2.5"_s}, "2.5"},
        {{.type = 25, .edit = u"A7"_s}, "A7"},
        // No value of their own: the text stays.
        {{.type = 0, .edit = u"zz"_s}, "#####"},
        {{.type = 999, .edit = u"zz"_s}, "#####"},
        {{.type = 1000, .edit = u"zz"_s}, "#####"},
    };
    for (const TCase& c : cases) {
        TEntry e = c.entry;
        e.from = 1;
        e.size = 10;
        SCOPED_TRACE(std::to_string(e.type) + " " + (c.want ? c.want : "(fails)"));
        // The five marks lie inside the ten-character field. They vanish when a value is packed
        // with its padding and remain when the packing fails or the type has no value.
        const QString before = QString(5, u'#') + QString(248, u' ') + u"**"_s;
        QString data = before;

        const bool ok = Pack_Info_Values(data, List_Of({e}));

        EXPECT_EQ(ok, c.want != nullptr);
        EXPECT_EQ(Trim_Right(data.left(10)), QString::fromLatin1(c.want ? c.want : "#####"));
    }
}

TEST(PackInfoValues, AnEntryWithoutControlsPacksItsText)
{
    TTemp_Env env;
    TMessage_Capture messages;
    TInfo_List list;
    auto info = std::make_unique<TInfo>();
    info->FIELDTYPEID = 3;
    info->From = 1;
    info->Size = 5;
    list.Add(u"DAY"_s, std::move(info));
    QString data;

    // Without controls the entry's own text is judged, and it is still empty here.
    EXPECT_FALSE(Pack_Info_Values(data, list));  // an empty date
    EXPECT_EQ(messages.lines, QStringList{u"InvalID Date...!..!!..!!!"_s});

    // Changing the entry in the list is enough for the next packing to succeed.
    list.Object(0)->text = u"45672"_s;
    ASSERT_TRUE(Pack_Info_Values(data, list));
    EXPECT_EQ(data.left(6), u"45672 "_s);
}

TEST(PackInfoValues, NumbersAreWrittenAndReadInTheProcessesFormatSettings)
{
    TTemp_Env env;
    TMessage_Capture messages;
    TFormat_Settings& fs = Format_Settings();
    const TFormat_Settings saved = fs;
    fs.DecimalSeparator = u',';
    QString data;

    // The fields of 6, 10 and 4 characters adjoin, so the 20 characters below show the padding
    // too: 2.25 keeps its fraction as "0,25" and two blanks.
    ASSERT_TRUE(Pack_Info_Values(data, List_Of({{.type = 11, .from = 1, .size = 6, .when = 2.25},
                                                {.type = 10, .from = 7, .size = 10, .when = 45672.5},
                                                {.type = 2, .from = 17, .size = 4, .edit = u"2,5"_s}})));
    EXPECT_EQ(data.left(20), u"0,25  45672,5   2,5 "_s);
    EXPECT_EQ(Info_Text_To_Date_Time(u"45672,5"_s), 45672.5);
    // The same text is read without error once the separator is a point again.
    EXPECT_THROW(Info_Text_To_Date_Time(u"45672.5"_s), EDrxError);
    fs = saved;
    EXPECT_EQ(Info_Text_To_Date_Time(u"45672.5"_s), 45672.5);
}

TEST(UnpackInfoText, ATextKeepsItsLeadingBlanksEveryOtherTypeIsTrimmed)
{
    const QString data = u" ab  12 x"_s;
    struct TCase {
        int type;
        int from;
        int size;
        const char* want;
    };
    // Positions count from 1: from 4 with size 5 takes "  12 ", trimmed to "12". Text loses its
    // trailing blanks but keeps the leading ones. A start of 0 still yields three characters, "
    // ab".
    const TCase cases[] = {
        {.type = 4, .from = 1, .size = 4, .want = " ab"},
        {.type = 1, .from = 4, .size = 5, .want = "12"},
        {.type = 4, .from = 8, .size = 10, .want = " x"},  // the text ends first
        {.type = 4, .from = 20, .size = 3, .want = ""},
        {.type = 1, .from = 0, .size = 3, .want = "ab"},   // from 1
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.from));
        EXPECT_EQ(Unpack_Info_Text(c.type, data, c.from, c.size), QString::fromLatin1(c.want));
    }
}

TEST(FreeInfoList, FreesTheControlsOfEachEntryFromTheLastAndEmptiesTheList)
{
    QStringList freed;
    TInfo_List list = List_Of({{}, {}, {}}, &freed);

    Free_Info_List(&list);
    // A null list is accepted and must add nothing to the recorded names.
    Free_Info_List(nullptr);

    EXPECT_EQ(freed, QStringList({u"F3"_s, u"F2"_s, u"F1"_s}));
    EXPECT_EQ(list.Count(), 0);
}

// The field definitions of a kind in the database.
class KindInfos : public ::testing::Test {
protected:
    // The body runs once the members are built, and the destructor's body before they are
    // destroyed, so the global never points at a dead object.
    KindInfos() { dm_Kind = &dm; }
    ~KindInfos() override { dm_Kind = nullptr; }

    TDb_Env env;
    TMessage_Capture messages;
    Tdm_Kind dm;
};

TEST_F(KindInfos, EntriesComeFromTheFieldDefinitionsWithTheirValuesUnpacked)
{
    TDictionary_Builder()
        .Kind(77)
        .Fields({{.id = 1, .name = u"CUSTOMER_DELIVERY_NOTE"_s, .type = 4, .from = 1, .size = 6},
                 {.id = 2, .name = u"QTY"_s, .type = 1, .from = 7, .size = 4, .label = u"Quantity"_s},
                 {.id = 3, .name = u"SHOWN"_s, .type = 4, .from = 11, .size = 2, .gridp = 2,
                  .lookup_sql_1 = u"select * from T where A=\"x\""_s}});
    // Sets columns directly in the table after the builder has written the rows. GRIDP 0 marks the
    // first two fields as hidden, while the third keeps 2.
    env.Exec_Raw(u"update ZUKNFLDDEF set GRIDP = 0 where KINDID = 77 and FIELDID in (1, 2); "
                 "update ZUKNFLDDEF set HINT = 'How many', DATACFONT = 3, LABELCFONT = 4 "
                 "where KINDID = 77 and FIELDID = 2"_s);
    // Loads the definitions into QryKnFld, so it has to follow the update above.
    dm.ExecQryKind(77);
    const QString data = Pack({{1, u" note "_s}, {7, u" 12 "_s}, {11, u"ab"_s}});

    TInfo_List hidden_only;
    Add_Kind_Infos(dm.QryKnFld, data, false, hidden_only);
    TInfo_List all;
    // Walks the same open query a second time and must start again at its first row, wherever the
    // first call left it.
    Add_Kind_Infos(dm.QryKnFld, data, true, all);

    ASSERT_EQ(hidden_only.Count(), 2);
    EXPECT_EQ(hidden_only.Text(0), u"CUSTOMER_DELIVERY_NOTE"_s);  // kept whole
    const TInfo& note = *hidden_only.Object(0);
    EXPECT_EQ(note.FIELDNAME, u"CUSTOMER_DELIVERY_NOTE"_s);
    // Field 1 is text, so " note " loses just its trailing blank, whereas the integer below is
    // trimmed on both sides.
    EXPECT_EQ(note.text, u" note"_s);
    // No hint was set for this field, so its name takes that place.
    EXPECT_EQ(note.TheHINT, u"CUSTOMER_DELIVERY_NOTE"_s);
    const TInfo& qty = *hidden_only.Object(1);
    EXPECT_EQ(qty.text, u"12"_s);
    EXPECT_EQ(qty.FIELDDISPLAYLABEL, u"Quantity"_s);
    EXPECT_EQ(qty.TheHINT, u"How many"_s);
    EXPECT_EQ((std::vector<int>{qty.KindId, qty.FieldId, qty.From, qty.Size, qty.Font, qty.LABELFONT}),
              (std::vector<int>{77, 2, 7, 4, 3, 4}));
    ASSERT_EQ(all.Count(), 3);
    EXPECT_EQ(all.Object(2)->text, u"ab"_s);
    EXPECT_EQ(all.Object(2)->LookupSql1, u"select * from T where A='x'"_s);  // expanded
}
