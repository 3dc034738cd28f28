/*
 * Records the statements that a job runs on the main connection and runs them again directly
 * through sqlite3. During the job a trace callback compares each statement's text with its
 * expanded form and keeps the bound values as SQL literals, in order of execution. The replay
 * turns the literals back into typed bindings and takes its prepared statements from a map that
 * the caller owns and must have finalized before the connection closes.
 */
#include "bench/statement_replay.h"
#include "bench/bench_database.h"

#include "foundation/db/main_db_object.h"

#include <QSqlDriver>
#include <QVariant>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The literal at s[j] of an expanded statement; j moves past it.
std::string Literal_At(const char* s, size_t& j)
{
    const size_t from = j;
    if (s[j] == '\'' || ((s[j] == 'x' || s[j] == 'X') && s[j + 1] == '\'')) {
        if (s[j] != '\'') ++j;
        // A doubled quote does not end the literal: 'it''s' is taken as one, and j stops just
        // behind the last quote.
        for (++j; s[j]; ++j)
            if (s[j] == '\'' && s[++j] != '\'') break;
    } else if (std::strncmp(s + j, "NULL", 4) == 0) {
        j += 4;
    } else {
        while (s[j] && (std::isdigit(static_cast<unsigned char>(s[j])) || std::strchr("+-.eE", s[j]))) ++j;
    }
    return std::string(s + from, j - from);
}

// The bound values: the expanded text against the statement's own, placeholder by placeholder.
std::vector<std::string> Bound_Values(const char* sql, const char* expanded)
{
    std::vector<std::string> values;
    size_t i = 0, j = 0;
    while (sql[i] && expanded[j]) {
        if (sql[i] == '\'') {  // a literal of the statement: the same in both
            // The literal is passed over whole in both texts, or the colon in a text such as
            // '12:30' would be taken for a placeholder.
            size_t k = i + 1;
            while (sql[k] && !(sql[k] == '\'' && sql[k + 1] != '\'')) k += sql[k] == '\'' ? 2 : 1;
            if (sql[k]) ++k;
            j += k - i;
            i = k;
            continue;
        }
        if (sql[i] == '?' || sql[i] == ':') {  // the driver's placeholders: "?", ":0", ":1" ...
            for (++i; std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_';) ++i;
            values.push_back(Literal_At(expanded, j));
            continue;
        }
        ++i, ++j;
    }
    return values;
}

int Capture(unsigned, void* context, void* p, void*)
{
    auto* statements = static_cast<std::vector<TStatement>*>(context);
    auto* stmt = static_cast<sqlite3_stmt*>(p);
    char* expanded = sqlite3_expanded_sql(stmt);
    const char* sql = sqlite3_sql(stmt);
    // The text and the values are copied, so expanded can be freed at once.
    statements->push_back({sql, Bound_Values(sql, expanded ? expanded : sql)});
    sqlite3_free(expanded);
    return 0;
}

void Bind(sqlite3_stmt* stmt, int i, const std::string& v)
{
    if (v == "NULL") sqlite3_bind_null(stmt, i);
    else if (v[0] == 'x' || v[0] == 'X') sqlite3_bind_blob(stmt, i, v.data() + 2, int(v.size() - 3), SQLITE_TRANSIENT);
    else if (v[0] == '\'') {
        std::string text;
        // Drops the outer quotes and halves the doubled ones: 'it''s' is bound as it's.
        for (size_t k = 1; k + 1 < v.size(); ++k) {
            text += v[k];
            if (v[k] == '\'') ++k;
        }
        sqlite3_bind_text(stmt, i, text.data(), int(text.size()), SQLITE_TRANSIENT);
    } else if (v.find_first_of(".eE") != std::string::npos) sqlite3_bind_double(stmt, i, std::strtod(v.c_str(), nullptr));
    else sqlite3_bind_int64(stmt, i, std::strtoll(v.c_str(), nullptr, 10));
}

}  // namespace

sqlite3* Main_Handle()
{
    // The QVariant holds the connection pointer itself, so its data is read as a sqlite3*.
    const QVariant h = Main_Db_Object->Database().driver()->handle();
    return *static_cast<sqlite3* const*>(h.constData());
}

std::vector<TStatement> Capture_Statements(const std::function<void()>& job)
{
    std::vector<TStatement> statements;
    sqlite3_trace_v2(Main_Handle(), SQLITE_TRACE_STMT, &Capture, &statements);
    job();
    // The trace must be off before returning, since the callback writes into the local vector.
    sqlite3_trace_v2(Main_Handle(), 0, nullptr, nullptr);
    if (std::getenv("QV_BENCH_STATEMENTS"))
        for (const TStatement& st : statements) std::fprintf(stderr, "%s\n", st.sql.c_str());
    return statements;
}

void Replay_Statements(sqlite3* db, const std::vector<TStatement>& statements,
                       std::map<std::string, sqlite3_stmt*>& prepared)
{
    for (const TStatement& s : statements) {
        // A reference into the map: null for a text met for the first time, and what is prepared
        // through it stays for the next statement with the same text.
        sqlite3_stmt*& stmt = prepared[s.sql];
        if (!stmt) sqlite3_prepare_v2(db, s.sql.c_str(), -1, &stmt, nullptr);
        for (size_t i = 0; i < s.values.size(); ++i) Bind(stmt, int(i + 1), s.values[i]);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                else benchmark::DoNotOptimize(sqlite3_column_double(stmt, c));
            }
        // Without the reset sqlite3 refuses new bindings when the statement comes round again; the
        // reset alone would keep the old values.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
}

void Finalize_Statements(std::map<std::string, sqlite3_stmt*>& prepared)
{
    for (auto& [sql, stmt] : prepared) sqlite3_finalize(stmt);
    prepared.clear();
}
