#pragma once

// The continuity check of a range: the gaps in a running number of the selected records, per
// group and with the dates around each gap.

#include <QString>

#include <array>
#include <optional>
#include <vector>

class TDRXQVQuery;

// The fields of the check, from the range's sort order; empty names are absent fields.
struct TContinuity_Fields {
    QString Group;
    QString Date;
    QString Number;
    // A number field of fewer than 3 characters counts as absent: no check runs.
    bool Checks() const { return Number.size() >= 3; }
};

// The sort order's field names joined by "," (three or more: group, ..., date, number; two:
// date or group, number; one: number), trimmed.
TContinuity_Fields Continuity_Fields(const QString& sort_order);

// The field of the query that carries the readable name of the group code: "ZULookUp_" or else
// "DBSELECT_" + the group field; empty when the query has neither or there is no group field.
QString Continuity_Display_Field(const TDRXQVQuery& query, const QString& group_field);

inline constexpr int Continuity_Columns = 7;
using TContinuity_Row = std::array<QString, Continuity_Columns>;

// What the range definition window shows on its page "Continuity Check Results": the cells of
// the result grid (header row 0, the rows below it; the grid keeps one empty row after them),
// the label under it and whether the check shows the page. One value lives with the window;
// each check writes it.
struct TContinuity_Results {
    TContinuity_Row Header;
    std::array<std::optional<int>, Continuity_Columns> Widths;  // none: as the window laid it out
    std::vector<TContinuity_Row> Rows;
    qint64 Total_Missing = 0;
    QString Missing_Label = QStringLiteral("Continuity Check was not Performed");
    bool Show_Page = false;
};

// The check over the query once the range has been applied to it and it has been reopened:
// sets the header and widths and clears the rows of an earlier check; when the query is open
// with at least 3 (filtered) records, walks them from the first in their order, writes the
// summary and gap rows, the total and the label, and shows the page. Nothing without a number
// field. Field errors of the query are not caught. The window then takes the results over,
// with the query's SQL text as the print description when the page shows.
void Check_Continuity(const TContinuity_Fields& fields, TDRXQVQuery& query, TContinuity_Results& results);
