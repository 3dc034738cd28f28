/*
 * Settles the file name of an export: a given name wins, else the stored one is expanded, and
 * either is checked for parent segments.
 */
#include "export_file_name.h"

#include "transfer/batch/exec_operation.h"

#include "foundation/db/sql_macros.h"
#include "foundation/util/drx_error.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

bool Has_Parent_Segment(const QString& name)
{
    static const QRegularExpression separators(u"[/\\\\]"_s);
    // "a\.. /b" splits into "a", ".. " and "b", and the trimmed middle piece matches; "a..b" stays
    // whole and passes.
    for (const QString& part : name.split(separators))
        if (part.trimmed() == u".."_s) return true;
    return false;
}

void Refuse_Parent_Segment(const QString& name)
{
    if (Has_Parent_Segment(name)) throw EDrxError(u"a file name with a \"..\" segment is refused: "_s + name);
}

QString Export_File_Name(const QString& given, const QString& stored, const QVariantList& values)
{
    QString name = given;
    if (name.isEmpty()) {
        name = Expand_Text_Vars(stored, values);
        if (stored.contains(u"[&"_s) && Received_Params_In_Use())
            throw EDrxError(u"a file name built from received parameter values is refused: "_s + name);
    }
    Refuse_Parent_Segment(name);
    return name;
}
