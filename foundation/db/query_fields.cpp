/*
 * Reads and writes the field values of the current row and moves the cursor between rows.
 * Normalise_Value reduces what drivers deliver to a few types, with an invalid QVariant for null,
 * and the TField readers build on that. Reads go through Current_Value_Ref, which picks the edit
 * buffer or the stored row by the state; writes go through Written_Value, which decides what may
 * be written. A move first posts a pending edit, then sets cur, bof and eof, recalculates the row
 * and tells the listeners.
 */
#include "query.h"

#include "display_format.h"
#include "field_text.h"
#include "query_impl.h"

#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

#include <cstring>
#include <limits>
#include <memory>

// ---- values ----

void Normalise_In_Place(QVariant& v, TField_Class cls)
{
    // What the drivers mostly deliver is kept as it is. For these types isNull() is the flag.
    const int type = v.typeId();
    // A double or a text is kept whatever the class of the field, so the readers below must cope
    // with text in a number field, which SQLite can hold.
    if ((type == QMetaType::LongLong && cls == TField_Class::Integer) || type == QMetaType::Double ||
        type == QMetaType::QString) {
        // A typed null becomes the invalid QVariant, the one form that IsNull recognises.
        if (v.data_ptr().is_null) v = QVariant();
        return;
    }
    v = Normalise_Value(v, cls);
}

QVariant Normalise_Value(const QVariant& v, TField_Class cls)
{
    if (!v.isValid() || v.isNull()) return QVariant();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // A whole number in a date field is a count of days and becomes a double, the form that
        // dates have here.
        if (cls == TField_Class::Float || cls == TField_Class::DateTime) return v.toDouble();
        if (cls == TField_Class::Boolean) return v.toLongLong() != 0;
        return v.toLongLong();
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QDateTime: {
        // The ODBC driver delivers its fields as local time; in the hour that the clocks skip
        // that is no valid moment, but the fields are still the value the database holds.
        const QDateTime dt = v.toDateTime();
        if (!dt.date().isValid()) return QVariant();
        return From_QDateTime(dt);
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (!d.isValid()) return QVariant();
        // UTC has no clock changes, so midnight exists on every date; in local time some dates
        // skip it.
        return From_QDateTime(QDateTime(d, QTime(0, 0), Qt::UTC));
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        // A time alone is a fraction of a day: 06:00 is 21600000 ms and gives 0.25.
        return (t.msecsSinceStartOfDay()) / MSecs_Per_Day;
    }
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QByteArray:
        if (cls == TField_Class::Text) return QString::fromUtf8(v.toByteArray());
        return v;
    case QMetaType::QString:
        return v;
    default:
        return v.toString();
    }
}

namespace {

bool Is_Ascii(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// Field names compare without regard to case: in both the case-insensitive compare and upper
// case. ASCII names (all the system's) are told apart without the Unicode rules; up is the
// upper-cased name, made when first needed.
bool Same_Field_Name(const QString& field, const QString& name, QString& up)
{
    if (field.size() == name.size()) {
        qsizetype i = 0;
        for (; i < field.size(); ++i) {
            const char16_t x = field[i].unicode(), y = name[i].unicode();
            // The first character beyond ASCII ends the quick test and leaves the decision to the
            // Unicode compare below.
            if (x >= 0x80 || y >= 0x80) break;
            if (x == y) continue;
            // Setting bit 0x20 makes an ASCII capital small: 'A' (0x41) and 'a' (0x61) both give
            // 0x61. The range test is needed because '[' and '{' also differ in just that bit and
            // are not the same letter.
            const char16_t lower = x | 0x20;
            if (lower != (y | 0x20) || lower < 'a' || lower > 'z') return false;
        }
        if (i == field.size()) return true;
    } else if (Is_Ascii(field) && Is_Ascii(name)) {
        // A difference in length settles the matter for ASCII names alone; others go on to the
        // Unicode compare.
        return false;
    }
    if (up.isNull()) up = name.toUpper();
    return field.compare(name, Qt::CaseInsensitive) == 0 && field.toUpper() == up;
}

QString Quoted(const QString& s)
{
    return '\'' + s + '\'';
}

}  // namespace

[[noreturn]] void Raise_Conversion(const QString& text, const char* what)
{
    throw EDrxError(Quoted(text) + QStringLiteral(" is not a valid ") + QLatin1String(what));
}

// ---- TField ----

TField::TField(TDRXQVQuery& owner, int index, QString name, TField_Class cls, int size, bool calculated)
    : owner_(owner), index_(index), name_(std::move(name)), class_(cls), size_(size), calculated_(calculated)
{
}

QString TField::DisplayLabel() const
{
    // A label set on the field itself comes first, then the one declared for a calculated field,
    // and the field name last.
    if (!display_label_.isEmpty()) return display_label_;
    if (calculated_) {
        const QString declared = Calc_Field_Display_Label(owner_, name_);
        if (!declared.isEmpty()) return declared;
    }
    return name_;
}

QString TField::DisplayText() const
{
    return Field_Display_Text(*this);
}

bool TField::IsNull() const
{
    return !owner_.Current_Value_Ref(index_).isValid();
}

QVariant TField::Value() const
{
    return owner_.Current_Value(index_);
}

QString TField::AsString() const
{
    const QVariant& v = owner_.Current_Value_Ref(index_);
    if (!v.isValid()) return QString();
    // The held type is tested before it is formatted, because a driver's text can sit in a number,
    // date or boolean field; such text is returned as it stands.
    switch (class_) {
    case TField_Class::Float:
        return v.typeId() == QMetaType::Double ? Float_To_Str(v.toDouble()) : v.toString();
    case TField_Class::DateTime:
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
            return Date_Time_To_Str(v.toDouble());
        return v.toString();
    case TField_Class::Boolean:
        if (v.typeId() == QMetaType::Bool) return Bool_To_Str(v.toBool());
        return v.toString();
    case TField_Class::Blob:
        return QString::fromUtf8(v.toByteArray());
    default:
        // The cast is valid because the type was just found to be exactly QString; it spares the
        // general conversion.
        if (v.metaType() == QMetaType::fromType<QString>()) return *static_cast<const QString*>(v.constData());
        if (v.typeId() == QMetaType::Double) return Float_To_Str(v.toDouble());
        return v.toString();
    }
}

qint64 TField::AsLargeInt() const
{
    const QVariant& v = owner_.Current_Value_Ref(index_);
    const QMetaType type = v.metaType();
    if (type == QMetaType::fromType<qlonglong>()) return *static_cast<const qlonglong*>(v.constData());
    // A null reads as 0 here and in AsFloat and AsDateTime, and as false in AsBoolean, so a caller
    // that must tell it from a stored 0 asks IsNull.
    if (!type.isValid()) return 0;
    switch (type.id()) {
    case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::Double: return Round(v.toDouble());
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    default: {
        const QString s = v.toString();
        int64_t r = 0;
        // Text that cannot be parsed raises an error instead of passing as 0.
        if (!Try_Str_To_Int64(s, r)) Raise_Conversion(s, "integer value");
        return r;
    }
    }
}

int TField::AsInteger() const
{
    // A value beyond 32 bits would come out as another number (customer 99999999999 as 1215752191).
    const qint64 value = AsLargeInt();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EDrxError(Quoted(QString::number(value)) + QStringLiteral(" is beyond the integer range for field '") +
                        name_ + u'\'');
    return static_cast<int>(value);
}

double TField::AsFloat() const
{
    const QVariant& v = owner_.Current_Value_Ref(index_);
    if (v.metaType() == QMetaType::fromType<double>()) return *static_cast<const double*>(v.constData());
    if (!v.isValid()) return 0;
    switch (v.typeId()) {
    case QMetaType::Double: return v.toDouble();
    case QMetaType::LongLong: return static_cast<double>(v.toLongLong());
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    default: {
        const QString s = v.toString();
        double r = 0;
        if (!Try_Str_To_Float(s, r)) Raise_Conversion(s, "floating point value");
        return r;
    }
    }
}

TDateTime TField::AsDateTime() const
{
    const QVariant& v = owner_.Current_Value_Ref(index_);
    if (!v.isValid()) return 0;
    switch (v.typeId()) {
    case QMetaType::Double: return v.toDouble();
    case QMetaType::LongLong: return static_cast<double>(v.toLongLong());
    default: {
        const QString s = v.toString();
        TDateTime r = 0;
        if (!Try_Str_To_Date_Time(s, r)) Raise_Conversion(s, "date and time");
        return r;
    }
    }
}

bool TField::AsBoolean() const
{
    const QVariant& v = owner_.Current_Value_Ref(index_);
    if (!v.isValid()) return false;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::LongLong: return v.toLongLong() != 0;
    case QMetaType::Double: return v.toDouble() != 0;
    default: {
        const QString s = v.toString();
        if (s.isEmpty()) return false;
        // The first letter decides, in either case: true and Yes give true, F and no give false.
        // Any other start raises, so the text 1 is an error although the number 1 is true.
        const QChar c = s[0].toUpper();
        if (c == 'T' || c == 'Y') return true;
        if (c == 'F' || c == 'N') return false;
        Raise_Conversion(s, "boolean value");
    }
    }
}

void TField::SetValue(const QVariant& value)
{
    // The value takes the form it would have if read from the database: the integer 5 set in a
    // Float field is held as the double 5.
    owner_.Set_Current_Value(index_, Normalise_Value(value, class_));
    Changed();
}

void TField::Changed()
{
    // Writes in the CalcFields state are part of computing the row, not changes by a user of the
    // field, so they send no signal and run no change handler.
    const TDataSet_State state = owner_.State();
    if (state == TDataSet_State::Edit || state == TDataSet_State::Insert) owner_.Field_Changed(*this);
}

void TField::SetAsString(const QString& value)
{
    Write_String(value);
    Changed();
}

void TField::Write_String(const QString& value)
{
    if (class_ != TField_Class::Text && class_ != TField_Class::Blob) {
        // The text is parsed before the slot is asked for, because Written_Value marks the field
        // as modified; a text that raises must leave the row untouched.
        const std::optional<QVariant> read = Field_Text_Value(class_, value);
        if (!read) Raise_Conversion(value, Field_Class_Value_Name(class_).toLatin1().constData());
        return owner_.Set_Current_Value(index_, *read);
    }
    // Even an empty text is stored as a text and not as a null, which is what Clear is for. The
    // slot is null in CalcFields without a current row, and the write is then dropped.
    if (QVariant* slot = owner_.Written_Value(index_)) {
        // Made where it is held: the swap of an assignment costs more than the text.
        std::destroy_at(slot);
        std::construct_at(slot, value);
    }
}

void TField::SetAsInteger(int value)
{
    SetValue(static_cast<qlonglong>(value));
}

void TField::SetAsFloat(double value)
{
    SetValue(value);
}

void TField::SetAsDateTime(TDateTime value)
{
    SetValue(value);
}

void TField::SetAsBoolean(bool value)
{
    // A text field holds a boolean as T or F, the letters that AsBoolean reads back.
    if (class_ == TField_Class::Text) return SetValue(value ? QStringLiteral("T") : QStringLiteral("F"));
    SetValue(value);
}

void TField::Clear()
{
    owner_.Set_Current_Value(index_, QVariant());
    Changed();
}

// ---- the field facade ----

QString TDRXDBFieldSTR::GetAsString() const
{
    // This pair passes the text through Trim_Right in both directions, while GetAsStringAscii and
    // SetAsStringAscii hand it over unchanged.
    return Trim_Right(DRXQuery.FieldByName(FieldName).AsString());
}

void TDRXDBFieldSTR::SetAsString(const QString& v)
{
    DRXQuery.FieldByName(FieldName).SetAsString(Trim_Right(v));
}

QString TDRXDBFieldSTR::GetAsStringAscii() const
{
    return DRXQuery.FieldByName(FieldName).AsString();
}

void TDRXDBFieldSTR::SetAsStringAscii(const QString& v)
{
    DRXQuery.FieldByName(FieldName).SetAsString(v);
}

TDRXDBFieldSTR& TDRXQVQuery::FieldSTRByName(const QString& name)
{
    // The same object is handed out at each call. A reference kept from an earlier call follows
    // the new name, so use it before asking for another field.
    DRXDBFieldSTR.FieldName = name;
    return DRXDBFieldSTR;
}

// ---- navigation ----

void TDRXQVQuery::First()
{
    Check_Active();
    Check_Browse_Mode();
    impl_->cur = impl_->view.empty() ? -1 : 0;
    impl_->bof = true;
    impl_->eof = impl_->view.empty();
    Row_Changed();
    Scrolled();
}

void TDRXQVQuery::Next()
{
    Check_Active();
    Check_Browse_Mode();
    // A lazily opened result is read further only when the cursor stands on the last row held so
    // far.
    if (impl_->pending && impl_->cur + 1 >= static_cast<int>(impl_->view.size())) Fetch_More(TImpl::Next_Fetch_Rows);
    if (impl_->view.empty() || impl_->cur + 1 >= static_cast<int>(impl_->view.size())) {
        // eof comes from a Next that finds no row, not from reaching the last one: after First on
        // 3 rows, the third Next sets it and the cursor stays on row 3. A loop until Eof thus
        // visits the last row too.
        impl_->eof = true;
        return;
    }
    ++impl_->cur;
    impl_->bof = false;
    impl_->eof = false;
    Row_Changed();
    Scrolled();
}

void TDRXQVQuery::Prior()
{
    Check_Active();
    Check_Browse_Mode();
    // Takes in the empty view as well, where cur is -1.
    if (impl_->cur <= 0) {
        impl_->bof = true;
        return;
    }
    --impl_->cur;
    impl_->bof = false;
    impl_->eof = false;
    Row_Changed();
    Scrolled();
}

void TDRXQVQuery::Last()
{
    Check_Active();
    Check_Browse_Mode();
    Fetch_All();
    // Which row is last is known only after all have been fetched. An empty view gives -1, the
    // mark for no current row.
    impl_->cur = static_cast<int>(impl_->view.size()) - 1;
    impl_->eof = true;
    impl_->bof = impl_->view.empty();
    Row_Changed();
    Scrolled();
}

bool TDRXQVQuery::Eof() const
{
    return !active_ || impl_->eof;
}

bool TDRXQVQuery::Bof() const
{
    return !active_ || impl_->bof;
}

int TDRXQVQuery::RecordCount() const
{
    // Counting reads the rest of a lazily opened result, so IsEmpty is the cheaper way to ask
    // whether there are rows.
    Fetch_All();
    return active_ ? static_cast<int>(impl_->view.size()) : 0;
}

bool TDRXQVQuery::IsEmpty() const
{
    // A lazy open that read no row has read them all.
    return !active_ || impl_->view.empty();
}

int TDRXQVQuery::RecNo() const
{
    // Record numbers count from 1, and 0 means that there is no current row.
    return active_ && impl_->cur >= 0 ? impl_->cur + 1 : 0;
}

void TDRXQVQuery::SetRecNo(int rec_no)
{
    Check_Active();
    Check_Browse_Mode();
    // Fetches just enough to reach the record: number 50 with 20 rows held asks for 30 more.
    if (impl_->pending && rec_no > static_cast<int>(impl_->view.size()))
        Fetch_More(rec_no - static_cast<int>(impl_->view.size()));
    // A number outside the result leaves the cursor where it is, without an error.
    if (rec_no < 1 || rec_no > static_cast<int>(impl_->view.size())) return;
    impl_->cur = rec_no - 1;
    impl_->bof = false;
    impl_->eof = false;
    Row_Changed();
    Scrolled();
}

void TDRXQVQuery::Scrolled()
{
    if (listened_) emit Row_Moved();
    if (!AfterScroll) return;
    // A copy: the handler may replace itself.
    const std::function<void(TDRXQVQuery&)> handler = AfterScroll;
    handler(*this);
}

// ---- fields ----

TField& TDRXQVQuery::Fields(int index) const
{
    if (index < 0 || index >= FieldCount()) throw EDrxError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return fields_[static_cast<size_t>(index)];
}

TField* TDRXQVQuery::FindField(const QString& name) const
{
    // Code reads the fields of a row mostly in their order: the one after the last found first.
    TImpl& d = *impl_;
    const int count = FieldCount();
    const qsizetype size = name.size();
    const QChar* const chars = name.constData();
    // An exact compare, case included. Sizes are tested first, so memcmp stays within both names,
    // and names that share their characters match by pointer alone. A field not flagged in
    // first_of_name does not match here, whatever its name.
    auto same = [&](int i) __attribute__((always_inline)) {
        const QString& n = fields_[static_cast<size_t>(i)].FieldName();
        return n.size() == size && d.first_of_name[static_cast<size_t>(i)] &&
               (n.constData() == chars ||
                std::memcmp(n.constData(), chars, static_cast<size_t>(size) * sizeof(QChar)) == 0);
    };
    if (count > 0) {
        // Wraps round after the last field: with 3 fields and last_found = 2 the next guess is 0,
        // which suits a loop that starts on the next row.
        const int next = d.last_found + 1 < count ? d.last_found + 1 : 0;
        if (same(next)) {
            d.last_found = next;
            return &fields_[static_cast<size_t>(next)];
        }
        if (d.last_found >= 0 && same(d.last_found)) return &fields_[static_cast<size_t>(d.last_found)];
    }
    // The slot comes from the address of the name's characters, which stays the same when a
    // literal is used again, so a repeated lookup tends to meet its earlier result. The address is
    // only a hint: different names can share a slot, and same() still compares the characters.
    int& guess = d.guess[(reinterpret_cast<quintptr>(name.constData()) >> 3) % TImpl::Guess_Slots];
    if (guess < count && same(guess)) {
        d.last_found = guess;
        return &fields_[static_cast<size_t>(guess)];
    }
    if (static_cast<size_t>(count) <= TImpl::Scanned_Fields) {
        // Few fields: a scan costs less than building an index on every open.
        int found = -1;
        int scan_from = 0;
        if (d.db_index) {
            // The database fields by the statement's index, then the calculated ones.
            if (const auto it = d.db_index->constFind(name); it != d.db_index->constEnd()) found = *it;
            // The index has already answered for the database fields, so an exact scan is left for
            // the calculated ones alone.
            scan_from = d.db_field_count;
        }
        for (int i = scan_from; i < count && found < 0; ++i)
            if (same(i)) found = i;
        // Case is ignored only after no exact spelling was found, and the first match in field
        // order is then taken.
        if (found < 0) {
            QString up;
            for (int i = 0; i < count && found < 0; ++i)
                if (Same_Field_Name(fields_[static_cast<size_t>(i)].FieldName(), name, up)) found = i;
        }
        if (found < 0) return nullptr;
        d.last_found = found;
        guess = found;
        return &fields_[static_cast<size_t>(found)];
    }
    // With more fields than Scanned_Fields, the indexes replace both scans in the same order: the
    // exact name first, then the upper-cased one.
    if (!d.exact_index || !d.upper_index) return nullptr;
    auto it = d.exact_index->constFind(name);
    if (it == d.exact_index->constEnd()) {
        it = d.upper_index->constFind(name.toUpper());
        if (it == d.upper_index->constEnd()) return nullptr;
    }
    // These hints are written although the method is const, so two threads must not look up fields
    // of one query at the same time.
    d.last_found = *it;
    guess = *it;
    return &fields_[static_cast<size_t>(*it)];
}

TField& TDRXQVQuery::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f) throw EDrxError(Name + QStringLiteral(": Field '") + name + QStringLiteral("' not found"));
    return *f;
}

QStringList TDRXQVQuery::FieldNames() const
{
    QStringList names;
    for (const TField& f : fields_) names << f.FieldName();
    return names;
}

namespace {
const QVariant Null_Value;
}  // namespace

// The reference points into edit_row, the stored row or the shared null, so it must not be kept
// across a write, a move or a post. A missing row or an index out of range gives the null.
const QVariant& TDRXQVQuery::Current_Value_Ref(int field_index) const
{
    const QVariant& null_value = Null_Value;
    // During an edit the buffer is read, so code sees the values written so far before they are
    // posted.
    if (state_ == TDataSet_State::Edit || state_ == TDataSet_State::Insert) {
        if (field_index >= 0 && field_index < static_cast<int>(impl_->edit_row.size()))
            return impl_->edit_row[static_cast<size_t>(field_index)];
        return null_value;
    }
    const TRow* row = impl_->Current_Row();
    if (!row || field_index < 0 || field_index >= static_cast<int>(row->size())) return null_value;
    return (*row)[static_cast<size_t>(field_index)];
}

QVariant TDRXQVQuery::Current_Value(int field_index) const
{
    return Current_Value_Ref(field_index);
}

// Returns the slot a write goes to. Edit and Insert accept only database fields and give a slot in
// the buffer; CalcFields accepts only calculated ones and gives a slot in the stored row, or null
// when no row is current. Other writes raise.
QVariant* TDRXQVQuery::Written_Value(int field_index)
{
    const TField& f = fields_[static_cast<size_t>(field_index)];
    if (state_ == TDataSet_State::Edit || state_ == TDataSet_State::Insert) {
        if (f.Calculated())
            throw EDrxError(Name + QStringLiteral(": Field '") + f.FieldName() + QStringLiteral("' cannot be modified"));
        // Set at every write, even of the value already held, so Post then includes the column.
        impl_->modified[static_cast<size_t>(field_index)] = true;
        return &impl_->edit_row[static_cast<size_t>(field_index)];
    }
    if (state_ == TDataSet_State::CalcFields && f.Calculated()) {
        TRow* row = impl_->Current_Row();
        return row ? &(*row)[static_cast<size_t>(field_index)] : nullptr;
    }
    throw EDrxError(Name + QStringLiteral(": Dataset not in edit or insert mode"));
}

void TDRXQVQuery::Set_Current_Value(int field_index, const QVariant& value)
{
    if (QVariant* slot = Written_Value(field_index)) *slot = value;
}

void TDRXQVQuery::Set_Current_Value(int field_index, QVariant&& value)
{
    if (QVariant* slot = Written_Value(field_index)) *slot = std::move(value);
}

void TDRXQVQuery::Set_OnChange(const QString& field_name, std::function<void(TField&)> handler)
{
    // Field_Changed looks handlers up by the upper-cased name, so they must be stored under it. An
    // empty function removes the handler.
    const QString key = field_name.toUpper();
    if (handler) impl_->change_handlers.insert(key, std::move(handler));
    else impl_->change_handlers.remove(key);
}

void TDRXQVQuery::Field_Changed(TField& field)
{
    // The signal goes out before the handler runs, and also for a field that has none.
    emit Field_Written(field.Index());
    if (impl_->change_handlers.isEmpty()) return;
    const auto it = impl_->change_handlers.constFind(field.FieldName().toUpper());
    if (it == impl_->change_handlers.constEnd()) return;
    // A copy: the handler may replace itself.
    const std::function<void(TField&)> handler = it.value();
    // A field set inside the handler comes back through here and runs its own handler in turn, so
    // a handler that sets its own field needs a condition that ends the chain.
    handler(field);
}
