#include "transfer/xml/xml_export.h"
#include "transfer/xml/xml_import.h"

#include "dictionary/engine/screen_engine.h"
#include "foundation/db/query.h"
#include "foundation/params/tables_error.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <QDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Every row as one text, each value in a form that tells types apart.
QStringList All_Rows()
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select * from TT order by K"_s);
    q.Open();
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList values;
        for (int i = 0; i < q.FieldCount(); ++i) {
            const QVariant v = q.Fields(i).Value();
            values << (v.isValid() ? QString::fromLatin1(v.typeName()) + u':' + v.toString() : u"NULL"_s);
        }
        rows << values.join(u'|');
    }
    return rows;
}

// A table exported to a file and imported into the emptied table gives its rows again, with
// the types, the leading blank of a text and the time of day of a date-time.
TEST(XmlRoundTrip, ExportedRowsComeBackByImport)
{
    TDb_Env env;
    Value_Err_Msg_Mode = 1;
    auto engine = std::make_unique<TFrmManagScreen>();
    Exec_Sql(u"create table TT (K INTEGER PRIMARY KEY, I INTEGER, F REAL, S CHAR(20) COLLATE NOCASE, "
             "D DATETIME)"_s);
    Exec_Sql(u"insert into TT values (1, -5, 2.25, ' lead', 45291.75)"_s);
    Exec_Sql(u"insert into TT values (2, 0, -0.125, 'שלום', 45292)"_s);
    Exec_Sql(u"insert into TT values (3, 2147483647, 1e-7, 'a & <b>', 0.5)"_s);
    TDictionary_Builder dict;
    dict.Table({.id = 50, .type = u"SQL TABLE"_s, .name = u"TT"_s, .tbl_sql = u"TT_ROWS"_s});
    dict.Line(1, QString(), u"select * from TT order by K"_s);
    dict.Kind(-50).Fields({
        {.id = 1, .name = u"K"_s, .type = 1, .is_key = u"T"_s},
        {.id = 2, .name = u"I"_s, .type = 1},
        {.id = 3, .name = u"F"_s, .type = 2},
        {.id = 4, .name = u"S"_s, .type = 4},
        {.id = 5, .name = u"D"_s, .type = 10},
    });
    Exec_Sql(u"insert into ZUASCIIDEF (ASCII_DEF_ID, TBL_DEF_NUMBER) values (5, 50)"_s);
    const QStringList before = All_Rows();
    ASSERT_EQ(before.size(), 3);

    const QString folder = env.Path(u"out"_s) + u'/';
    QDir().mkpath(folder);
    ASSERT_TRUE(Export_Xml_By_Def(5, QVariantList{}, folder, u"T.XML"_s));
    Exec_Sql(u"delete from TT"_s);
    ASSERT_TRUE(Import_Xml_By_Def(0, folder + u"T.XML"_s, true));
    EXPECT_EQ(All_Rows(), before);
    // Imported again over the rows: each is updated by its key, none added.
    ASSERT_TRUE(Import_Xml_By_Def(0, folder + u"T.XML"_s, true));
    EXPECT_EQ(All_Rows(), before);

    engine.reset();
    Value_Err_Msg_Mode = 0;
}

}  // namespace
