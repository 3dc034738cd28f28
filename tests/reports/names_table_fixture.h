#pragma once

// A report test over a table T of names and numbers, and a query over it; the format settings, the
// user port and the new-definition mode reset afterwards.

#include "reports/manage/rep_manage.h"
#include "reports/ranges/range_conditions.h"

#include "tests/reports/runs/report_run_fixture.h"

#include "foundation/db/query.h"
#include "foundation/log/ui_port.h"
#include "foundation/util/format_settings.h"

#include <QStringList>

namespace Names_Table_Fixture {

using namespace Qt::StringLiterals;

// A table of names and numbers, and a query over it.
class ReportEdges : public TReport_Run_Test {
protected:
    ReportEdges()
    {
        Exec_Sql(u"create table T (N REAL, NAME TEXT COLLATE NOCASE)"_s);
        Exec_Sql(u"insert into T values (1, '50% off'), (1.5, '500 units'), (2, 'A_1'), (3, 'AB1'), (4, 'O''Brien')"_s);
    }
    ~ReportEdges() override
    {
        Reset_Format_Settings();
        Set_Ui_Port(nullptr);
        Rep_New_Mode = false;
    }

    // The names the query keeps with the condition, in SQL or as the dataset filter.
    static QStringList Names_With(const QString& condition, bool by_filter)
    {
        TDRXQVQuery q;
        q.SQL.SetText(u"select * from T"_s + (by_filter ? QString() : u" where "_s + condition) + u" order by N"_s);
        q.Open();
        if (by_filter) {
            q.SetFilter(condition);
            q.SetFiltered(true);
        }
        QStringList names;
        for (q.First(); !q.Eof(); q.Next()) names << q.FieldByName(u"NAME"_s).AsString();
        return names;
    }

    static TRange_Line_Obj Text_Line(const QString& min, const QString& max = {})
    {
        return {.Label = u"Name"_s, .Field_NAME = u"NAME"_s, .Str_op1 = u">="_s, .Str_op2 = u"<="_s,
                .Str_logical_op = u" AND "_s, .FieldTYPE = 4, .Ed_Min = min, .Ed_Max = max};
    }
};

}  // namespace Names_Table_Fixture
