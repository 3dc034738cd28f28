#pragma once

#include "sql_connection.h"

#include "foundation/util/date_time.h"
#include "foundation/util/owned_list.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <memory>
#include <vector>

class TDRXQVQuery;

// The class of a field's values.
enum class TField_Class { Integer, Float, Text, DateTime, Boolean, Blob };

// What a date-time field holds, by its declared type (DATE, TIME, DATETIME) or its declaration
// as a calculated field.
enum class TDate_Time_Kind { Date_Time, Date, Time };

// The state of a dataset.
enum class TDataSet_State { Inactive, Browse, Edit, Insert, CalcFields };

// One column of an open query, read (and written) at the current row.
// Values are held as: Integer -> qlonglong, Float -> double, Text -> QString,
// DateTime -> double (TDateTime), Boolean -> bool, Blob -> QByteArray; null -> invalid QVariant.
class TField {
public:
    TField(TDRXQVQuery& owner, int index, QString name, TField_Class cls, int size, bool calculated);

    const QString& FieldName() const { return name_; }
    TField_Class Class() const { return class_; }
    int Index() const { return index_; }
    int Size() const { return size_; }            // declared text length, 0 when unknown
    bool Calculated() const { return calculated_; }  // calculated or lookup: never written
    bool Lookup() const { return lookup_; }
    TDRXQVQuery& DataSet() const { return owner_; }

    bool IsNull() const;
    QVariant Value() const;
    // Conversions as the platform's fields make them; a value that does not convert raises
    // EDrxError ("'abc' is not a valid integer value").
    QString AsString() const;        // null -> ""; Float by Float_To_Str; DateTime by Date_Time_To_Str
    int AsInteger() const;           // null -> 0
    qint64 AsLargeInt() const;
    double AsFloat() const;          // null -> 0
    TDateTime AsDateTime() const;    // null -> 0
    bool AsBoolean() const;          // null -> false

    // Writes in the Edit or Insert state, or into a calculated field while the
    // calculated-field hook runs; otherwise EDrxError "Dataset not in edit or insert mode".
    void SetValue(const QVariant& value);
    void SetAsString(const QString& value);
    void SetAsInteger(int value);
    void SetAsFloat(double value);
    void SetAsDateTime(TDateTime value);
    void SetAsBoolean(bool value);
    void Clear();

    void Set_Class(TField_Class cls) { class_ = cls; }
    void Set_Lookup(bool lookup) { lookup_ = lookup; }

    int Tag = 0;
    // The field's name unless a label was set (a calculated field's declared label counts).
    QString DisplayLabel() const;
    void SetDisplayLabel(const QString& label) { display_label_ = label; }
    TDate_Time_Kind Date_Time_Kind() const { return date_time_kind_; }
    void Set_Date_Time_Kind(TDate_Time_Kind kind) { date_time_kind_ = kind; }
    // The text of the current value by the field's display format (display_format.h).
    QString DisplayText() const;

private:
    void Write_String(const QString& value);
    void Changed();  // the field's OnChange after a write in Edit or Insert

    TDRXQVQuery& owner_;
    int index_;
    QString name_;
    TField_Class class_;
    int size_;
    bool calculated_;
    bool lookup_ = false;
    QString display_label_;
    TDate_Time_Kind date_time_kind_ = TDate_Time_Kind::Date_Time;
};

// One named parameter (":name") of a query.
struct TDRXParameter {
    QString Name;
    TField_Class DataType = TField_Class::Text;
    bool Type_Set = false;
    QVariant Value;  // null when invalid

    // TDRXDBParam's setters of the same names, for a parameter found once and set many times.
    void SetAsInteger(int v);
    void SetAsFloat(double v);
    void SetAsDateTime(TDateTime v);
    void SetAsString(const QString& v);  // trailing blanks removed
};

// The query's single parameter facade: the parameter named ParamName.
class TDRXDBParam {
public:
    explicit TDRXDBParam(TDRXQVQuery& query) : DRXQuery(query) {}
    TDRXQVQuery& DRXQuery;
    QString ParamName;

    void SetAsFloat(double v);
    double GetAsFloat() const;
    void SetAsCurrency(double v);
    double GetAsCurrency() const;
    void SetAsString(const QString& v);       // trailing blanks removed
    QString GetAsString() const;
    void SetAsStringAscii(const QString& v);  // as given
    QString GetAsStringAscii() const;
    void SetAsInteger(int v);
    int GetAsInteger() const;
    void SetAsLargeInt(qint64 v);  // amounts in hundredths
    void SetAsDate(TDateTime v);
    TDateTime GetAsDate() const;
    void SetAsTime(TDateTime v);
    TDateTime GetAsTime() const;
    void SetAsDateTime(TDateTime v);
    TDateTime GetAsDateTime() const;
    void Clear();

private:
    TDRXParameter& Param() const;  // raises EDrxError "Parameter 'x' not found"
};

// The query's single field facade: the field named FieldName.
class TDRXDBFieldSTR {
public:
    explicit TDRXDBFieldSTR(TDRXQVQuery& query) : DRXQuery(query) {}
    TDRXQVQuery& DRXQuery;
    QString FieldName;

    QString GetAsString() const;               // trailing blanks removed
    void SetAsString(const QString& v);        // trailing blanks removed
    QString GetAsStringAscii() const;
    void SetAsStringAscii(const QString& v);
};

// The SQL text of a query, line by line; a change closes the query.
class TSql_Lines {
public:
    explicit TSql_Lines(TDRXQVQuery& owner) : owner_(owner) {}
    QString Text() const { return text_; }     // lines joined with "\n"
    void SetText(const QString& text);
    void Add(const QString& line);
    void Clear();
    int Count() const { return static_cast<int>(Lines().size()); }
    const QStringList& Lines() const;

private:
    TDRXQVQuery& owner_;
    QString text_;
    // Split from text_ when first asked for; most statements are only run.
    mutable QStringList lines_;
    mutable bool split_ = true;
};

// Locate options.
struct TLocate_Options {
    bool Case_Insensitive = false;
    bool Partial_Key = false;
};

// The system's query: a buffered dataset over QtSql (all rows fetched on open).
class TDRXQVQuery : public QObject {
    Q_OBJECT
public:
    explicit TDRXQVQuery(QObject* owner = nullptr);
    ~TDRXQVQuery() override;

    TSql_Lines SQL;
    QString Name;
    int Tag = 0;
    int CommandTimeout = 30;   // GENERAL/SQL_COMMAND_TIMEOUT; 0 = no limit
    bool ParamCheck = false;   // off: ":" in the text is not taken for a parameter
    bool Prepared = true;
    bool RequestLive = false;  // an editable result
    TOwned_String_List<> Color_lst;
    TOwned_String_List<> DB_select_lst;

    // Row security.
    QString security_sql_text;
    int Security_profile = -1;
    QString Security_fld_name;
    int Security_default_value = 0;
    bool security_default_value_is_set = false;
    bool Find_security();
    // values: nullptr = no list. A value that is not an integer raises EDrxError.
    void set_security_sql(const QStringList* values, int default_value, bool default_is_set);

    // Connection.
    void SetDatabaseName(const QString& name);
    QString GetDatabaseName() const;
    void SetDatabaseNumber(int number);
    int GetDatabaseNumber() const;
    TDRXCustomConnection* Connection() const { return connection_.data(); }
    void SetConnection(TDRXCustomConnection* conn);

    // Running.
    void Open();                 // raises EDb_Error with the database's text, Name and the SQL
    void Close();
    int ExecSQL();               // rows affected
    // Closes the query and gives the column names of its statement without fetching a row:
    // the statement is only prepared (an ODBC driver that cannot describe a prepared statement
    // has it run); Open's errors.
    QStringList Describe();
    bool Active() const { return active_; }
    void SetActive(bool active);
    void Prepare() { Prepared = true; }
    int RowsAffected() const { return rows_affected_; }
    TDataSet_State State() const { return state_; }

    // Navigation over the (filtered) rows.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    int RecordCount() const;
    int RecNo() const;           // 1-based; 0 when empty
    void SetRecNo(int rec_no);
    bool IsEmpty() const;
    // Changes with every change of the rows or the view (open, close, filter, sort, post,
    // delete, rows read later): what was found among them holds while it stays the same.
    quint64 View_Version() const;

    // Rows read by Open: 0 reads them all. n > 0 reads the first n on the embedded database
    // and the others as they are needed: by moving past them, by Fetch_More, and by every call
    // that needs the whole result (RecordCount, Last, Locate, Lookup, filter, sort, editing),
    // which reads them all first; so each call answers as after a full read. Until its last row
    // is read the statement stays open on its connection; a statement that writes, a transaction
    // or the close of the connection has the rows read first. Through ODBC, inside a transaction,
    // with a filter on and with a column of no declared type Open reads all rows.
    int Open_Fetch_Rows = 0;
    bool Fetching() const;        // rows remain to be read
    int Fetched_Count() const;    // the rows of the view read so far (all once Fetching is off)
    int Fetch_More(int count);    // reads up to count more rows (count <= 0: all); the rows added
    void Fetch_All() const;

    // Fields.
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int index) const;
    TField& FieldByName(const QString& name) const;  // EDrxError "<Name>: Field 'x' not found"
    TField* FindField(const QString& name) const;
    QStringList FieldNames() const;

    // Parameters (parsing is switched on by the first ParamByName).
    TDRXDBParam& ParamByName(const QString& name);
    TDRXDBFieldSTR& FieldSTRByName(const QString& name);
    std::vector<TDRXParameter>& Parameters() { return params_; }
    TDRXParameter* FindParam(const QString& name);

    // Locate: fields separated by ";", one value each. Searches the (filtered) rows from the
    // first and makes the first match current; false leaves the cursor where it was. An invalid
    // value matches NULL; numbers compare as numbers; texts without regard to trailing blanks
    // (Partial_Key: the field starts with the value); date-times to the millisecond.
    bool Locate(const QString& key_fields, const QVariantList& values, TLocate_Options options = {});

    // Filter text ("F = 'x' and N > 3", LIKE with * or %, IS NULL) and its switch.
    void SetFilter(const QString& filter);
    QString Filter() const { return filter_; }
    void SetFiltered(bool on);
    bool Filtered() const { return filtered_; }

    // Calculated fields: declared before Open, computed by the hook whenever a row becomes
    // current.
    void Add_Calculated_Field(const QString& name, TField_Class cls, int size = 0,
                              TDate_Time_Kind kind = TDate_Time_Kind::Date_Time);
    std::function<void(TDRXQVQuery&)> OnCalcFields;

    // After the current row moves: navigation, a successful Locate, Open, a filter or sort
    // change, Insert, Append, Delete and the Cancel of a new row. Never during the walks that
    // compute calculated values or serve Lookup.
    std::function<void(TDRXQVQuery&)> AfterScroll;
    // A field's OnChange: runs after a value is set in Edit or Insert (not while calculated
    // fields are computed). Kept by name over Close and Open; an empty function removes it.
    void Set_OnChange(const QString& field_name, std::function<void(TField&)> handler);

    // Lookup fields, declared before Open: the result_field of the lookup dataset's row whose
    // lookup_key_fields equal this row's key_fields (";"-separated, one to one); null when no row
    // matches or the lookup dataset is closed. Computed before the calculated fields.
    void Add_Lookup_Field(const QString& name, TField_Class cls, int size, const QString& key_fields,
                          TDRXQVQuery* lookup_dataset, const QString& lookup_key_fields,
                          const QString& result_field);
    // The same with a lookup dataset that the field owns.
    void Add_Lookup_Field(const QString& name, TField_Class cls, int size, const QString& key_fields,
                          std::unique_ptr<TDRXQVQuery> lookup_dataset, const QString& lookup_key_fields,
                          const QString& result_field);
    // How a declared lookup field finds its value; none for a name that is not one.
    struct TLookup_Def {
        QString Key_Fields;
        TDRXQVQuery* Lookup_Dataset = nullptr;
        QString Lookup_Key_Fields;
        QString Result_Field;
    };
    std::optional<TLookup_Def> Lookup_Def(const QString& name) const;
    // Closes the query and frees its lookup fields with the datasets they own; the count freed.
    int Free_Lookup_Fields();
    // Closes the query and drops every declared calculated and lookup field.
    void Clear_Declared_Fields();
    // The result_field of the first (filtered) row whose key_fields equal the values, as
    // stored, without moving the cursor or posting a pending edit; null when none matches
    // (Locate's comparison rules).
    QVariant Lookup(const QString& key_fields, const QVariantList& values, const QString& result_field);

    // In-memory sort of the rows by one database field, stable (rows of equal value keep their
    // order), nulls first ascending; it holds over filter changes until Close or Clear_Sort.
    // False (nothing changes) for a closed query, an unknown name or a calculated field.
    bool Sort_By(const QString& field_name, bool descending);
    void Clear_Sort();

    // Editing of a live result (RequestLive at Open) of one table. Post and Delete find the row
    // by its primary key and, for an update, the original values of the columns it changes
    // (without the key selected, by all the row's original values; texts compare exactly); a
    // statement that would touch another row as well is rolled back and raises EDb_Error
    // "Insufficient key column information for updating", one that finds no row "Row cannot be
    // located for updating...". Insert places the new row before the current row, Append at the
    // end; Post writes it and makes it current. Moving the cursor or the filter posts a pending
    // edit first; Close (also by a new SQL text) cancels it. Calculated fields are never written.
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();   // the next row becomes current
    QString Edit_Table_Name;     // the table written; taken from the SQL when empty
    // The view position (0-based) a pending new row is shown at, before the row it was
    // inserted at (the row count when appended); -1 outside Insert.
    int Insert_Position() const;

    // Field access for TField (current row of the buffer).
    QVariant Current_Value(int field_index) const;
    const QVariant& Current_Value_Ref(int field_index) const;  // valid until the buffer changes
    void Set_Current_Value(int field_index, const QVariant& value);
    void Set_Current_Value(int field_index, QVariant&& value);
    // The buffer slot a write goes to (raises as Set_Current_Value); null in the calculated-field
    // state without a current row.
    QVariant* Written_Value(int field_index);

    // The value of a field at a row of the view (0-based) without moving the cursor, as a grid
    // reads it: database fields as stored, the current row's pending edit included; calculated
    // and lookup fields computed once for that row (the hook sees it as the current row, and
    // the cursor, the state and a pending edit stay as they were), then kept until the row is
    // written or the query closes. A hook that raises leaves the calculated values null.
    QVariant Row_Value(int view_row, int field_index);

signals:
    void Before_Close();
    // For data-aware controls; nothing is emitted while nothing is connected.
    void Data_Opened();
    void Data_Closed();
    void Rows_Changed();     // the view changed: open, filter, sort, insert, post, delete
    void Rows_Fetched();     // rows read after the open were added at the end of the view
    void Row_Moved();        // the current row moved (as AfterScroll)
    void State_Changed();    // Browse, Edit or Insert
    void Field_Written(int field_index);  // a field of the current row set in Edit or Insert

public:
    struct TImpl;
    TImpl& Impl() const { return *impl_; }

protected:
    virtual void Prepare_Open() {}
    void connectNotify(const QMetaMethod& signal) override;

private:
    friend class TSql_Lines;
    void Sql_Changed();
    void Row_Changed();      // the current row changed: calculated fields
    void Scrolled();         // AfterScroll, unless an internal walk runs
    friend class TField;
    void Field_Changed(TField& field);
    void Rebuild_View();     // rows that pass the filter
    void Sort_View();        // the in-memory sort over the view
    void Calc_Lookup_Fields();
    void Check_Active() const;
    void Check_Browse_Mode();    // posts a pending edit or insert
    void Check_Can_Modify();     // a live result of one table; finds the table and its key
    void Start_Insert(bool append);
    void Run(bool fetch);
    void Finish_Fetch();     // the rest read for the connection; a failure is logged
    TDRXCustomConnection& Run_Connection();  // the connection a run uses, open, or raises
    const struct TRun_Sql& Current_Run_Sql();
    std::unique_ptr<TImpl> impl_;

    QPointer<TDRXCustomConnection> connection_;
    bool on_main_db_ = true;  // a lost connection_ is replaced by the current Main_Db_Object
    // Made in one block by each open, which reserves room for all of them: a field stays
    // where it is until the query closes. A const query's fields are still written.
    mutable std::vector<TField> fields_;
    std::vector<TDRXParameter> params_;
    TDRXDBParam DRXDBParam{*this};
    TDRXDBFieldSTR DRXDBFieldSTR{*this};
    // A signal of the query has been connected: until then the frequent ones (opening, closing,
    // moving) are not emitted, an emit without a receiver costs as much as a step.
    bool listened_ = false;
    bool active_ = false;
    int rows_affected_ = 0;
    TDataSet_State state_ = TDataSet_State::Inactive;
    QString filter_;
    bool filtered_ = false;
};

// The table class: a live query on one named table.
class TDRXQVTable : public TDRXQVQuery {
    Q_OBJECT
public:
    explicit TDRXQVTable(QObject* owner = nullptr);
    QString TableName;   // Open runs "select * from " + TableName

protected:
    void Prepare_Open() override;
};

// Values of the current row's fields by name (null -> 0).
inline int Field_Int(const TDRXQVQuery& q, const QString& field) { return q.FieldByName(field).AsInteger(); }
inline double Field_Float(const TDRXQVQuery& q, const QString& field) { return q.FieldByName(field).AsFloat(); }
inline TDateTime Field_Date(const TDRXQVQuery& q, const QString& field) { return q.FieldByName(field).AsDateTime(); }

// The stored text of the current row's field (the field facade's rule): trailing blanks and
// control characters removed (CHAR columns come back padded); leading blanks and no-break
// spaces kept as stored (QString::trimmed() would take those too); null -> empty.
QString Field_Text(const TDRXQVQuery& q, const QString& field);

// One statement with its parameters bound by their types, on the named database (the query's
// default when empty):  TSql_Statement(sql).Int(u"PL"_s, plant).Str(u"NAME"_s, name).Exec();
class TSql_Statement {
public:
    explicit TSql_Statement(const QString& sql, const QString& database = QString());
    TSql_Statement& Int(const QString& name, int value);
    TSql_Statement& Large_Int(const QString& name, qint64 value);
    TSql_Statement& Float(const QString& name, double value);
    TSql_Statement& Date_Time(const QString& name, TDateTime value);
    TSql_Statement& Str(const QString& name, const QString& value);  // trailing blanks removed
    TSql_Statement& Null(const QString& name);
    int Exec();  // the rows affected
    TDRXQVQuery& Query() { return q_; }

private:
    TDRXQVQuery q_;
};

// Sees the SQL text of every statement a query runs (Open, ExecSQL) once it reaches the
// database, before it runs; tests count statements with it. An empty function removes it.
void Set_Statement_Hook(std::function<void(const QString& sql)> hook);
