#pragma once

#include "foundation/db/query.h"

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

// What the price runs share: tables read whole and searched in memory, the customer and
// supplier rows a run reads, and the text of a statement for the debug trace; and the
// look-ups by a text key, which the server shares.

// A key as the database compares it: without regard to case and trailing blanks.
QString Text_Key(const QString& text);

// Opens on q the rows of "<select> where <key_field> = key", the key compared as Text_Key
// compares it, and makes current the row taken of those (as Index_Rows takes it): through
// the key's index first; a key stored with trailing blanks (which the embedded database,
// unlike SQL Server, does not ignore in "=") is then sought trimmed, and a key with letters
// beyond ASCII among all rows. The select reads key_field. False without a row.
bool Open_By_Text_Key(TDRXQVQuery& q, const QString& select, const QString& key_field, const QString& key);

// The numbers, in q's order, of the rows of "<select> where <key_field> = key<rest>" that q
// opens, the key compared as Text_Key compares it: the rows of every stored spelling of the
// key, where Open_By_Text_Key takes one. A key in ASCII is sought in a range of key_field,
// which its index serves; one with letters beyond ASCII among all rows that rest leaves.
// rest (" and ...", " order by ...") may use parameters, which bind sets; the select reads
// key_field.
std::vector<int> Open_Rows_By_Text_Key(TDRXQVQuery& q, const QString& select, const QString& key_field,
                                       const QString& key, const QString& rest,
                                       const std::function<void(TDRXQVQuery&)>& bind = {});

// Runs the statement on q, open or not.
void Open_All(TDRXQVQuery& q, const QString& sql);

// The row number of each key's row (keys by Text_Key): of rows whose keys compare equal, one
// stored without trailing blanks before one with, then the lower stored text, then the first.
// Rows with a null key are left out.
QHash<QString, int> Index_Rows(TDRXQVQuery& q, const QString& field);

// What the runs read of a ZU_SUP_CUS row; all 0 without a row.
struct TSup_Cus_Row {
    bool Found = false;
    int Factory_Branch = 0;
    int Vat_Type = 0;
    int Main_Customer = 0;
    int Payment_Term = 0;
    int Ba_Contract = 0;
};

// The ZU_SUP_CUS rows of one run, each read once.
class TSup_Cus_Rows {
public:
    TSup_Cus_Rows();
    TSup_Cus_Row Row(int code);
    // The account's MAIN_CUSTOMER_CODE, or the account itself when that is 0 or it has no row.
    int Main_Account(int code);
    void Forget() { rows_.clear(); }  // every row read again

private:
    QHash<int, TSup_Cus_Row> rows_;
    TDRXQVQuery q_;
};

// The statement's text with its bound values in place (integers in decimal, floats as SQL
// float literals, texts as quoted literals).
QString Shown_Sql(TDRXQVQuery& q);
