/*
 * Exports a dataset to an xlsx workbook: title lines, a header row, then one row per record. The
 * workbook is built in memory, written under a temporary name beside the target and renamed over
 * it only when it closed without error, so a failed export leaves an existing target as it was. A
 * refused cell is logged and the export goes on, while an exception or a file error ends it
 * through Fail. The form without a column list derives one from the dataset's fields and calls the
 * other.
 */
#include "foundation/db/qry_to_excel.h"

#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/text/translation.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/native_path.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <locale.h>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int Error_Code = 200329;
// The xlsx sheet limits, 2^20 rows by 2^14 columns, compared with 1-based positions.
constexpr int Max_Rows = 1048576;
constexpr int Max_Columns = 16384;

// Frees the workbook without writing a file, which is what the early returns and the exception
// path need. A workbook that is to be written must be released first, because workbook_close frees
// it itself.
struct TWorkbook_Free {
    void operator()(lxw_workbook* book) const { lxw_workbook_free(book); }
};
using TWorkbook_Ptr = std::unique_ptr<lxw_workbook, TWorkbook_Free>;

// Writes cells by 1-based row and column; a refused cell is one error-log line.
class TSheet_Cells {
public:
    TSheet_Cells(lxw_worksheet* sheet, const QString& file_name) : sheet_(sheet), file_name_(file_name) {}

    void Text(int row, int column, const QString& text)
    {
        // The index is checked before the casts in Row and Col, and a refusal by the library ends
        // in the same log line.
        lxw_error err = Check_Index(row, column);
        if (err == LXW_NO_ERROR) {
            const QByteArray utf8 = text.toUtf8();
            err = worksheet_write_string(sheet_, Row(row), Col(column), utf8.constData(), nullptr);
        }
        if (err != LXW_NO_ERROR) Log(row, column, text, err);
    }

    // shown: the value's text for the error line, asked only on an error.
    template <typename Shown>
    void Number(int row, int column, double value, lxw_format* format, Shown&& shown)
    {
        lxw_error err = Check_Index(row, column);
        if (err == LXW_NO_ERROR) err = worksheet_write_number(sheet_, Row(row), Col(column), value, format);
        if (err != LXW_NO_ERROR) Log(row, column, shown(), err);
    }

private:
    // The library's row and column types are narrower than int: a value out of the sheet's
    // range is refused here rather than wrapped onto another cell.
    static lxw_error Check_Index(int row, int column)
    {
        // The library's column type has 16 bits: column 65537 would become offset 65536, wrap to 0
        // and overwrite the first column.
        return row < 1 || row > Max_Rows || column < 1 || column > Max_Columns
                   ? LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE
                   : LXW_NO_ERROR;
    }
    static lxw_row_t Row(int row) { return static_cast<lxw_row_t>(row - 1); }
    static lxw_col_t Col(int column) { return static_cast<lxw_col_t>(column - 1); }

    void Log(int row, int column, const QString& value, lxw_error err) const
    {
        Write_Err_Log(u"QRY_TO_EXCEL:"_s + file_name_ + u", error in row= "_s + QString::number(row) +
                          u", column= "_s + QString::number(column) + u", value= "_s + value + u" : "_s +
                          QString::fromUtf8(lxw_strerror(err)) + u"."_s,
                      Error_Code);
    }

    lxw_worksheet* sheet_;
    // Held by reference, so the name passed to the constructor must outlive this object.
    const QString& file_name_;
};

// An exported field: its index in the dataset and its sheet column offset.
struct TExport_Field {
    int index;
    int offset;
    QString label;
    bool time_only;
};

// Fields come in dataset order, but their place on the sheet follows Tag: with start column 2, Tag
// 3 gives offset 2 and so column 4. A Tag of 0 or less leaves the field out. The first column
// entry with the field's name decides, even when its Tag excludes the field.
std::vector<TExport_Field> Export_Fields(const TDRXQVQuery& dataset, const QList<TExcel_Column>& columns)
{
    std::vector<TExport_Field> fields;
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        const TField& field = dataset.Fields(i);
        for (const TExcel_Column& column : columns) {
            if (column.Field_Name.compare(field.FieldName(), Qt::CaseInsensitive) != 0) continue;
            if (column.Tag > 0)
                fields.push_back({.index = i,
                                  .offset = column.Tag - 1,
                                  .label = column.Label.isEmpty() ? field.FieldName() : column.Label,
                                  .time_only = column.Time_Only});
            break;
        }
    }
    return fields;
}

void Write_Value(TSheet_Cells& cells, int row, int column, const TField& field, bool time_only,
                 lxw_format* date_format)
{
    if (field.IsNull()) return;  // an empty cell
    // An infinite or undefined number has no cell form: the sheet would not open.
    const bool numeric = field.Class() == TField_Class::Integer || field.Class() == TField_Class::Float ||
                         field.Class() == TField_Class::DateTime;
    if (numeric &&
        !std::isfinite(field.Class() == TField_Class::DateTime ? field.AsDateTime() : field.AsFloat())) {
        // Written as text, the value stays visible in the sheet and the file can still be opened.
        cells.Text(row, column, field.DisplayText());
        return;
    }
    switch (field.Class()) {
    case TField_Class::Integer:
    case TField_Class::Float:
        cells.Number(row, column, field.AsFloat(), nullptr, [&] { return field.AsString(); });
        return;
    case TField_Class::DateTime:
        if (time_only) {
            // A time without a date goes in as text, so the date format does not show a day with
            // it.
            cells.Text(row, column, Time_To_Str(field.AsDateTime()));
            return;
        }
        // The date is stored as a number and becomes a date through the cell format; the formatted
        // text is built only for an error line.
        cells.Number(row, column, field.AsDateTime(), date_format,
                     [&] { return Format_Date_Time(u"mm/dd/yyyy hh:nn"_s, field.AsDateTime()); });
        return;
    default:
        cells.Text(row, column, field.DisplayText());
        return;
    }
}

// A name beside the target that no other writer uses.
QString Temporary_Name(const QString& target)
{
    // The temporary file has to be in the target's directory, since rename does not work across
    // file systems. "list.xlsx" becomes "list.xlsx.", 64 random bits in hex and ".part".
    const QFileInfo info(target);
    return info.absolutePath() + u"/."_s + info.fileName() + u"."_s +
           QString::number(QRandomGenerator::global()->generate64(), 16) + u".part"_s;
}

// Closes (writes and frees) the workbook with numbers in the C locale's form, whatever the
// process's LC_NUMERIC says.
lxw_error Close_Workbook(lxw_workbook* book)
{
    // The library formats numbers while it writes the file, and a locale with a decimal comma
    // would put "3,5" into the XML where "3.5" is required. uselocale changes only the calling
    // thread, so other threads keep their number format. If newlocale fails, the workbook is
    // closed under the current locale.
    locale_t c_numeric = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t before = c_numeric ? uselocale(c_numeric) : static_cast<locale_t>(nullptr);
    const lxw_error err = workbook_close(book);
    if (c_numeric) {
        uselocale(before);
        freelocale(c_numeric);
    }
    return err;
}

// Logs the error, tells the operator and always returns false, so that callers can end with
// "return Fail(...)".
bool Fail(const QString& file_name, const QString& error)
{
    Write_Err_Log(file_name + u" QRY_TO_EXCEL error: "_s + error, Error_Code);
    Write_Err_Log(u"QRY_TO_EXCEL:"_s + file_name + u", error : "_s + error + u"."_s, Error_Code);
    Show_Or_Log_Msg(Translate(u"Error when opening OLE with MsExcel"_s) + u"\n"_s + error);
    return false;
}

}  // namespace

int Put_Title_Lines(lxw_worksheet* sheet, const QString& text, int start_row, int start_column,
                    const QString& file_name)
{
    TSheet_Cells cells(sheet, file_name);
    // Each comma starts a new row and empty parts keep theirs. An empty text still splits into one
    // empty part, so the result is at least 1 and the header moves down a row even without a
    // title.
    const QStringList lines = text.split(u',');
    for (int i = 0; i < lines.size(); ++i) cells.Text(start_row + i, start_column, lines[i]);
    return static_cast<int>(lines.size());
}

bool QRY_TO_EXCEL(TDRXQVQuery& dataset, const QString& file_name, const QString& title_lines, int start_row,
                  int start_column, const QList<TExcel_Column>& columns)
{
    const QString target = Native_Path(file_name);
    const QString temporary = Temporary_Name(target);
    // The library creates the file only on closing, so the returns before Close_Workbook have no
    // temporary file to remove.
    TWorkbook_Ptr book(workbook_new(QFile::encodeName(temporary).constData()));
    lxw_worksheet* sheet = book ? workbook_add_worksheet(book.get(), nullptr) : nullptr;
    lxw_format* date_format = book ? workbook_add_format(book.get()) : nullptr;
    if (!sheet || !date_format) {
        Show_Or_Log_Msg(Translate(u"MS Excel is not installed"_s));
        return false;
    }
    // In a cell format mm after hh means minutes; Format_Date_Time writes them as nn.
    format_set_num_format(date_format, "mm/dd/yyyy hh:mm");

    try {
        const int lines = Put_Title_Lines(sheet, title_lines, start_row, start_column, file_name);
        TSheet_Cells cells(sheet, file_name);
        const std::vector<TExport_Field> fields = Export_Fields(dataset, columns);
        // With start row 1 and two title lines the header is in row 3 and the first record in row
        // 4.
        const int header_row = start_row + lines;
        for (const TExport_Field& f : fields) cells.Text(header_row, start_column + f.offset, f.label);

        // The export moves the caller's own cursor and does not put it back.
        dataset.First();
        const int count = dataset.RecordCount();
        for (int r = 0; r < count; ++r) {
            const int row = header_row + 1 + r;
            for (const TExport_Field& f : fields)
                Write_Value(cells, row, start_column + f.offset, dataset.Fields(f.index), f.time_only, date_format);
            dataset.Next();
        }
    } catch (const std::exception& e) {
        // The workbook is still owned by book here, so it is freed without a file being written.
        return Fail(file_name, Exception_Text(e));
    }

    // Cleared so that a value left by an earlier call is not reported as the reason closing
    // failed.
    errno = 0;
    // Ownership passes to the close, which frees the workbook on failure too; keeping it in book
    // would free it twice.
    const lxw_error err = Close_Workbook(book.release());
    if (err != LXW_NO_ERROR) {
        // Saved before the remove, which can change errno.
        const int saved_errno = errno;
        QFile::remove(temporary);
        QString error = QString::fromUtf8(lxw_strerror(err));
        if (err == LXW_ERROR_CREATING_XLSX_FILE && saved_errno != 0)
            error += u" ("_s + QString::fromLocal8Bit(std::strerror(saved_errno)) + u")"_s;
        return Fail(file_name, error);
    }
    // The new file takes the old one's permissions; a new file keeps what the umask gave.
    if (QFile::exists(target)) QFile::setPermissions(temporary, QFile::permissions(target));
    // Rename replaces an existing target in one step, so a reader finds either the old workbook or
    // the complete new one. On failure the error text is built before the temporary file is
    // removed, while errno still holds the reason.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString error = u"cannot replace "_s + target + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        return Fail(file_name, error);
    }
    return true;
}

// Takes the columns from the dataset itself: each field's Tag, label and kind. Fields without a
// positive Tag are entered here as well and dropped later by Export_Fields.
bool QRY_TO_EXCEL(TDRXQVQuery& dataset, const QString& file_name, const QString& title_lines, int start_row,
                  int start_column)
{
    QList<TExcel_Column> columns;
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        const TField& f = dataset.Fields(i);
        columns.append({.Field_Name = f.FieldName(),
                        .Tag = f.Tag,
                        .Label = f.DisplayLabel(),
                        .Time_Only = f.Class() == TField_Class::DateTime && f.Date_Time_Kind() == TDate_Time_Kind::Time});
    }
    return QRY_TO_EXCEL(dataset, file_name, title_lines, start_row, start_column, columns);
}
