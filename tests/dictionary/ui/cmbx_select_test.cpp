/*
 * Exercises a combo box that fills itself from a database statement and gives back the code of the
 * chosen line, as an integer or as a text. A test sets the statement and the code and description
 * fields through Configure, then calls Prepare_for_selection, which reads the rows; setting a
 * statement alone reads nothing. Messages go to a port that appends them to a list of the fixture,
 * so a failed read can be told from one that finds no rows.
 */
#include "dictionary/ui/cmbx_select.h"

#include "foundation/log/ui_port.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Records what the desktop would show.
class TMessage_Port : public TService_Ui_Port {
public:
    explicit TMessage_Port(QStringList& shown) : shown_(shown) {}
    void Show_Message(const QString& text) override { shown_ << text; }

private:
    // Refers to the fixture's list, which must outlive the port; the fixture's destructor takes
    // the port away before its members are destroyed.
    QStringList& shown_;
};

// Code table 901 read in descending code order, two lines of one description among them; the
// DATA column holds a text code per line.
class CmbxSelect : public ::testing::Test {
protected:
    CmbxSelect()
    {
        Insert_Code_Line(901, 2, u"Beta"_s, u"B2"_s);
        Insert_Code_Line(901, 4, u"Zeta"_s, u"Z4"_s);
        Insert_Code_Line(901, 5, u"North"_s, u"N5"_s);
        Insert_Code_Line(901, 7, u"alpha"_s, u"A7"_s);
        Insert_Code_Line(901, 9, u"North"_s, u"N9"_s);
        Set_Ui_Port(std::make_unique<TMessage_Port>(shown));
    }
    ~CmbxSelect() override { Set_Ui_Port(nullptr); }

    // One argument sets both the code column and the flag for text codes, because the two have to
    // agree: DATA holds texts, LINEID integers.
    void Configure(TCMBX_Select& combo, bool str_code, const QString& where = u"TABLEID=901"_s)
    {
        // Given as two lines on purpose; a later test joins them and expects the same statement.
        combo.SeTDRXQVQuery({u"select LINEID, DATA, DESCRIPTION from ZUVALUES"_s,
                             u"where "_s + where + u" order by LINEID desc"_s});
        combo.Sel_DATAbaseNAME = u"vorndb"_s;
        combo.Sel_Code_FNAME = str_code ? u"DATA"_s : u"LINEID"_s;
        combo.Sel_Desc_FNAME = u"DESCRIPTION"_s;
        combo.Sel_Str_Code = str_code;
    }
    QStringList Items(const TCMBX_Select& combo) const
    {
        QStringList items;
        for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
        return items;
    }

    TDb_Env env;
    QStringList shown;
};

}  // namespace

TEST_F(CmbxSelect, ItemsAreSortedByDescriptionWithEqualOnesInRowOrderAndNoneSelected)
{
    TCMBX_Select combo;
    EXPECT_FALSE(combo.isEditable());
    Configure(combo, false);
    ASSERT_TRUE(combo.Prepare_for_selection());
    // Filling again replaces the items.
    ASSERT_TRUE(combo.Prepare_for_selection());
    // Sorted without regard to case: "alpha" comes before "Beta", although a capital letter has
    // the lower character code.
    EXPECT_EQ(Items(combo), (QStringList{u"alpha"_s, u"Beta"_s, u"North"_s, u"North"_s, u"Zeta"_s}));
    QList<int> codes;
    for (int i = 0; i < combo.count(); ++i) {
        codes << combo.Item_Object(i)->Int_value;
        EXPECT_EQ(combo.Item_Object(i)->str_value, u""_s);
    }
    EXPECT_EQ(codes, (QList<int>{7, 2, 9, 5, 4}));
    EXPECT_EQ(combo.currentIndex(), -1);
    // Without a selection the integer reads as -1, the same value as the missing index.
    EXPECT_EQ(combo.read_int_val(), -1);
    EXPECT_EQ(combo.property("Sel_integer_val").toInt(), -1);
}

TEST_F(CmbxSelect, ACodeSelectsItsItemAndAnUnknownOneSelectsByTheControlsRule)
{
    struct TCase {
        const char* name;
        bool str_code;
        int int_code = 0;
        QString str_code_value = {};
        int want_index;
        int want_int;
        QString want_str;
    };
    // An unknown integer leaves nothing selected, while an unknown text falls back to the first
    // item. Text codes are compared with case, so "n5" does not find "N5" and ends at "alpha" with
    // code A7.
    const TCase cases[] = {
        {.name = "first of one description", .str_code = false, .int_code = 9, .want_index = 2, .want_int = 9, .want_str = u""_s},
        {.name = "second of one description", .str_code = false, .int_code = 5, .want_index = 3, .want_int = 5, .want_str = u""_s},
        {.name = "unknown integer: none", .str_code = false, .int_code = 77, .want_index = -1, .want_int = -1, .want_str = u""_s},
        {.name = "text code", .str_code = true, .str_code_value = u"N5"_s, .want_index = 3, .want_int = 0, .want_str = u"N5"_s},
        {.name = "text code in another case: the first item", .str_code = true, .str_code_value = u"n5"_s, .want_index = 0, .want_int = 0, .want_str = u"A7"_s},
        {.name = "unknown text: the first item", .str_code = true, .str_code_value = u"XX"_s, .want_index = 0, .want_int = 0, .want_str = u"A7"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCMBX_Select combo;
        Configure(combo, c.str_code);
        ASSERT_TRUE(combo.Prepare_for_selection());
        // Starts on the last item, "Zeta", so an index of -1 or 0 must come from the call under
        // test and not from the state after filling.
        combo.setCurrentIndex(4);
        if (c.str_code)
            combo.set_str_val(c.str_code_value);
        else
            combo.set_int_val(c.int_code);
        EXPECT_EQ(combo.currentIndex(), c.want_index);
        // With text codes the integer reads 0 for a selected item; -1 remains the sign that
        // nothing is selected.
        EXPECT_EQ(combo.read_int_val(), c.want_int);
        EXPECT_EQ(combo.read_str_val(), c.want_str);
    }
}

TEST_F(CmbxSelect, ASelectionWithoutRowsLeavesTheListEmpty)
{
    TCMBX_Select combo;
    Configure(combo, true, u"TABLEID=999"_s);
    // Finding no rows is a success without a message. The fallback to the first item then has
    // nothing to take, so the box stays unselected.
    ASSERT_TRUE(combo.Prepare_for_selection());
    EXPECT_EQ(combo.count(), 0);
    combo.set_str_val(u"N5"_s);
    EXPECT_EQ(combo.read_int_val(), -1);
    EXPECT_EQ(combo.read_str_val(), u""_s);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(CmbxSelect, TheSameStatementTextChangesNothingAndANewOneDoesNotRefill)
{
    TCMBX_Select combo;
    Configure(combo, false);
    ASSERT_TRUE(combo.Prepare_for_selection());
    const QStringList lines = combo.Sel_Sql();
    ASSERT_EQ(lines.size(), 2);

    combo.SeTDRXQVQuery({lines.join(u'\n')});  // one line, the same text
    // The statements are compared as joined text, so the two lines that were set first are kept.
    EXPECT_EQ(combo.Sel_Sql(), lines);

    combo.SeTDRXQVQuery({u"select LINEID, DESCRIPTION from ZUVALUES where TABLEID=999"_s});
    EXPECT_EQ(combo.Sel_Sql().size(), 1);
    // The five items of the old statement stay until Prepare_for_selection is called again.
    EXPECT_EQ(combo.count(), 5);
}

TEST_F(CmbxSelect, AFailingSelectionIsShownAndKeepsTheItems)
{
    TCMBX_Select combo;
    Configure(combo, false);
    ASSERT_TRUE(combo.Prepare_for_selection());
    combo.SeTDRXQVQuery({u"select LINEID, DESCRIPTION from NO_SUCH_TABLE"_s});
    // The failure is reported by the result and by one message that carries the database's own
    // text, and the items read before are not cleared.
    EXPECT_FALSE(combo.Prepare_for_selection());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(u"Error preparing selection: "_s));
    EXPECT_TRUE(shown.first().contains(u"NO_SUCH_TABLE"_s)) << shown.first().toStdString();
    EXPECT_EQ(combo.count(), 5);
}
