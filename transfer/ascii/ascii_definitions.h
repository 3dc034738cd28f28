#pragma once

// Transfer definitions: ZUASCIIDEF (one row per definition) and ZUASCIIFLDDEF (its fields),
// as the ASCII and XML transfers read them. The system never writes them.

#include <QString>

#include <optional>
#include <vector>

class TDRXQVQuery;

// AFD_TYPE: how a field's value is converted (import / export).
enum class TAfd_Type : int {
    Constant = 0,   // import: no value of its own; export: the constant AFD_DEF
    Integer = 1,    // integer (export through the mask when one is set)
    Float = 2,      // float (export through the mask when one is set)
    Date = 3,       // import: date from the date parts; export: date digits
    String = 4,     // string, with the character-range shift and the visual order
    String_5 = 5,   // import: string; export: no conversion
    String_6 = 6,   // import: string; export: no conversion
    Boolean = 8,    // import: "T" or "F" by BOOLEAN_TRUE; export: no conversion
    Date_Time = 10, // import: date and time from the parts; export: date digits and time digits
    Time = 11,      // import: through a code-table lookup only; export: fixed width only, time digits
    Counter = 12,   // import: the next number of counter COUNTER_ID; export: no conversion
};

// The types whose imported values are strings (4, 5, 6): the shift applies to them only.
bool Is_Ascii_String_Type(int afd_type);

// One ZUASCIIDEF row. Texts are trimmed, except DELIMITER, which is taken as stored so that a
// blank or a tab can serve.
struct TAscii_Def {
    int ASCII_DEF_ID = 0;
    QString TABLE_NAME;
    int TBL_DEF_NUMBER = 0;
    QString FILE_NAME;
    QString DELIMITED;
    QString DELIMITER;
    int END_OF_LINE = 0;  // read, changes nothing: records end at the line break
    QString DELETE_FILE_AFTER_INPUT;
    int OS_OPER_BEFORE = 0;
    int OS_OPER_AFTER = 0;

    bool Is_Delimited() const { return DELIMITED == QLatin1String("T"); }
    bool Delete_File_After_Input() const { return DELETE_FILE_AFTER_INPUT == QLatin1String("T"); }

    // The current row of a query on ZUASCIIDEF.
    static TAscii_Def From_Row(const TDRXQVQuery& q);
};

// One ZUASCIIFLDDEF row. Texts are trimmed, except AFD_DEF, which is kept as stored (the import
// removes only its trailing blanks, the export trims it on both sides).
struct TAscii_Fld_Def {
    int ASCII_DEF_ID = 0;
    int FIELD_NO = 0;
    QString FIELDNAME;
    int LOCATION = 0;
    int LEN = 0;
    int SERIAL_ASCII = 0;
    int AFD_TYPE = 0;
    QString AFD_INDEX;
    int SELECT_TYPE = 0;
    QString AFD_DEF;
    int PARAM_LOCATION = 0;
    int PARAM_LEN = 0;
    QString PICTURE;
    int SELECT_TABLE_NO = 0;
    QString DATA_FIELD_NAME;
    QString ACCEPT_NOT_EXISTING;
    QString IS_HEX;
    QString BOOLEAN_TRUE;
    int COUNTER_ID = 0;
    int YEAR_FROM = 0, YEAR_LEN = 0;
    int MONTH_FROM = 0, MONTH_LEN = 0;
    int DAY_FROM = 0, DAY_LEN = 0;
    int HOUR_FROM = 0, HOUR_LEN = 0;
    int MINUTE_FROM = 0, MINUTE_LEN = 0;

    TAfd_Type Afd_Type() const { return static_cast<TAfd_Type>(AFD_TYPE); }
    bool Is_Key() const { return AFD_INDEX == QLatin1String("T"); }
    bool Is_Hex() const { return IS_HEX == QLatin1String("T"); }
    bool Accept_Not_Existing() const { return ACCEPT_NOT_EXISTING == QLatin1String("T"); }

    // The current row of a query on ZUASCIIFLDDEF.
    static TAscii_Fld_Def From_Row(const TDRXQVQuery& q);
};

// "Select * from ZUASCIIDEF WHERE ASCII_DEF_ID=" + id (bound) on the main database; empty when the
// definition does not exist. Database errors propagate.
std::optional<TAscii_Def> Load_Ascii_Def(int definition_id);

// The fields of a definition in FIELD_NO order; empty when it has none. Database errors propagate.
std::vector<TAscii_Fld_Def> Load_Ascii_Fld_Defs(int definition_id);

// The delimited layout: the fields with SERIAL_ASCII above 0, in SERIAL_ASCII order (equal
// positions keep their order).
std::vector<TAscii_Fld_Def> Delimited_Layout(const std::vector<TAscii_Fld_Def>& fields);
// The fixed-width layout: the fields with LEN above 0, in the order given (FIELD_NO).
std::vector<TAscii_Fld_Def> Fixed_Layout(const std::vector<TAscii_Fld_Def>& fields);
