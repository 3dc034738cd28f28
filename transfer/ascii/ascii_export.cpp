/*
 * Exports the rows of a query to a text file, delimited or fixed width, with an optional second
 * file holding the row count. Export_Ascii_By_Def loads the definition, chooses the query and the
 * file name, and runs the optional operations before and after Export_Ascii_File. That function
 * checks the targets, turns each row into a record through Export_Value, and writes only when all
 * records are built, so a failure while building leaves the old file as it was. Progress is shared
 * with the display through the Global_ variables.
 */
#include "ascii_export.h"

#include "transfer/batch/exec_operation.h"
#include "transfer/batch/export_file_name.h"

#include "foundation/db/display_format.h"
#include "dictionary/runtime/table_query.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/code_page.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/native_path.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/util/whole_file.h"
#include "foundation/util/general_routines.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The types whose constant must be a day number, the time type 11 included.
bool Is_Date_Type(int afd_type)
{
    return afd_type == 3 || afd_type == 10 || afd_type == 11;
}

// AFD_DEF trimmed, through the text macros when it begins with "[%"; a date type's text is read as
// a day number and written as its date digits.
QString Constant_Value(const TAscii_Fld_Def& f)
{
    QString text = Trim_Both(f.AFD_DEF);
    // Expanded before the number test below, so a macro may supply the day number of a date
    // constant.
    if (text.startsWith(u"[%"_s)) text = Expand_Text_Macros(text);
    if (!Is_Date_Type(f.AFD_TYPE)) return text;
    double day = 0;
    if (!Try_Str_To_Float(text, day)) throw EDrxError(u"'"_s + text + u"' is not a valid floating point value"_s);
    // The empty mask means that the field's PICTURE has no effect on a constant. Types 10 and 11
    // give date digits here too, without a time.
    return Format_Date_Digits(QString(), day);
}

// The day part of a date-time, whose fraction is the time of day: 45291.75 gives 45291, and
// subtracting that leaves 0.75, which is 18:00.
double Whole_Days(double value)
{
    return static_cast<double>(Trunc(value));
}

// The value of a field of the current row in the layout's form. A type without a conversion in
// its layout writes nothing.
QByteArray Export_Value(const TAscii_Export_Field& field, const TDRXQVQuery& data, bool fixed,
                        const TAscii_Char_Shift& shift)
{
    const TAscii_Fld_Def& f = field.Def;
    // Stands before the column lookup because a constant takes nothing from the row, so its
    // FIELDNAME need not be a column of the query.
    if (f.SELECT_TYPE == 3 || f.AFD_TYPE == 0) return Encode_Ansi(Constant_Value(f));
    const TField& column = data.FieldByName(f.FIELDNAME);
    const QString& mask = field.Mask;
    switch (f.AFD_TYPE) {
    case 1: {
        const qint64 value = column.AsLargeInt();
        // Without a mask the number is written from its 64-bit value and does not pass through a
        // double.
        return Encode_Ansi(mask.isEmpty() ? QString::number(value) : Format_Float(mask, static_cast<double>(value)));
    }
    case 2: return Encode_Ansi(Format_Float(mask, column.AsFloat()));
    case 3: {
        const TDateTime value = column.AsDateTime();
        // The mask counts in the fixed layout only; a delimited date is formatted with an empty
        // one.
        return Encode_Ansi(fixed ? Format_Date_Digits(mask, Whole_Days(value)) : Format_Date_Digits(QString(), value));
    }
    case 4:
        // The character shift and the hex flag apply to fixed width only. A delimited string just
        // loses its trailing blanks and keeps the leading ones.
        if (fixed) return Ascii_Export_Fixed_String(column.AsString(), f.LEN, f.Is_Hex(), shift);
        return Encode_Ansi(Trim_Right(column.AsString()));
    case 10: {
        const TDateTime value = column.AsDateTime();
        if (!fixed) return Encode_Ansi(Format_Date_Digits(QString(), value) + Format_Time_Digits(QString(), value));
        const double days = Whole_Days(value);
        // One mask serves both halves, date first: 45291.75 is split into 45291 for the date
        // digits and 0.75 for the time digits.
        return Encode_Ansi(Format_Date_Digits(mask, days) + Format_Time_Digits(mask, value - days));
    }
    case 11:
        // The empty value still takes its place between the delimiters, so the fields after it do
        // not move.
        if (!fixed) return {};
        {
            const TDateTime value = column.AsDateTime();
            return Encode_Ansi(Format_Time_Digits(mask, value - Whole_Days(value)));
        }
    default: return {};
    }
}

// The file's content to be written before the new lines: an existing file's, when appending.
QByteArray Existing_Content(const QString& path, bool overwrite)
{
    if (overwrite || !File_Exists(path)) return {};
    QFile file(path);
    // An existing file that cannot be read must stop the export: taken as empty, its old records
    // would be lost when the file is written whole.
    if (!file.open(QIODevice::ReadOnly)) throw EDrxError(u"cannot read "_s + path + u": "_s + file.errorString());
    return file.readAll();
}

// The mode of an existing target (-1 without one). A target without any write bit is refused,
// as a read-only file is on the plants' side, whoever runs the export.
int Writable_Target_Mode(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    // Both tests are needed. access() lets root write a file of mode 0444, which the write bits
    // refuse; the bits alone do not tell whether this user may write.
    if ((st.st_mode & 0222) == 0 || ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        throw EDrxError(u"cannot write "_s + path + u": the file is read-only"_s);
    // Drops the file type and keeps the permission bits: 0100644 becomes 0644.
    return static_cast<int>(st.st_mode & 07777);
}

// Replaces the target whole, its folder made when missing; a target that existed keeps its mode.
void Write_Whole(const QString& path, const QByteArray& content, int mode)
{
    const QString folder = Extract_File_Path(path);
    if (!folder.isEmpty() && !Force_Directories(folder))
        throw EDrxError(u"cannot write "_s + path + u": the folder cannot be created"_s);
    QString error;
    if (!Write_File_Whole(path, content, error)) throw EDrxError(error);
    // A mode of -1 leaves a new file with the mode it was created with. If chmod fails, the
    // content is already in place and the export still ends with an error.
    if (mode >= 0 && ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) != 0)
        throw EDrxError(u"cannot keep the mode of "_s + path + u": "_s + QString::fromLocal8Bit(std::strerror(errno)));
}

// The target of a name of the export: macros expanded, refused when it leaves its folder.
QString Target_Path(const QString& name)
{
    // Macros come first, so that a parent segment brought in by a macro is refused as well.
    const QString expanded = Expand_Text_Macros(name);
    Refuse_Parent_Segment(expanded);
    return Resolve_Path(Native_Path(expanded));
}

// Gives the progress display's stage back however the export ends.
struct TProgress_Release {
    // Read once at construction, so the release follows the state at the start even if the flag
    // changes during the export.
    bool on = Global_Progress_On;
    ~TProgress_Release()
    {
        if (!on) return;
        Global_Progress_Id = 0;
        Global_Total_Operations = 0;
    }
};

// Frees the data query however the export ends.
struct TData_Query {
    std::unique_ptr<TDRXQVQuery> query = std::make_unique<TDRXQVQuery>();
    ~TData_Query()
    {
        // A destructor that lets an exception out ends the program, so a failure to free the query
        // is swallowed.
        try {
            Free_Tbl_Qry(query);
        } catch (...) {
        }
    }
};

}  // namespace

QString Ascii_Export_Mask(const QString& picture)
{
    int line = 0;
    if (!Try_Str_To_Int(picture, line) || line < 1) return Trim_Both(picture);
    QString mask;
    Get_Str_Fld(Tbl_Input_Masks, line, u"MASK"_s, mask);  // a failed read is reported and gives ""
    return Trim_Both(mask);
}

// Resolves the masks once per export, so that a numbered picture does not read the code table
// again for each row.
std::vector<TAscii_Export_Field> Ascii_Export_Fields(const std::vector<TAscii_Fld_Def>& layout)
{
    std::vector<TAscii_Export_Field> fields;
    fields.reserve(layout.size());
    for (const TAscii_Fld_Def& f : layout) fields.push_back({.Def = f, .Mask = Ascii_Export_Mask(f.PICTURE)});
    return fields;
}

// Values follow the order of the fields given, so these must come from Delimited_Layout. The empty
// shift has no effect, as delimited values do not use it.
QByteArray Build_Ascii_Delimited_Line(const std::vector<TAscii_Export_Field>& fields, const TDRXQVQuery& data,
                                      const QString& delimiter)
{
    QList<QByteArray> values;
    values.reserve(static_cast<qsizetype>(fields.size()));
    for (const TAscii_Export_Field& f : fields) values.append(Export_Value(f, data, false, {}));
    return Join_Ascii_Delimited(values, delimiter);
}

// LOCATION and LEN decide where a value goes, and the type decides its alignment; the order of the
// fields matters only where their ranges overlap.
QByteArray Build_Ascii_Fixed_Line(const std::vector<TAscii_Export_Field>& fields, const TDRXQVQuery& data,
                                  const TAscii_Char_Shift& shift)
{
    QByteArray line = New_Fixed_Line();
    for (const TAscii_Export_Field& f : fields)
        Place_Fixed_Value(line, f.Def.LOCATION, f.Def.LEN, Export_Value(f, data, true, shift),
                          Fixed_Align_Of(f.Def.AFD_TYPE));
    return line;
}

namespace {

// A fixed-width record keeps its blanks up to the layout's last byte: the import refuses a line
// shorter than its layout, so trimming a blank last field would refuse our own file.
int Fixed_Layout_End(const std::vector<TAscii_Export_Field>& fields)
{
    int end = 0;
    // The largest end counts, not the last field's, since fields need not be in LOCATION order.
    // LOCATION 11 with LEN 4 and LOCATION 1 with LEN 5 give 14. A LOCATION below 1 counts as 1.
    for (const TAscii_Export_Field& f : fields)
        if (f.Def.LEN > 0) end = std::max(end, std::max(f.Def.LOCATION, 1) + f.Def.LEN - 1);
    return end;
}

QByteArray Fixed_Record(const QByteArray& line, int layout_end)
{
    return line.left(layout_end) + "\r\n";
}

}  // namespace

void Export_Ascii_File(TDRXQVQuery& data, int definition_id, const QString& delimited, const QString& delimiter,
                       const QString& file_name, bool overwrite)
{
    const TAscii_File_Names names = Split_Ascii_File_Name(file_name);
    // Both names are resolved before the query is opened, so a refused name stops the export
    // early.
    const QString data_path = Target_Path(names.Data_File);
    const QString count_path = names.Count_File.isEmpty() ? QString() : Target_Path(names.Count_File);

    if (!data.Active()) data.Open();
    // Without rows neither file is touched: none is created, and an existing one keeps its content
    // even when overwriting.
    if (data.IsEmpty()) return;

    // Anything other than exactly "T" means fixed width.
    const bool is_delimited = delimited == u"T"_s;
    const std::vector<TAscii_Fld_Def> all = Load_Ascii_Fld_Defs(definition_id);
    const std::vector<TAscii_Export_Field> fields =
        Ascii_Export_Fields(is_delimited ? Delimited_Layout(all) : Fixed_Layout(all));
    const TAscii_Char_Shift shift = Ascii_Char_Shift();
    const int layout_end = Fixed_Layout_End(fields);

    const int rows = data.RecordCount();
    if (Global_Progress_On) Global_Total_Operations = rows;
    // Both targets are checked before either is written, so a read-only count file does not leave
    // a new data file beside an old count.
    const int data_mode = Writable_Target_Mode(data_path);
    const int count_mode = Writable_Target_Mode(count_path);
    QByteArray content = Existing_Content(data_path, overwrite);
    data.First();
    for (int n = 1; n <= rows; ++n) {
        if (Global_Progress_On) {
            Global_Executed_Operations = n;
            // Lets the display refresh on every tenth row: 25 rows give two refreshes, at 10 and
            // 20.
            if (n % 10 == 0) Let_Messages_Through();
        }
        content += is_delimited ? Ascii_Record(Build_Ascii_Delimited_Line(fields, data, delimiter))
                                : Fixed_Record(Build_Ascii_Fixed_Line(fields, data, shift), layout_end);
        data.Next();
    }
    Write_Whole(data_path, content, data_mode);
    // The count covers this export's rows only, even when they were appended to older records, and
    // it replaces the earlier count.
    if (!count_path.isEmpty()) Write_Whole(count_path, Ascii_Record(QByteArray::number(rows)), count_mode);
}

void Export_Ascii_By_Def(const QString& table_name, const QString& file_name, int definition_id,
                         const QVariantList& params, const QString& sql_text)
{
    const std::optional<TAscii_Def> found = Load_Ascii_Def(definition_id);
    if (!found)
        throw EDrxError(u"ASCII transfer definition "_s + QString::number(definition_id) + u" does not exist"_s);
    const TAscii_Def& def = *found;

    TData_Query data;
    const QString table = table_name.isEmpty() ? def.TABLE_NAME : table_name;
    // The first source present wins: the caller's table, the definition's table, its table
    // definition, then the plain SQL text. With a table name, sql_text is not used.
    if (!table.isEmpty()) {
        data.query->SQL.SetText(u"SELECT * from "_s + table);
    } else if (def.TBL_DEF_NUMBER > 0) {
        QVariantList values = params;
        // When the query cannot be built, the export ends here without an error, a file or either
        // operation.
        if (!BuildSqlTable(*data.query, def.TBL_DEF_NUMBER, false, values, sql_text)) return;
    } else {
        data.query->SQL.SetText(sql_text);
    }
    const QString name = Export_File_Name(file_name, def.FILE_NAME, params);

    TProgress_Release progress;
    if (Global_Progress_On) {
        Global_Progress_Id = def.TBL_DEF_NUMBER;
        Global_Executed_Operations = 0;
        Let_Messages_Through();
    }
    if (def.OS_OPER_BEFORE > 0) ExecOperation(def.OS_OPER_BEFORE, {name});
    // DELETE_FILE_AFTER_INPUT serves here as the overwrite flag: "T" replaces an existing file,
    // any other value appends to it.
    Export_Ascii_File(*data.query, definition_id, def.DELIMITED, def.DELIMITER, name, def.Delete_File_After_Input());
    // Runs also when the query had no rows and nothing was written, but not when the export threw.
    if (def.OS_OPER_AFTER > 0) ExecOperation(def.OS_OPER_AFTER, {name});
    if (Global_Progress_On) Let_Messages_Through();
}
