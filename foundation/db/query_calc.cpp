/*
 * Computes calculated fields, both for the current row and for any row a view asks for.
 * Row_Changed clears the calculated slots in the row itself and lets OnCalcFields fill them in the
 * CalcFields state. Row_Value serves other rows by making each one current for a moment, running
 * Row_Changed and keeping a copy in calc_cache under the row's storage index. Post and Delete
 * clear that cache when they change the rows.
 */
#include "query.h"

#include "query_impl.h"

#include "foundation/log/log_files.h"
#include "foundation/util/drx_error.h"

void TDRXQVQuery::Add_Calculated_Field(const QString& name, TField_Class cls, int size, TDate_Time_Kind kind)
{
    TImpl::TCalc_Def d;
    d.name = name;
    d.cls = cls;
    d.size = size;
    d.kind = kind;
    impl_->calc_defs.push_back(std::move(d));
    impl_->has_calculated = true;
}

void TDRXQVQuery::Row_Changed()
{
    if (impl_->calc_defs.empty() || !impl_->Current_Row()) return;
    if (impl_->has_lookup) Calc_Lookup_Fields();
    if (!OnCalcFields || !impl_->has_calculated) return;
    // Every visit computes the calculated fields from empty (the lookup ones are already done):
    // a field that reads a later one must not see the last visit's value.
    TRow& row = *impl_->Current_Row();
    // Calculated values follow the database columns: with 5 of those, definition 0 is row[5].
    const size_t first = static_cast<size_t>(impl_->db_field_count);
    for (size_t k = 0; k < impl_->calc_defs.size(); ++k)
        if (!impl_->calc_defs[k].lookup && row[first + k].isValid()) row[first + k].clear();
    const TDataSet_State saved = state_;
    state_ = TDataSet_State::CalcFields;
    try {
        OnCalcFields(*this);
    } catch (...) {
        // Without this a throwing handler would leave the dataset in CalcFields, where
        // Written_Value refuses the database fields.
        state_ = saved;
        throw;
    }
    state_ = saved;
}

QVariant TDRXQVQuery::Row_Value(int view_row, int field_index)
{
    TImpl& d = *impl_;
    // A row beyond those read so far is fetched on demand: index 120 with 100 rows in the view
    // asks for 21 more.
    if (active_ && d.pending && view_row >= static_cast<int>(d.view.size()))
        Fetch_More(view_row + 1 - static_cast<int>(d.view.size()));
    if (!active_ || view_row < 0 || view_row >= static_cast<int>(d.view.size())) return QVariant();
    if (field_index < 0 || field_index >= static_cast<int>(fields_.size())) return QVariant();
    if (field_index < d.db_field_count) {
        // During an edit the database fields show the buffer, while the calculated ones below
        // still come from the stored row.
        if (state_ == TDataSet_State::Edit && view_row == d.cur)
            return d.edit_row[static_cast<size_t>(field_index)];
        return d.rows[static_cast<size_t>(d.view[static_cast<size_t>(view_row)])][static_cast<size_t>(field_index)];
    }
    const int storage = d.view[static_cast<size_t>(view_row)];
    const size_t calc = static_cast<size_t>(field_index - d.db_field_count);
    auto it = d.calc_cache.constFind(storage);
    if (it == d.calc_cache.constEnd()) {
        // The row is made current for the hook alone, in Browse, so that it reads the row as
        // stored; then the cursor, the state and the pending edit are as they were.
        const int saved = d.cur;
        const bool bof = d.bof, eof = d.eof;
        const TDataSet_State state = state_;
        TRow values(d.calc_defs.size());
        state_ = TDataSet_State::Browse;
        d.cur = view_row;
        try {
            Row_Changed();
            const TRow& row = d.rows[static_cast<size_t>(storage)];
            for (size_t k = 0; k < values.size(); ++k) values[k] = row[static_cast<size_t>(d.db_field_count) + k];
        } catch (const std::exception& e) {
            // The blanks are cached like real values, so a failing handler is logged once for the
            // row and not at every read, until the cache is cleared.
            values.assign(d.calc_defs.size(), QVariant());
            Write_Log(Name + QStringLiteral(": calculated fields of row ") + QString::number(view_row + 1) +
                      QStringLiteral(" not shown: ") + Exception_Text(e));
        } catch (...) {
            values.assign(d.calc_defs.size(), QVariant());
            Write_Log(Name + QStringLiteral(": calculated fields of row ") + QString::number(view_row + 1) +
                      QStringLiteral(" not shown: unknown error"));
        }
        d.cur = saved;
        d.bof = bof;
        d.eof = eof;
        state_ = state;
        it = d.calc_cache.insert(storage, std::move(values));
    }
    return calc < it->size() ? (*it)[calc] : QVariant();
}
