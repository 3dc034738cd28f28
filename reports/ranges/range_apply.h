#pragma once

// Applying a range to its owner's query: the condition goes into the SQL text (or the dataset
// filter), the sort order and the description marker follow, the query is reopened and the
// range's report runs. The definition window's run and its continuity check both call it.

#include <QString>

class TDRXQVQuery;

// The sort order of a range: its QFS_FIELD_NAME values in QFS_SORT_ORDER order joined by ","
// (no blanks); empty without sort rows.
QString Get_OrdStr(const QString& QBF_TYPE, int QBF_OBJ_NO, int QBF_NO);

// One range as it is applied.
struct TRange_Apply {
    QString QBF_TYPE{};
    int QBF_OBJ_NO = 0;
    QString QBF_REP_NAME{};    // run after the query is reopened; empty: no report
    bool By_Filter = false;    // the condition goes to the dataset filter
    bool Has_Fields = false;   // without fields there is no condition and the description is empty
    QString Filter_Result{};   // the entry window's condition and description
    QString Desc_Condition{};
    QString Order{};           // Get_OrdStr
};

// The query text with the range applied: an earlier range's condition, grouping, sort order and
// marker replaced, the statement's own text upper-cased, then the condition (joined by "aNd" to
// a WHERE, else by "wHeRe"), the grouping, " ORDER BY " + the order and the marker
// "/*O_ " + earlier marker text + " <<" + description + ">>_O*/". Quoted texts and comments of
// the statement are never taken for its clauses; the marker's texts cannot end the comment.
QString Range_Query_Text(const QString& sql, const QString& condition, const QString& description,
                         const QString& order);

enum class TRange_Use {
    Run,                // then the range's report
    Continuity_Check,   // no report; without a number field in the order nothing after the condition
};

// Applies the range to Q. In filter mode the condition becomes Q's filter (a filter the dataset
// cannot read raises) and the SQL text changes only when the range has a sort order. An error
// setting the text is ignored; an error reopening shows the SQL text and the steps go on. The
// report runs with Q as master and Detail (may be none), report number 0, mode 1, one copy and
// no output name.
void Apply_Range_To_Query(TDRXQVQuery& Q, TDRXQVQuery* Detail, const TRange_Apply& range,
                          TRange_Use use = TRange_Use::Run);
