#include "dictionary/runtime/info_values.h"

#include "foundation/log/operator_messages.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"

using namespace Qt::StringLiterals;

namespace {

bool Refuse(const QString& message)
{
    Show_Or_Log_Msg(Translate(message));
    return false;
}

}  // namespace

bool Validate_Info_Value(int FieldType, const QString& Text)
{
    const QString text = Trim_Right(Text);
    int whole = 0;
    double real = 0;
    switch (FieldType) {
    case 1:
    case 7:
    case 30:
        if (text.isEmpty() || Try_Str_To_Int(text, whole)) return true;
        return Refuse(u"InvalID Integer DATA...!..!!..!!!"_s);
    case 2:
        if (Try_Str_To_Float(text, real)) return true;
        return Refuse(u"InvalID Float DATA...!..!!..!!!"_s);
    case 3:
        if (Try_Str_To_Float(text, real)) return true;
        return Refuse(u"InvalID Date...!..!!..!!!"_s);
    case 9:
    case 13:
        if (text == u"T"_s || text == u"F"_s) return true;
        return Refuse(u"InvalID Logical...!..!!..!!!"_s);
    default:
        return true;
    }
}
