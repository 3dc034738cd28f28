/*
 * Writes dictionary rows through one shared insert helper, and records the SQL text that SQLite
 * runs on the main connection. Table() and Kind() set the table id and the kinds that later calls
 * write to, so they come first: Field() puts a row into each current kind, and Line() uses the id
 * of the last table. Object_Input() needs no such state. Rows are inserted at once, call by call.
 * The trace hooks into the driver's SQLite handle when constructed and gathers statements until it
 * is destroyed.
 */
#include "dictionary_fixture.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/util/drx_error.h"

#include <QSqlDriver>

#include <sqlite3.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

using TColumns = std::vector<std::pair<QString, QVariant>>;

// Each column name also serves as its parameter name, so a name may stand only once in the list:
// {KINDID, 7} gives "insert into T (KINDID) values (:KINDID)" with 7 bound. Table and column names
// go into the text unquoted and must be plain identifiers.
void Insert_Row(const QString& table, const TColumns& columns)
{
    QStringList names, params;
    for (const auto& [name, value] : columns) {
        names << name;
        params << u":"_s + name;
    }
    TDRXQVQuery q;
    q.SQL.SetText(u"insert into "_s + table + u" ("_s + names.join(u", "_s) + u") values ("_s + params.join(u", "_s)
                  + u")"_s);
    for (const auto& [name, value] : columns) {
        // Only a QVariant built from an int is bound as a number; a bool, a double or a 64-bit
        // integer would be bound as its text.
        if (value.typeId() == QMetaType::Int) q.ParamByName(name).SetAsInteger(value.toInt());
        else q.ParamByName(name).SetAsStringAscii(value.toString());
    }
    q.ExecSQL();
}

}  // namespace

TDictionary_Builder& TDictionary_Builder::Table(const TTable_Def& def)
{
    Insert_Row(u"ZUTBLDEF"_s,
               {{u"TABLEID"_s, def.id}, {u"TABLENAME"_s, def.name}, {u"OBJECTTYPE"_s, def.object_type},
                {u"TABLETYPE"_s, def.type}, {u"KINDID"_s, def.kind_id}, {u"INPUT_TYPE_ID_G"_s, def.grid_kind},
                {u"INPUT_TYPE_ID_D"_s, def.detail_kind}, {u"SYSTEN_USER"_s, u"F"_s},
                {u"DETAILS_DEF_TABLE_ID"_s, def.details_table}, {u"TBL_SQL"_s, def.tbl_sql},
                {u"TABLEDESCRIPTION"_s, def.description.isEmpty() ? u"Table "_s + QString::number(def.id) : def.description},
                {u"OBJECT_BRANCH_FIELD"_s, QString()}, {u"OBJECT_NUMBER_FIELD"_s, QString()}, {u"LIVE_SQL"_s, u"F"_s},
                {u"LANG_DIRECTION"_s, u"E"_s}, {u"TBD_DESIGN_GRP"_s, 0}, {u"TBD_RT_VIEW_GRP"_s, 0},
                {u"TBD_RT_MODIFY_GRP"_s, 0}, {u"TBD_RT_ADD_GRP"_s, 0}, {u"TBD_RT_DELETE_GRP"_s, 0},
                {u"TBL_REFRESH_RATE"_s, 0}});
    table_ = def.id;
    std::vector<int> kinds;
    // Zero means no kind, and a detail kind equal to the grid kind is dropped, or Field() would
    // insert the same row twice. Grid 5 with detail 5 gives {5}, 5 with 7 gives {5, 7}, 0 with 7
    // gives {7}; two zeros give an empty list, and Field() then writes no row.
    for (int k : {def.grid_kind, def.detail_kind})
        if (k != 0 && (kinds.empty() || kinds.front() != k)) kinds.push_back(k);
    // Kind() overwrites kinds_ with the one kind it is given, so the loop runs over a local list
    // and the full list is stored after it.
    for (int k : kinds) Kind(k);
    kinds_ = kinds;
    return *this;
}

// Makes this kind the only target of later Field() calls and restarts their places at 1, even when
// the kind's row already exists.
TDictionary_Builder& TDictionary_Builder::Kind(int kind_id, const QString& description)
{
    kinds_ = {kind_id};
    next_field_place_ = 1;
    TDRXQVQuery q;
    q.SQL.SetText(u"select KINDID from ZUKIND where KINDID = :K"_s);
    q.ParamByName(u"K"_s).SetAsInteger(kind_id);
    q.Open();
    // A kind shared by several tables is inserted once; its row stays as first written, and the
    // description passed now is ignored.
    if (!q.IsEmpty()) return *this;
    TColumns columns{{u"KINDID"_s, kind_id},
                     {u"KINDDESCRIPTION"_s, description.isEmpty() ? u"Kind "_s + QString::number(kind_id) : description},
                     {u"HEBREW_ENABLED"_s, u"F"_s}, {u"SELECTMAXIMIZED"_s, u"F"_s}, {u"FULLMAXIMIZED"_s, u"F"_s},
                     {u"CODEGREEDP"_s, 1}, {u"DESCRIPTIONGREEDP"_s, 2}, {u"GRD_PANEL_HEIGHT"_s, 0},
                     {u"GRD_COLOR_TBL"_s, 0}, {u"GRD_COLOR_FLD"_s, QString()}};
    // A plain window: grid at the top, entry panel below, code and description in a row.
    const std::pair<const char*, int> layout[] = {
        {"FORMTOP", 10}, {"FORMLEFT", 10}, {"FORMWIDTH", 640}, {"FORMHEIGHT", 480}, {"FORMCOLOR", 0},
        {"GRIDTOP", 0}, {"GRIDLEFT", 0}, {"GRIDWIDTH", 640}, {"GRIDHEIGHT", 240},
        {"ADDDATAPANELTOP", 240}, {"ADDDATAPANELLEFT", 0}, {"ADDDATAPANELWIDTH", 640},
        {"ADDDATAPANELHEIGHT", 200}, {"ADDDATAPANELCOLOR", 0},
        {"CODETOP", 10}, {"CODELEFT", 120}, {"CODEHEIGHT", 21}, {"CODEWIDTH", 80}, {"CODECFONT", -1},
        {"CODELABELTOP", 10}, {"CODELABELLEFT", 10}, {"CODELABELHEIGHT", 13}, {"CODELABELWIDTH", 100},
        {"CODECLABELFONT", -1},
        {"DESCRIPTIONTOP", 35}, {"DESCRIPTIONLEFT", 120}, {"DESCRIPTIONHEIGHT", 21}, {"DESCRIPTIONWIDTH", 200},
        {"DESCRIPTIONCFONT", -1},
        {"DESCLABELTOP", 35}, {"DESCLABELLEFT", 10}, {"DESCLABELHEIGHT", 13}, {"DESCLABELWIDTH", 100},
        {"DESCRIPTIONCLABELFONT", -1}};
    for (const auto& [name, value] : layout) columns.emplace_back(QString::fromLatin1(name), value);
    Insert_Row(u"ZUKIND"_s, columns);
    return *this;
}

// The place advances once a call, not once a kind, so a field gets the same place and position in
// the grid kind and the detail kind. A positive gridp replaces the place in GRIDP only; the
// position on the panel and the count go on from the place.
TDictionary_Builder& TDictionary_Builder::Field(const TField_Def& def)
{
    const int place = next_field_place_++;
    // Places 1, 2 and 3 give tops 60, 85 and 110, which starts the fields below the description
    // row of the kind's layout (top 35, height 21).
    const int top = 60 + 25 * (place - 1);
    for (int kind : kinds_) {
        TColumns columns{
            {u"KINDID"_s, kind}, {u"FIELDID"_s, def.id}, {u"FIELDNAME"_s, def.name},
            {u"FIELDDISPLAYLABEL"_s, def.label.isEmpty() ? def.name : def.label}, {u"FIELDTYPEID"_s, def.type},
            {u"TRUEVALUE"_s, def.true_value}, {u"FALSEVALUE"_s, def.false_value}, {u"SELECTID"_s, def.select_id},
            {u"ZUDATA_FROM"_s, def.from}, {u"ZUDATA_SIZE"_s, def.size}, {u"SELECTSIZE"_s, def.select_size},
            {u"PICTURE"_s, def.picture}, {u"GRIDP"_s, def.gridp > 0 ? def.gridp : place}, {u"SELECTGRIDP"_s, 0},
            {u"REPORTP"_s, def.reportp}, {u"SELECTREPORTP"_s, 0}, {u"SELECTFIELDNAME"_s, def.select_field_name},
            {u"SELECTFIELDDISPLAYLABEL"_s, def.select_label}, {u"HELPCONTEXT"_s, 0}, {u"ENABLEHINT"_s, u"F"_s},
            {u"HINT"_s, QString()}, {u"COUNTER_TYPE"_s, 0}, {u"HEBREW_ENABLED"_s, u"F"_s},
            {u"LOOKUPBYFIELD"_s, def.lookup_by}, {u"LOOKUPRESULTBYFIELD"_s, def.lookup_result},
            {u"LOOKUP_SQL_1"_s, def.lookup_sql_1}, {u"LOOKUP_SQL_2"_s, def.lookup_sql_2},
            {u"LOOKUP_STR_CODE"_s, def.lookup_str_code.isEmpty() ? u"F"_s : def.lookup_str_code},
            {u"DEFAULT_VALUE"_s, def.default_value}, {u"BEHAVE"_s, def.behave},
            {u"IS_KEY"_s, def.is_key.isEmpty() ? u"F"_s : def.is_key}, {u"COLOR_FLD"_s, def.color_fld},
            {u"COLOR_TBL"_s, def.color_tbl}};
        const std::pair<const char*, int> layout[] = {
            {"DATATOP", top}, {"DATALEFT", 120}, {"DATAWIDTH", 100}, {"DATAHEIGHT", 21}, {"DATACFONT", -1},
            {"LABELTOP", top}, {"LABELLEFT", 10}, {"LABELHEIGHT", 13}, {"LABELWIDTH", 100}, {"LABELCFONT", -1},
            {"SELECTTOP", top}, {"SELECTLEFT", 230}, {"SELECTHEIGHT", 21}, {"SELECTWIDTH", 150},
            {"SELECTCFONT", -1}, {"SELECTLABELTOP", top}, {"SELECTLABELLEFT", 390}, {"SELECTLABELHEIGHT", 13},
            {"SELECTLABELWIDTH", 100}, {"SELECTCLABELFONT", -1}};
        for (const auto& [name, value] : layout) columns.emplace_back(QString::fromLatin1(name), value);
        Insert_Row(u"ZUKNFLDDEF"_s, columns);
    }
    return *this;
}

TDictionary_Builder& TDictionary_Builder::Fields(const std::vector<TField_Def>& defs)
{
    for (const TField_Def& d : defs) Field(d);
    return *this;
}

// The line belongs to the table of the last Table() call; Kind() does not change that, and before
// any Table() the id is 0.
TDictionary_Builder& TDictionary_Builder::Line(int line_id, const QString& description, const QString& data)
{
    Insert_Row(u"ZUVALUES"_s,
               {{u"TABLEID"_s, table_}, {u"LINEID"_s, line_id}, {u"DESCRIPTION"_s, description}, {u"DATA"_s, data}});
    return *this;
}

// Stores the kind numbers as given and creates no kind rows for them; Table() or Kind() has to do
// that.
TDictionary_Builder& TDictionary_Builder::Object_Input(const TObj_Input_Def& def)
{
    Insert_Row(u"ZU_OBJ_INPUT_DEF"_s,
               {{u"OBJECT_TYPE_9001"_s, def.object_type}, {u"MAIN_CODE"_s, def.main_code},
                {u"DATA_TYPE"_s, def.data_type}, {u"DATA_INPUT_DEF_CODE"_s, 0},
                {u"DATA_INPUT_DEF_CODE_G"_s, def.grid_kind}, {u"DATA_INPUT_DEF_CODE_D"_s, def.detail_kind},
                {u"SINGLE_MULTIPLE"_s, def.single_multiple}, {u"DESCPRIPTION"_s, def.description}});
    return *this;
}

// ---- statement trace ----

TStatement_Trace::TStatement_Trace()
{
    if (!Main_Db_Object) throw EDrxError(u"statements are traced on the main connection"_s);
    const QVariant h = Main_Db_Object->Database().driver()->handle();
    // Qt returns the native handle as a QVariant holding a sqlite3*. The type name is compared
    // first because the cast below checks nothing, and constData() points to the stored pointer,
    // hence the extra dereference.
    if (qstrcmp(h.typeName(), "sqlite3*") != 0) throw EDrxError(u"statements are traced on the native path"_s);
    handle_ = *static_cast<sqlite3* const*>(h.constData());
    // A connection has a single trace callback, so a second trace replaces the first. The text
    // arrives with its placeholders unexpanded: Count() can match table and column names but not
    // bound values.
    sqlite3_trace_v2(
        static_cast<sqlite3*>(handle_), SQLITE_TRACE_STMT,
        [](unsigned, void* self, void*, void* text) {
            static_cast<TStatement_Trace*>(self)->statements_ << QString::fromUtf8(static_cast<const char*>(text));
            return 0;
        },
        this);
}

TStatement_Trace::~TStatement_Trace()
{
    // The callback holds a pointer to this object, so it is removed before the object goes; the
    // connection must still be open here.
    sqlite3_trace_v2(static_cast<sqlite3*>(handle_), 0, nullptr, nullptr);
}

// Counts statements, not occurrences: a statement that holds the part twice adds 1.
int TStatement_Trace::Count(const QString& part) const
{
    int n = 0;
    for (const QString& s : statements_) n += s.contains(part, Qt::CaseInsensitive) ? 1 : 0;
    return n;
}
