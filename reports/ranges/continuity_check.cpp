/*
 * Looks for gaps in a numbered sequence of records, optionally restarting per group. The sort
 * order tells which fields hold group, date and number; the check then walks the query once in its
 * existing order and hands each record to a walk object that remembers the last number seen.
 * Breaks become result rows, and a group with nothing missing gets one summary row. The records
 * must already come sorted by group and number, as nothing here sorts them.
 */
#include "reports/ranges/continuity_check.h"

#include "foundation/db/query.h"
#include "foundation/text/translation.h"
#include "foundation/util/date_time.h"

#include <QStringList>

using namespace Qt::StringLiterals;

// The last name is always the number. From "A, B, DOC_DATE, NR" the group is A, the date is
// DOC_DATE and B is ignored. Of two names, the first is the date if it contains "DATE" in any
// case, otherwise the group.
TContinuity_Fields Continuity_Fields(const QString& sort_order)
{
    QStringList names;
    if (!sort_order.isEmpty()) names = sort_order.split(u',');
    for (QString& name : names) name = name.trimmed();

    TContinuity_Fields f;
    const qsizetype n = names.size();
    if (n >= 3) {
        f.Group = names.first();
        f.Date = names[n - 2];
        f.Number = names.last();
    } else if (n == 2) {
        (names.first().toUpper().contains(u"DATE"_s) ? f.Date : f.Group) = names.first();
        f.Number = names.last();
    } else if (n == 1) {
        f.Number = names.first();
    }
    return f;
}

// The prefixes are tried in order and the first field found wins; an empty result means there is
// no display column.
QString Continuity_Display_Field(const TDRXQVQuery& query, const QString& group_field)
{
    if (group_field.isEmpty()) return {};
    for (const QString& prefix : {u"ZULookUp_"_s, u"DBSELECT_"_s})
        if (query.FindField(prefix + group_field)) return prefix + group_field;
    return {};
}

namespace {

void Set_Header(const TContinuity_Fields& fields, bool has_display, TContinuity_Results& r)
{
    const bool group = !fields.Group.isEmpty();
    const bool date = !fields.Date.isEmpty();
    r.Header[0] = Translate(fields.Group);
    r.Widths[0] = group ? 150 : 0;
    if (group) r.Widths[1] = has_display ? 175 : 0;
    for (int col : {2, 4}) r.Widths[col] = date ? 175 : 0;
    r.Header[2] = date ? Translate(u"First Date/Gap start"_s) : QString();
    r.Header[4] = date ? Translate(u"Last Date/Gap Ended"_s) : QString();
    r.Header[3] = Translate(u"First Rec./Last Rec. Nr."_s);
    r.Header[5] = Translate(u"Last Rec./Rec. Nr. After Gap"_s);
    r.Header[6] = Translate(u"Missing Records"_s);
    for (int col : {3, 5, 6}) r.Widths[col] = 175;
}

// One visited record.
struct TRecord {
    qint64 Number = 0;
    std::optional<TDateTime> Date;
    QString Group;
    QString Display;
};

QString Date_Text(const std::optional<TDateTime>& d)
{
    return d ? Date_Time_To_Str(*d) : QString();
}

// The walk over the records of one check.
class TContinuity_Walk {
public:
    explicit TContinuity_Walk(TContinuity_Results& results)
        : r_(results), no_missing_(Translate(u"No Missing Records"_s))
    {
    }

    // A new group first closes the one before, while its first and last values are still held, and
    // only then overwrites them.
    void Visit(const TRecord& rec, bool new_group)
    {
        if (new_group) {
            Close_Group();
            Start_Group(rec);
            return;
        }
        // After 57, a 1 sets last_ to 0, so the next test takes it as consecutive and no break is
        // reported.
        if (rec.Number < 2) last_ = rec.Number - 1;  // a sequence restarting at 0 or 1
        if (rec.Number == last_ + 1) {
            last_ = rec.Number;
            last_date_ = rec.Date;
            return;
        }
        TContinuity_Row row;
        row[0] = rec.Group;
        row[1] = rec.Display;
        row[2] = Date_Text(last_date_);
        row[3] = QString::number(last_);
        // From 5 to 9 the row shows both numbers and 3 missing. A repeated or smaller number also
        // gets a row, but with the missing column blank and nothing added to the totals.
        if (rec.Number > last_) {
            const qint64 missing = rec.Number - last_ - 1;
            row[6] = QString::number(missing);
            r_.Total_Missing += missing;
            group_missing_ += missing;
        }
        last_ = rec.Number;
        last_date_ = rec.Date;
        row[4] = Date_Text(rec.Date);
        row[5] = QString::number(rec.Number);
        r_.Rows.push_back(row);
    }

    // The summary row of the group that ends, when nothing is missing in it.
    void Close_Group()
    {
        // first_ is still -1 until a group has started, so the close before the very first record
        // adds no row.
        if (group_missing_ != 0 || first_ < 0) return;
        r_.Rows.push_back({group_, display_, Date_Text(first_date_), QString::number(first_),
                           Date_Text(last_date_), QString::number(last_), no_missing_});
    }

private:
    void Start_Group(const TRecord& rec)
    {
        first_ = last_ = rec.Number;
        first_date_ = last_date_ = rec.Date;
        group_ = rec.Group;
        display_ = rec.Display;
        group_missing_ = 0;
    }

    TContinuity_Results& r_;
    const QString no_missing_;
    qint64 first_ = -1;
    qint64 last_ = 0;
    std::optional<TDateTime> first_date_, last_date_;
    qint64 group_missing_ = 0;
    QString group_, display_;
};

}  // namespace

void Check_Continuity(const TContinuity_Fields& fields, TDRXQVQuery& query, TContinuity_Results& results)
{
    if (!fields.Checks()) return;
    const QString display_field = Continuity_Display_Field(query, fields.Group);
    Set_Header(fields, !display_field.isEmpty(), results);
    // A new check replaces the rows of the one before.
    results.Rows.clear();
    results.Show_Page = false;
    // With fewer than three records the check stops here, with the header set, the old rows gone
    // and the page not shown.
    if (!query.Active() || query.RecordCount() < 3) return;

    // The fields are looked up once and read again for each record, following the query's current
    // position.
    const TField& number = query.FieldByName(fields.Number);
    const TField* date = fields.Date.isEmpty() ? nullptr : &query.FieldByName(fields.Date);
    const TField* group = fields.Group.isEmpty() ? nullptr : &query.FieldByName(fields.Group);
    const TField* display = display_field.isEmpty() ? nullptr : &query.FieldByName(display_field);

    // The walk adds to this total, so it has to be zero before the first record.
    results.Total_Missing = 0;
    TContinuity_Walk walk(results);
    QString previous_group;
    // The first record starts the sequence like a new group: a selection need not start at 1.
    bool first = true;
    for (query.First(); !query.Eof(); query.Next()) {
        TRecord rec;
        rec.Number = number.AsLargeInt();
        if (date && !date->IsNull()) rec.Date = date->AsDateTime();
        if (group) rec.Group = group->AsString();
        if (display) rec.Display = display->AsString();
        // The first flag is needed because a first group with an empty name equals the initial
        // previous_group. Without a group field, all records form one sequence.
        walk.Visit(rec, first || (group && rec.Group != previous_group));
        previous_group = rec.Group;
        first = false;
    }
    // No further record follows to close the last group, so its summary row is added here.
    walk.Close_Group();

    results.Missing_Label = Translate(u"Missing Records"_s) + u" : "_s + QString::number(results.Total_Missing);
    results.Show_Page = true;
}
