/*
 * Fills a combo box from a query and translates between the selected row and its code, which is
 * either an integer or a text. The SQL, the field names and the code type must be set before
 * Prepare_for_selection, which reads the rows, sorts them and adds them. Item i of the box belongs
 * to objects_[i], and the readers and setters rely on that pairing.
 */
#include "dictionary/ui/cmbx_select.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/log/ui_port.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/drx_error.h"

#include <QSignalBlocker>

#include <algorithm>

using namespace Qt::StringLiterals;

TCMBX_Select::TCMBX_Select(QWidget* owner) : QComboBox(owner)
{
    setEditable(false);
    setCursor(Qt::PointingHandCursor);
    EMPTY_SELECT = Get_Ini(u"General"_s, u"EMPTY_SELECT"_s);
    NotFound_Select = Get_Ini(u"General"_s, u"NotFound_SELECT"_s);
}

TCMBX_Select::~TCMBX_Select() = default;

void TCMBX_Select::SeTDRXQVQuery(const QStringList& lines)
{
    // Stores the text only; the items stay as they are until the next Prepare_for_selection.
    if (lines.join(u'\n') != sel_sql_.join(u'\n')) sel_sql_ = lines;
}

void TCMBX_Select::Clear_Items()
{
    // Keeps handlers from running between the two clears, when the box is empty but the objects
    // remain.
    const QSignalBlocker block(this);
    clear();
    objects_.clear();
}

bool TCMBX_Select::Prepare_for_selection()
{
    try {
        TDRXQVQuery q;
        q.Name = u"Cmbx_Select"_s;
        q.SetDatabaseName(Sel_DATAbaseNAME);
        q.SQL.SetText(sel_sql_.join(u'\n'));
        Debug_Msg(q.SQL.Text());
        q.Open();
        // Comes after Open, so a query that fails to open leaves the earlier items in place, while
        // an error in reading the rows leaves the box empty.
        Clear_Items();

        struct TRow {
            QString description;
            std::unique_ptr<TItem_object> object;
        };
        std::vector<TRow> rows;
        // The member a row's code does not fill keeps the previous row's value.
        TItem_object carried;
        for (q.First(); !q.Eof(); q.Next()) {
            auto object = std::make_unique<TItem_object>(carried);
            if (Sel_Str_Code)
                object->str_value = q.FieldByName(Sel_Code_FNAME).AsString();
            else
                object->Int_value = q.FieldByName(Sel_Code_FNAME).AsInteger();
            carried = *object;
            rows.push_back({q.FieldByName(Sel_Desc_FNAME).AsString(), std::move(object)});
        }
        q.Close();

        // Sorted before anything is added, so each description moves together with its object.
        // Rows whose descriptions differ only in case keep the query's order.
        std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) {
            return a.description.compare(b.description, Qt::CaseInsensitive) < 0;
        });
        // Adding the first item to an empty box makes it current; the block hides that from
        // handlers, and also the moment when an item has no object yet.
        const QSignalBlocker block(this);
        for (TRow& row : rows) {
            addItem(row.description);
            objects_.push_back(std::move(row.object));
        }
        // Undoes that automatic selection, so the box starts with nothing chosen.
        setCurrentIndex(-1);
        return true;
    } catch (const std::exception& e) {
        Current_Ui_Port().Show_Message(u"Error preparing selection: "_s + Exception_Text(e));
    } catch (...) {
        Current_Ui_Port().Show_Message(u"Error preparing selection: unknown error"_s);
    }
    return false;
}

TItem_object* TCMBX_Select::Item_Object(int index) const
{
    if (index < 0 || index >= count() || index >= static_cast<int>(objects_.size())) return nullptr;
    return objects_[static_cast<size_t>(index)].get();
}

int TCMBX_Select::read_int_val() const
{
    const TItem_object* object = Item_Object(currentIndex());
    // With nothing selected the result is -1, which a row whose code is -1 would give too.
    return object ? object->Int_value : -1;
}

QString TCMBX_Select::read_str_val() const
{
    const TItem_object* object = Item_Object(currentIndex());
    return object ? object->str_value : QString();
}

void TCMBX_Select::set_int_val(int code)
{
    // An unknown code leaves nothing selected. Signals are not blocked, so handlers can see the
    // cleared state before the match.
    setCurrentIndex(-1);
    for (int i = 0; i < count(); ++i) {
        const TItem_object* object = Item_Object(i);
        if (object && object->Int_value == code) {
            setCurrentIndex(i);
            return;
        }
    }
}

void TCMBX_Select::set_str_val(const QString& code)
{
    // Unlike set_int_val, an unknown code leaves the first item selected, and read_str_val then
    // returns that item's code.
    setCurrentIndex(count() > 0 ? 0 : -1);
    for (int i = 0; i < count(); ++i) {
        const TItem_object* object = Item_Object(i);
        if (object && object->str_value == code) {
            setCurrentIndex(i);
            return;
        }
    }
}

void Register_Cmbx_Select() {}
