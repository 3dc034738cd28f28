#pragma once

// Trailer record types for tests, written with TDictionary_Builder: object type 30 has a
// single-record type 1 "Contact" (detail kind 711: NAME at 1, PHONE at 21, STATUS a code of
// table 60 at 33) and a multiple-record type 2 "Visits" (grid kind 721: NOTE at 1, RESULT a
// code at 21 whose description is SELECT_RESULT; detail kind 722: the same fields without the
// description). Object type 31 has input definitions but no record types. Code table 60:
// 1 "Active", 2 "Closed".

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <QString>
#include <QVariant>

namespace Trailer_Fixture {

constexpr int Obj_Type = 30;
constexpr int No_Types_Obj_Type = 31;
constexpr int Branch = 1;
constexpr int Contact = 1;  // record type
constexpr int Visits = 2;
constexpr int Contact_Kind = 711;
constexpr int Visits_Grid_Kind = 721;
constexpr int Visits_Detail_Kind = 722;

inline void Build_Dictionary()
{
    TDictionary_Builder dict;
    dict.Table({.id = 60, .description = QStringLiteral("Status")})
        .Line(1, QStringLiteral("Active"))
        .Line(2, QStringLiteral("Closed"));
    dict.Kind(Contact_Kind).Fields({
        {.id = 1, .name = QStringLiteral("NAME"), .type = 4, .from = 1, .size = 20},
        {.id = 2, .name = QStringLiteral("PHONE"), .type = 4, .from = 21, .size = 12},
        {.id = 3, .name = QStringLiteral("STATUS"), .type = 7, .from = 33, .size = 4, .select_id = 60},
    });
    dict.Kind(Visits_Grid_Kind).Fields({
        {.id = 1, .name = QStringLiteral("NOTE"), .type = 4, .from = 1, .size = 20, .gridp = 2},
        {.id = 2, .name = QStringLiteral("RESULT"), .type = 7, .from = 21, .size = 4, .select_id = 60, .gridp = 3,
         .select_size = 20, .select_field_name = QStringLiteral("SELECT_RESULT"),
         .select_label = QStringLiteral("Result")},
    });
    dict.Kind(Visits_Detail_Kind).Fields({
        {.id = 1, .name = QStringLiteral("NOTE"), .type = 4, .from = 1, .size = 20},
        {.id = 2, .name = QStringLiteral("RESULT"), .type = 7, .from = 21, .size = 4, .select_id = 60},
    });
    dict.Object_Input({.object_type = Obj_Type, .main_code = 0, .data_type = Contact, .detail_kind = Contact_Kind,
                       .single_multiple = QStringLiteral("T"), .description = QStringLiteral("Contact")});
    dict.Object_Input({.object_type = Obj_Type, .main_code = 0, .data_type = Visits, .grid_kind = Visits_Grid_Kind,
                       .detail_kind = Visits_Detail_Kind, .single_multiple = QStringLiteral("F"),
                       .description = QStringLiteral("Visits")});
    dict.Object_Input({.object_type = Obj_Type, .main_code = 1, .data_type = 0, .grid_kind = Visits_Grid_Kind});
    dict.Object_Input({.object_type = No_Types_Obj_Type, .main_code = 1, .data_type = 0, .grid_kind = 721});
    // The grid shows the code in column 1, the result's description in column 4.
    Exec_Sql(QStringLiteral("update ZUKIND set CODEGREEDP = 1, DESCRIPTIONGREEDP = 0 where KINDID = 721"));
    Exec_Sql(QStringLiteral("update ZUKNFLDDEF set SELECTGRIDP = 4 where KINDID = 721 and FIELDID = 2"));
}

// A record written as it stands.
inline void Insert_Record(int object, int record_type, int id, const QString& data)
{
    Exec_Sql(QStringLiteral("insert into ZU_TRLR_DATA (OBJECT_BRANCH, OBJECT_CODE, OBJECT_TYPE_9001, RECORD_TYPE,"
                            " RECORD_ID, RECORD_DATA) values (%1, %2, %3, %4, %5, '%6')")
                 .arg(Branch)
                 .arg(object)
                 .arg(Obj_Type)
                 .arg(record_type)
                 .arg(id)
                 .arg(data));
}

// The stored data of a record without trailing blanks; invalid when there is no such record.
inline QVariant Stored_Record(int object, int record_type, int id)
{
    return Sql_Value(QStringLiteral("select RTRIM(COALESCE(RECORD_DATA, '')) from ZU_TRLR_DATA where OBJECT_BRANCH = %1"
                                    " and OBJECT_CODE = %2 and OBJECT_TYPE_9001 = %3 and RECORD_TYPE = %4"
                                    " and RECORD_ID = %5")
                         .arg(Branch)
                         .arg(object)
                         .arg(Obj_Type)
                         .arg(record_type)
                         .arg(id));
}

inline int Record_Count()
{
    return Sql_Value(QStringLiteral("select count(*) from ZU_TRLR_DATA")).toInt();
}

}  // namespace Trailer_Fixture
