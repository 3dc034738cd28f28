/*
 * Builds the names of report projects and reports, finds their folder, and extracts the range
 * description that a query text carries between two markers. Rep_Description_Params splits a
 * comma-separated description into named report parameters.
 */
#include "reports/runs/report_runs.h"

#include "foundation/config/ini_config.h"
#include "foundation/util/conversions.h"
#include "foundation/util/native_path.h"

using namespace Qt::StringLiterals;

QString Rep_Project_File_Name(const QString& Rep_Type, int Obj_No)
{
    return u"Prj_"_s + Rep_Type + u'_' + QString::number(Obj_No) + u".RAV"_s;
}

QString Rep_Report_Name(const QString& Rep_Type, int Obj_No, int Rep_No)
{
    return u"ZU_"_s + Rep_Type + u'_' + QString::number(Obj_No) + u'_' + QString::number(Rep_No);
}

QString Rep_Folder()
{
    QString folder = Trim_Both(Get_Ini(u"General"_s, u"Rep_Dir"_s));
    // Not set: the working folder rather than the root.
    if (folder.isEmpty() || folder == u"*"_s) return QString();
    if (!folder.endsWith(u'\\') && !folder.endsWith(u'/')) folder += u'\\';
    return Native_Path(folder);
}

QString Get_Qry_Range_Desc(const QString& S)
{
    static const QString start = u"/*O_"_s;
    const qsizetype from = S.indexOf(start);
    if (from < 0) return QString();
    const qsizetype begin = from + start.size();
    // This is -1 when the marker is missing, which the comparison below also rejects. A text
    // <<A,B>> between the markers ends up as A,B.
    const qsizetype end = S.indexOf(u"_O*/"_s);
    // Without an end marker after the start there is no description.
    QString desc = end >= begin ? S.mid(begin, end - begin) : QString();
    if (const qsizetype open = desc.indexOf(u"<<"_s); open >= 0) desc.remove(open, 2);
    if (const qsizetype close = desc.indexOf(u">>"_s); close >= 0) desc.remove(close, 2);
    return desc;
}

QHash<QString, QString> Rep_Description_Params(const QString& Desc)
{
    QHash<QString, QString> params;
    const QStringList pieces = Desc.split(u',');
    // The last piece takes the unnumbered name: "a,b,c" gives ZU_DESCRIPTION1 = a, ZU_DESCRIPTION2
    // = b and ZU_DESCRIPTION = c. An empty text still splits into one empty piece, so last() has
    // an element.
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
        params.insert(u"ZU_DESCRIPTION"_s + QString::number(i + 1), pieces[i]);
    params.insert(u"ZU_DESCRIPTION"_s, pieces.last());
    return params;
}
