/*
 * Decides which fetched rows are visible. The filter leaves the stored rows alone and rebuilds the
 * view, a list of indexes into them. A new filter text or a flip of the switch first reads the
 * rows still to come, then, on an open query, rebuilds and sorts the view and goes to its first
 * row.
 */
#include "query.h"

#include "filter_expression.h"
#include "query_impl.h"

namespace {

// Reads a field of the current row for the filter.
class TQuery_Filter_Row : public TFilter_Row {
public:
    TQuery_Filter_Row(const TDRXQVQuery& q, const TRow& row) : q_(q), row_(row) {}
    bool Field(const QString& name, QVariant& value) const override
    {
        const TField* f = q_.FindField(name);
        if (!f) return false;
        value = row_[static_cast<size_t>(f->Index())];
        return true;
    }
    bool Is_Date_Time(const QString& name) const override
    {
        const TField* f = q_.FindField(name);
        return f && f->Class() == TField_Class::DateTime;
    }

private:
    const TDRXQVQuery& q_;
    const TRow& row_;
};

}  // namespace

void TDRXQVQuery::Rebuild_View()
{
    // The indexes of Locate and Lookup hold view positions; the new number makes them stale.
    ++impl_->version;
    impl_->view.clear();
    impl_->view.reserve(impl_->rows.size());
    const bool use_filter = filtered_ && impl_->filter;
    for (size_t i = 0; i < impl_->rows.size(); ++i) {
        if (use_filter && !impl_->filter->Matches(TQuery_Filter_Row(*this, impl_->rows[i]))) continue;
        impl_->view.push_back(static_cast<int>(i));
    }
    // The view is in storage order here, which the stable sort keeps for rows with equal values.
    Sort_View();
    impl_->cur = impl_->view.empty() ? -1 : 0;
    impl_->bof = true;
    impl_->eof = impl_->view.empty();
    Row_Changed();
    if (listened_) emit Rows_Changed();
    Scrolled();
}

void TDRXQVQuery::SetFilter(const QString& filter)
{
    if (active_) Check_Browse_Mode();
    Fetch_All();
    filter_ = filter;
    impl_->filter = filter.trimmed().isEmpty() ? nullptr : TFilter_Expression::Parse(filter);
    if (active_) Rebuild_View();
}

void TDRXQVQuery::SetFiltered(bool on)
{
    if (active_) Check_Browse_Mode();
    Fetch_All();
    filtered_ = on;
    if (active_) Rebuild_View();
}
