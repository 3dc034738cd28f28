/*
 * Looks up whether a table definition has a stored range and formats range lines as text; the two
 * functions share no state.
 */
#include "dictionary/runtime/qbf_range_desc.h"

#include "foundation/db/query.h"
#include "foundation/text/translation.h"

using namespace Qt::StringLiterals;

bool Has_Qbf_Range(int Obj_No)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"Select * from ZU_QBF WHERE QBF_OBJ_NO=:OBJ_NO AND QBF_TYPE='T'"_s);
    q.ParamByName(u"OBJ_NO"_s).SetAsInteger(Obj_No);
    q.Open();
    return !q.IsEmpty();
}

QString Build_Range_Desc(const QString& Label, const QString& /*Op1*/, const QString& From,
                         const QString& /*Label2*/, const QString& /*Op2*/, const QString& To)
{
    // An upper bound alone gives no text; "5" and "" give "label = 5,", "5" and "9" give "label
    // From 5 To 9," before translation.
    if (From.isEmpty()) return {};
    if (To.isEmpty()) return Translate_No_Add(Label) + u" = "_s + From + u',';
    return Translate_No_Add(Label) + u"  "_s + Translate(u"From"_s) + u' ' + From + u' ' + Translate(u"To"_s) +
           u' ' + To + u',';
}
