/*
 * Turns a report and its query rows into pages. Setup binds each view to its open query, compiles
 * placeholder texts into parts and indexes the rows of linked views by link value; binding comes
 * first, since the other steps need its views. Then titles, the rows of views without a master and
 * summaries flow down the page; a band that does not fit closes the page with its footers and
 * opens the next. Fields are read from the queries' current rows, so the walk sets a row before it
 * draws. Items showing the page count are completed last.
 */
#include "reports/engine/report_layout.h"

#include "reports/engine/report_placeholders.h"
#include "foundation/db/display_format.h"
#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/util/conversions.h"
#include "foundation/util/native_path.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Stands for {Pages} until the page count is known.
constexpr QChar Pages_Mark(0xFFFC);
// Absorbs rounding in added heights, so a band that ends exactly at the page bottom is not pushed
// to the next page.
constexpr double Eps = 1e-6;

// A placeholder part with its names resolved for this run.
struct TPart {
    TPart_Kind Kind = TPart_Kind::Literal;
    QString Text;                // Literal; Field, Sum, Count, Today: the mask
    bool Has_Mask = false;
    // Index into the layout's views; stays -1 for parts that name no view.
    int View = -1;
    TField* Field = nullptr;     // Field: null when the view has no query
    int Slot = -1;               // Sum: the total's slot
};

struct TElement_Run {
    const TReport_Element* Def = nullptr;
    std::vector<TPart> Parts;    // Text: its text; Barcode: its value
    // The parts hold Pages_Mark, so each drawn copy has to be completed once the page count is
    // known.
    bool Has_Pages = false;
    QImage Image;
};

struct TBand_Run {
    const TReport_Band* Def = nullptr;
    std::vector<TElement_Run> Elements;
};

// Sums by slot and row counts by view.
struct TTotals {
    // Every copy has the same length, because group totals are copied from zero_totals_ after the
    // last slot is handed out.
    std::vector<double> Sums;
    std::vector<int> Counts;
};

// One group level of a view. Without a Field the level sees no change of value itself and breaks
// only when an outer level does.
struct TGroup_Run {
    QString Field_Name;
    TField* Field = nullptr;
    const TBand_Run* Header = nullptr;
    const TBand_Run* Footer = nullptr;
    // The field's value in the row that opened the group; a later row that differs ends it.
    QVariant Value;
    TTotals Totals;
};

struct TView_Run {
    const TReport_View* Def = nullptr;
    TDRXQVQuery* Query = nullptr;    // null: no rows
    int Rows = 0;
    int Master = -1;
    std::vector<int> Children;
    std::vector<TField*> Own_Link, Master_Link;  // resolved; empty when a name is unknown
    // Some pointer in Own_Link or Master_Link is null, so neither list may be passed to Link_Key.
    bool Link_Broken = false;
    QHash<QString, std::vector<int>> Linked;     // link values -> record numbers
    std::vector<int> All_Rows;
    std::vector<const TBand_Run*> Details;
    std::vector<TGroup_Run> Groups;              // outermost first
    std::vector<std::pair<int, TField*>> Sum_Slots;  // (slot, field) fed by this view's rows
};

// Link values as one key; numbers compare as numbers, texts without trailing blanks (as Locate
// does). False when a value is null: a null link matches nothing.
bool Link_Key(const std::vector<TField*>& fields, QString& key)
{
    key.clear();
    for (TField* f : fields) {
        const QVariant v = f->Value();
        // The key may be half built at this point; callers use it only after a true result.
        if (!v.isValid() || v.isNull()) return false;
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Bool:
            // Integer 5 and floating 5.0 both give "5", so columns of different number types can
            // be linked. 17 digits keep distinct doubles apart.
            key += QString::number(v.toDouble(), 'g', 17);
            break;
        default: {
            QString s = v.toString();
            qsizetype end = s.size();
            while (end > 0 && s[end - 1] == u' ') --end;
            key += QStringView(s).left(end);
        }
        }
        // Ends each value, so that the texts "1", "23" and "12", "3" do not run together into the
        // same key.
        key += QChar(0x1F);
    }
    return true;
}

// What a row adds to a sum: a null and a text that does not parse as a number both count as 0.
double Field_Number(const TField& f)
{
    if (f.IsNull()) return 0;
    if (f.Class() != TField_Class::Text) return f.AsFloat();
    double v = 0;
    return Try_Str_To_Float(f.AsString(), v) ? v : 0;
}

// The state of one run. Totals, pages and pending items pile up in the members and Run moves the
// result out, so an object serves a single call of Run.
class TLayout {
public:
    TLayout(const TReport_Def& report, const TReport_Data& data) : report_(report), data_(data)
    {
        out_.Format = report.Page;
        const QSizeF area = report.Page.Printable();
        area_height_ = area.height();
    }

    TReport_Pages Run()
    {
        Bind_Views();
        Compile_Bands();
        Group_Linked_Rows();
        // Indexing the linked rows has moved the queries. Back on the first row, the first page
        // header and the titles show the first record's fields.
        for (TView_Run& v : views_)
            if (v.Rows > 0) v.Query->First();

        Start_Page();
        for (const TBand_Run* b : titles_) Place(*b, &run_totals_);
        // Linked views are reached from their master's rows, not from here. A view whose master
        // name is unknown keeps Master at -1 and is walked here with all its rows.
        for (size_t i = 0; i < views_.size(); ++i)
            if (views_[i].Master < 0) Walk(static_cast<int>(i), views_[i].All_Rows);
        // By now every walked row has been added, so sums and counts here are those of the whole
        // run.
        for (const TBand_Run* b : summaries_) Place(*b, &run_totals_);
        Finish_Page();
        Fill_Pages();
        return std::move(out_);
    }

private:
    void Log_Once(const QString& what)
    {
        if (logged_.contains(what)) return;
        logged_.insert(what);
        Write_Log(u"Report "_s + report_.Name + u": "_s + what);
    }

    int View_Index(const QString& name)
    {
        // The first view with the name wins; the result indexes views_ and the Counts of the
        // totals alike.
        for (size_t i = 0; i < views_.size(); ++i)
            if (views_[i].Def->Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
        Log_Once(u"unknown view "_s + name);
        return -1;
    }

    // The field of a view; null without rows (no query bound) and, logged, for an unknown name.
    TField* Find_Field(int view, const QString& name)
    {
        const TView_Run& v = views_[view];
        if (!v.Query || !v.Query->Active()) return nullptr;
        TField* f = v.Query->FindField(name);
        if (!f) Log_Once(u"unknown field "_s + v.Def->Name + u'.' + name);
        return f;
    }

    void Bind_Views()
    {
        views_.resize(report_.Views.size());
        for (size_t i = 0; i < views_.size(); ++i) {
            TView_Run& v = views_[i];
            v.Def = &report_.Views[i];
            v.Query = data_.Connections.value(v.Def->Connection);
            if (!v.Query) {
                for (auto it = data_.Connections.begin(); it != data_.Connections.end(); ++it)
                    if (it.key().compare(v.Def->Connection, Qt::CaseInsensitive) == 0) v.Query = it.value();
            }
            // A closed query is treated like a missing one, so later code can take a non-null
            // Query as open.
            if (v.Query && !v.Query->Active()) v.Query = nullptr;
            v.Rows = v.Query ? v.Query->RecordCount() : 0;
            v.All_Rows.resize(static_cast<size_t>(v.Rows));
            // Record numbers start at 1: three rows give 1, 2, 3.
            for (int r = 0; r < v.Rows; ++r) v.All_Rows[static_cast<size_t>(r)] = r + 1;
        }
        // Needs a second pass, because a master may stand after its linked view in the report and
        // its query must be bound before its fields can be found.
        for (size_t i = 0; i < views_.size(); ++i) {
            TView_Run& v = views_[i];
            if (v.Def->Master.isEmpty()) continue;
            v.Master = View_Index(v.Def->Master);
            if (v.Master < 0) continue;
            views_[static_cast<size_t>(v.Master)].Children.push_back(static_cast<int>(i));
            for (const auto& [own, master] : v.Def->Link) {
                TField* o = Find_Field(static_cast<int>(i), own);
                TField* m = Find_Field(v.Master, master);
                // One unresolved name breaks the whole link. Matching on the remaining pairs would
                // print rows that do not belong to the master row.
                v.Link_Broken = v.Link_Broken || !o || !m;
                v.Own_Link.push_back(o);
                v.Master_Link.push_back(m);
            }
        }
    }

    // Gives each summed field of a view one slot, however often it is used, so that a row is added
    // to it once. The first field summed gets slot 0, another field slot 1, and the first one
    // again slot 0.
    int Sum_Slot(int view, TField* field)
    {
        for (const auto& [slot, f] : views_[static_cast<size_t>(view)].Sum_Slots)
            if (f == field) return slot;
        const int slot = static_cast<int>(run_totals_.Sums.size());
        // Lengthens the run totals, so no slot may be added after zero_totals_ has been copied
        // from them.
        run_totals_.Sums.push_back(0);
        views_[static_cast<size_t>(view)].Sum_Slots.push_back({slot, field});
        return slot;
    }

    QString Param(const QString& name) const
    {
        // An exact match goes before one that differs in case; an unknown parameter prints as
        // empty text.
        const auto it = data_.Params.constFind(name);
        if (it != data_.Params.constEnd()) return it.value();
        for (auto p = data_.Params.begin(); p != data_.Params.end(); ++p)
            if (p.key().compare(name, Qt::CaseInsensitive) == 0) return p.value();
        return QString();
    }

    // The parts of a text, with what stays the same over the run already made literal.
    std::vector<TPart> Compile(const QString& text, bool& has_pages)
    {
        std::vector<TPlaceholder_Part> parsed;
        Parse_Placeholders(text, parsed);  // the loader has checked the syntax
        std::vector<TPart> parts;
        // Joins neighbouring literals. With parameter X set to 7, "No {Param.X} of {Pages}"
        // becomes the single literal "No 7 of " plus the mark, which Expand returns without
        // building a string.
        auto literal = [&parts](const QString& t) {
            if (!parts.empty() && parts.back().Kind == TPart_Kind::Literal) parts.back().Text += t;
            else parts.push_back({.Kind = TPart_Kind::Literal, .Text = t});
        };
        for (const TPlaceholder_Part& p : parsed) {
            TPart part{.Kind = p.Kind, .Text = p.Mask, .Has_Mask = p.Has_Mask};
            switch (p.Kind) {
            case TPart_Kind::Literal:
                literal(p.Text);
                continue;
            case TPart_Kind::Param:
                literal(Param(p.Text));
                continue;
            case TPart_Kind::Today: {
                const TDateTime today = data_.Today != 0 ? data_.Today : Date();
                literal(p.Has_Mask ? Format_Date_Time(p.Mask, today) : Date_To_Str(today));
                continue;
            }
            case TPart_Kind::Pages:
                has_pages = true;
                // The mark travels through drawing as ordinary text and is replaced in Fill_Pages.
                literal(QString(Pages_Mark));
                continue;
            case TPart_Kind::Page:
                break;
            case TPart_Kind::Field:
            case TPart_Kind::Sum:
            case TPart_Kind::Count: {
                part.View = View_Index(p.View);
                // The part is dropped, while the text around it still prints.
                if (part.View < 0) continue;
                // A count needs the view alone; its number is read from the totals by view index.
                if (p.Kind == TPart_Kind::Count) break;
                part.Field = Find_Field(part.View, p.Field);
                const TView_Run& v = views_[static_cast<size_t>(part.View)];
                if (!part.Field && v.Query) continue;   // unknown: always empty
                if (p.Kind == TPart_Kind::Sum) {
                    // Without a query no row can change the sum, so the zero is fixed here and
                    // takes no slot.
                    if (!part.Field) { literal(p.Has_Mask ? Format_Float(p.Mask, 0) : u"0"_s); continue; }
                    part.Slot = Sum_Slot(part.View, part.Field);
                }
                break;
            }
            }
            parts.push_back(std::move(part));
        }
        return parts;
    }

    QImage Load_Image(const QString& file)
    {
        const QString native = Native_Path(file);
        const QString full = data_.Image_Dir.isEmpty() ? native : QDir::cleanPath(QDir(data_.Image_Dir).filePath(native));
        const QString path = Resolve_Path(full);
        // Failed reads are cached as null images too, so a bad file is tried once per run even if
        // many elements use it.
        const auto cached = images_.constFind(path);
        if (cached != images_.constEnd()) return cached.value();
        // images belong to the report folder: a file outside it, also through a link, is not read
        const bool inside = data_.Image_Dir.isEmpty() || Is_Inside_Folder(path, data_.Image_Dir);
        const QImage image = inside ? QImage(path) : QImage();
        if (image.isNull()) Log_Once(u"image not read "_s + path);
        images_.insert(path, image);
        return image;
    }

    // Header and footer bands naming the same field share one level. The first band to name a
    // field sets its depth: bands for Region, then City make Region level 0 and City level 1
    // inside it. The reference holds only until the next level is added to the view.
    TGroup_Run& Group_Of(int view, const QString& field)
    {
        TView_Run& v = views_[static_cast<size_t>(view)];
        for (TGroup_Run& g : v.Groups)
            if (g.Field_Name.compare(field, Qt::CaseInsensitive) == 0) return g;
        TGroup_Run& g = v.Groups.emplace_back();
        g.Field_Name = field;
        g.Field = Find_Field(view, field);
        return g;
    }

    void Compile_Bands()
    {
        // One counter per view, in the order of views_.
        run_totals_.Counts.assign(views_.size(), 0);
        // The band lists and groups keep pointers to these elements; a reallocation would leave
        // them dangling.
        bands_.reserve(report_.Bands.size());  // the runs below point into it
        for (const TReport_Band& band : report_.Bands) {
            const int view = band.View.isEmpty() ? -1 : View_Index(band.View);
            const bool needs_view = band.Kind == TBand_Kind::Detail || band.Kind == TBand_Kind::GroupHeader
                                    || band.Kind == TBand_Kind::GroupFooter;
            // Detail and group bands are driven by a view's rows, so without a known view there is
            // nothing to place them.
            if (needs_view && view < 0) continue;
            TBand_Run& run = bands_.emplace_back();
            run.Def = &band;
            for (const TReport_Element& e : band.Elements) {
                TElement_Run& er = run.Elements.emplace_back();
                er.Def = &e;
                if (const auto* t = std::get_if<TReport_Text>(&e)) er.Parts = Compile(t->Text, er.Has_Pages);
                else if (const auto* b = std::get_if<TReport_Barcode>(&e)) er.Parts = Compile(b->Value, er.Has_Pages);
                else if (const auto* i = std::get_if<TReport_Image>(&e)) er.Image = Load_Image(i->File);
            }
            switch (band.Kind) {
            case TBand_Kind::Title: titles_.push_back(&run); break;
            case TBand_Kind::PageHeader: headers_.push_back(&run); break;
            case TBand_Kind::PageFooter: footers_.push_back(&run); break;
            case TBand_Kind::Summary: summaries_.push_back(&run); break;
            case TBand_Kind::Detail: views_[static_cast<size_t>(view)].Details.push_back(&run); break;
            case TBand_Kind::GroupHeader: Group_Of(view, band.Group).Header = &run; break;
            case TBand_Kind::GroupFooter: Group_Of(view, band.Group).Footer = &run; break;
            }
        }
        // Must follow the loop above, since compiling any Sum may add a slot. No row has been
        // added yet, so the copy is all zeros in its final size.
        zero_totals_ = run_totals_;
        for (TView_Run& v : views_)
            for (TGroup_Run& g : v.Groups) g.Totals = zero_totals_;
    }

    // Each linked view's rows by their link values, once.
    void Group_Linked_Rows()
    {
        QString key;
        for (TView_Run& v : views_) {
            if (v.Master < 0 || v.Own_Link.empty() || v.Link_Broken || v.Rows == 0) continue;
            for (int r = 1; r <= v.Rows; ++r) {
                // Moves the query's current row; Run puts it back to the first row afterwards.
                v.Query->SetRecNo(r);
                // Rows are visited in ascending order, so each list keeps the query's order. A row
                // with a null link value is left out of the index.
                if (Link_Key(v.Own_Link, key)) v.Linked[key].push_back(r);
            }
        }
    }

    // The rows of a linked view for the master's current row. A view without link fields repeats
    // all its rows under each master row; a broken link or a null master value gives none.
    const std::vector<int>& Linked_Rows(const TView_Run& v) const
    {
        static const std::vector<int> none;
        if (v.Own_Link.empty()) return v.All_Rows;
        QString key;
        // Master_Link has the order of Own_Link, so equal values build equal keys.
        if (v.Link_Broken || !Link_Key(v.Master_Link, key)) return none;
        const auto it = v.Linked.constFind(key);
        return it == v.Linked.constEnd() ? none : it.value();
    }

    // ---- values

    QString Field_Text(const TPart& p) const
    {
        if (!p.Field || views_[static_cast<size_t>(p.View)].Rows == 0) return QString();
        const TField& f = *p.Field;
        // Nulls, and classes other than numbers and dates, ignore the mask and take the field's
        // own display text.
        if (p.Has_Mask && !f.IsNull()) {
            switch (f.Class()) {
            case TField_Class::Integer:
            case TField_Class::Float: return Format_Float(p.Text, f.AsFloat());
            case TField_Class::DateTime: return Format_Date_Time(p.Text, f.AsDateTime());
            default: break;
            }
        }
        return Field_Display_Text(f);
    }

    // Builds the text from the current rows and the given totals. Sum and Count read through the
    // totals pointer, so it must not be null when the parts contain them.
    QString Expand(const std::vector<TPart>& parts, const TTotals* totals) const
    {
        if (parts.size() == 1 && parts[0].Kind == TPart_Kind::Literal) return parts[0].Text;
        QString s;
        for (const TPart& p : parts) {
            switch (p.Kind) {
            case TPart_Kind::Literal: s += p.Text; break;
            case TPart_Kind::Field: s += Field_Text(p); break;
            // The page being drawn is the last one in the list, so the size is its number,
            // starting from 1.
            case TPart_Kind::Page: s += QString::number(out_.Pages.size()); break;
            case TPart_Kind::Sum: {
                const double v = totals->Sums[static_cast<size_t>(p.Slot)];
                s += p.Has_Mask ? Format_Float(p.Text, v) : Float_To_Str(v);
                break;
            }
            case TPart_Kind::Count: {
                const int n = totals->Counts[static_cast<size_t>(p.View)];
                s += p.Has_Mask ? Format_Float(p.Text, n) : QString::number(n);
                break;
            }
            default: break;
            }
        }
        return s;
    }

    // ---- pages

    static bool Is_Rtl(TText_Dir dir, const QString& text)
    {
        // Auto follows the expanded text, so one element can change direction from row to row.
        return dir == TText_Dir::Rtl || (dir == TText_Dir::Auto && text.isRightToLeft());
    }

    TBarcode_Symbol Barcode_Symbol(const TReport_Barcode& b, const QString& value, const QRectF& box)
    {
        // An empty value prints nothing and is not logged, unlike a value that the symbology
        // refuses.
        if (value.isEmpty()) return {};
        QString error;
        const TBarcode_Symbol symbol = Encode_Barcode(b.Type, value, b.Human_Text, &error);
        if (symbol.Empty()) {
            Log_Once(u"bar code \""_s + value + u"\" not printed: "_s + error);
            return {};
        }
        return Fit_Barcode(symbol, box);
    }

    // The band's elements at the given top; with a cut, what does not end above it is left out.
    void Draw(const TBand_Run& band, double top, double cut, const TTotals* totals)
    {
        TReport_Page& page = out_.Pages.back();
        const int page_index = static_cast<int>(out_.Pages.size()) - 1;
        const QPointF at(0, top);
        for (const TElement_Run& er : band.Elements) {
            const TReport_Element& e = *er.Def;
            if (const auto* t = std::get_if<TReport_Text>(&e)) {
                // Element positions are relative to the band; adding the band's top makes them
                // relative to the printable area.
                const QRectF box = t->Box.translated(at);
                if (box.bottom() > cut + Eps) continue;
                QString text = Expand(er.Parts, totals);
                const bool rtl = Is_Rtl(t->Dir, text);
                // The size before the item is added is the index it will get, so this line has to
                // come before emplace_back.
                if (er.Has_Pages) pending_.push_back({page_index, page.Items.size(), &e, QString()});
                page.Items.emplace_back(TPage_Text{.Box = box, .Text = std::move(text), .Font = t->Font,
                                                   .Align = t->Align, .Rtl = rtl, .Wrap = t->Wrap});
            } else if (const auto* l = std::get_if<TReport_Line>(&e)) {
                const QPointF from = l->From + at, to = l->To + at;
                // The lower end decides, whichever way the line is drawn.
                if (std::max(from.y(), to.y()) > cut + Eps) continue;
                page.Items.emplace_back(TPage_Line{.From = from, .To = to, .Width = l->Width});
            } else if (const auto* r = std::get_if<TReport_Rect>(&e)) {
                const QRectF box = r->Box.translated(at);
                if (box.bottom() > cut + Eps) continue;
                page.Items.emplace_back(TPage_Rect{.Box = box, .Width = r->Width});
            } else if (const auto* i = std::get_if<TReport_Image>(&e)) {
                const QRectF box = i->Box.translated(at);
                if (box.bottom() > cut + Eps) continue;
                page.Items.emplace_back(TPage_Image{.Box = box, .Image = er.Image});
            } else if (const auto* b = std::get_if<TReport_Barcode>(&e)) {
                const QRectF box = b->Box.translated(at);
                if (box.bottom() > cut + Eps) continue;
                QString value = Expand(er.Parts, totals);
                if (er.Has_Pages) {
                    pending_.push_back({page_index, page.Items.size(), &e, std::move(value)});
                    // The bars depend on the final digits, so an empty symbol holds the item's
                    // place in the drawing order until Fill_Pages encodes it.
                    page.Items.emplace_back(TPage_Barcode{.Box = box, .Symbol = {}});
                } else {
                    page.Items.emplace_back(TPage_Barcode{.Box = box, .Symbol = Barcode_Symbol(*b, value, box)});
                }
            }
        }
    }

    double Height_Of(const std::vector<const TBand_Run*>& bands) const
    {
        double h = 0;
        for (const TBand_Run* b : bands) h += b->Def->Height;
        return h;
    }

    void Start_Page()
    {
        // Comes before the headers, because Draw writes to the last page and {Page} counts it.
        out_.Pages.emplace_back();
        double y = 0;
        for (const TBand_Run* b : headers_) {
            Draw(*b, y, std::numeric_limits<double>::max(), &run_totals_);
            y += b->Def->Height;
        }
        body_top_ = y;
        // Headers and footers together may be taller than the page; the body then has height zero
        // instead of a negative one.
        body_bottom_ = std::max(body_top_, area_height_ - Height_Of(footers_));
        cursor_ = body_top_;
        page_has_body_ = false;
    }

    void Finish_Page()
    {
        // Stacks the footers so that the last one ends at the area's bottom. With a height of 277
        // and footers of 5 and 7, they start at 265 and 270.
        double y = area_height_ - Height_Of(footers_);
        for (const TBand_Run* b : footers_) {
            Draw(*b, y, std::numeric_limits<double>::max(), &run_totals_);
            y += b->Def->Height;
        }
    }

    void New_Page()
    {
        Finish_Page();
        Start_Page();
    }

    // A band in the flow between the page header and footer.
    void Place(const TBand_Run& band, const TTotals* totals)
    {
        const double h = band.Def->Height;
        // The page must already hold a body band. Otherwise a forced break at the top, or a band
        // taller than the body, would leave an empty page behind. Example: with a body from 20 to
        // 265 and the cursor at 260, a band of 8 would end at 268, so it moves to 20 on a new
        // page.
        if (page_has_body_ && (band.Def->Page_Break_Before || cursor_ + h > body_bottom_ + Eps)) New_Page();
        // Taller than the whole band area: alone on its page, cut at the area's bottom.
        const double cut = cursor_ + h > body_bottom_ + Eps ? body_bottom_ : std::numeric_limits<double>::max();
        Draw(band, cursor_, cut, totals);
        // Grows by the full height even after a cut, so the next band finds the page full and
        // starts another.
        cursor_ += h;
        page_has_body_ = true;
    }

    // Adds the query's current row to the run and to every open group. Groups of master views are
    // open too while their linked rows are walked, so a master's group footer can show sums over a
    // linked view.
    void Add_Row(const TView_Run& v, int view)
    {
        ++run_totals_.Counts[static_cast<size_t>(view)];
        for (TGroup_Run* g : open_groups_) ++g->Totals.Counts[static_cast<size_t>(view)];
        for (const auto& [slot, field] : v.Sum_Slots) {
            const double x = Field_Number(*field);
            run_totals_.Sums[static_cast<size_t>(slot)] += x;
            for (TGroup_Run* g : open_groups_) g->Totals.Sums[static_cast<size_t>(slot)] += x;
        }
    }

    void Close_Groups(TView_Run& v, size_t from)
    {
        // Goes from the innermost level outwards, the reverse of opening, so each pop removes the
        // group just closed. With three levels and from = 1, levels 2 and 1 close and 0 stays
        // open.
        for (size_t k = v.Groups.size(); k-- > from;) {
            TGroup_Run& g = v.Groups[k];
            // The footer gets the group's own totals, whereas the other bands get those of the
            // run.
            if (g.Footer) Place(*g.Footer, &g.Totals);
            open_groups_.pop_back();
        }
    }

    // One view's rows in order, with its groups and, after each row, its linked views.
    void Walk(int view, const std::vector<int>& rows)
    {
        TView_Run& v = views_[static_cast<size_t>(view)];
        // No rows means no group bands either. This also covers a view without a query, whose row
        // list is empty, before Query is used below.
        if (rows.empty()) return;
        const size_t levels = v.Groups.size();
        for (size_t i = 0; i < rows.size(); ++i) {
            v.Query->SetRecNo(rows[i]);
            // The first row opens all levels, from 0 on.
            size_t open_from = 0;
            if (i > 0) {
                // Equal to levels means that no group ends here.
                open_from = levels;
                for (size_t k = 0; k < levels; ++k) {
                    const TGroup_Run& g = v.Groups[k];
                    if (g.Field && g.Field->Value() != g.Value) {
                        // The outermost change decides and takes the inner levels with it: when
                        // Region changes, City closes too, even if its value is the same.
                        open_from = k;
                        break;
                    }
                }
                if (open_from < levels) {
                    // The footers read the group's last row.
                    v.Query->SetRecNo(rows[i - 1]);
                    Close_Groups(v, open_from);
                    // Back to the new row, whose values open the next groups.
                    v.Query->SetRecNo(rows[i]);
                }
            }
            for (size_t k = open_from; k < levels; ++k) {
                TGroup_Run& g = v.Groups[k];
                g.Value = g.Field ? g.Field->Value() : QVariant();
                // The same group objects serve one group after another, so the totals restart
                // here.
                g.Totals = zero_totals_;
                open_groups_.push_back(&g);
                if (g.Header) Place(*g.Header, &run_totals_);
            }
            // Before the details, so a {Count(...)} of this view in a detail band numbers the rows
            // from 1. Group headers are placed earlier and do not include this row yet.
            Add_Row(v, view);
            for (const TBand_Run* b : v.Details) Place(*b, &run_totals_);
            // Linked_Rows reads the master's link fields, so the query must still be on this row.
            for (int child : v.Children) Walk(child, Linked_Rows(views_[static_cast<size_t>(child)]));
        }
        // Closes the groups that the last row left open.
        Close_Groups(v, 0);
    }

    // {Pages}, now that the count is known.
    void Fill_Pages()
    {
        const QString count = QString::number(out_.Pages.size());
        for (TPending& p : pending_) {
            TPage_Item& item = out_.Pages[static_cast<size_t>(p.Page)].Items[p.Item];
            if (auto* t = std::get_if<TPage_Text>(&item)) {
                // An expanded text of "1/" plus the mark becomes "1/12" in a run of 12 pages.
                t->Text.replace(Pages_Mark, count);
                // Auto direction was judged with the mark in the text and is judged again with the
                // digits.
                t->Rtl = Is_Rtl(std::get<TReport_Text>(*p.Element).Dir, t->Text);
            } else if (auto* b = std::get_if<TPage_Barcode>(&item)) {
                b->Symbol = Barcode_Symbol(std::get<TReport_Barcode>(*p.Element), p.Value.replace(Pages_Mark, count),
                                           b->Box);
            }
        }
    }

    // Refers to an item by page and position, since pointers would not survive the growth of the
    // page and item lists.
    struct TPending {
        int Page;
        size_t Item;
        const TReport_Element* Element;
        QString Value;           // a bar code's value
    };

    const TReport_Def& report_;
    const TReport_Data& data_;
    TReport_Pages out_;
    std::vector<TView_Run> views_;
    // Filled once under a reserve; must not grow afterwards, as the lists below and the views
    // point into it.
    std::vector<TBand_Run> bands_;
    std::vector<const TBand_Run*> titles_, headers_, footers_, summaries_;
    TTotals run_totals_, zero_totals_;
    // A stack across views: a master's groups lie below those of the linked view being walked. It
    // points into the views' Groups, which stay unchanged during the walk.
    std::vector<TGroup_Run*> open_groups_;
    std::vector<TPending> pending_;
    QSet<QString> logged_;
    QHash<QString, QImage> images_;
    double area_height_ = 0;
    // The band area of the current page and the top of the next band, all measured from the top of
    // the printable area.
    double body_top_ = 0, body_bottom_ = 0, cursor_ = 0;
    bool page_has_body_ = false;
};

} // namespace

TReport_Pages Layout_Report(const TReport_Def& report, const TReport_Data& data)
{
    return TLayout(report, data).Run();
}
