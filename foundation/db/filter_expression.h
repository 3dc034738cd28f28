#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// How the evaluator reads a field of the current row: the field's value (invalid QVariant =
// NULL) and whether the field exists. Values: qlonglong, double, QString, bool; dates are double.
struct TFilter_Row {
    virtual ~TFilter_Row() = default;
    virtual bool Field(const QString& name, QVariant& value) const = 0;
    // A date-time field compares with a text read in the process's short date (and long time)
    // format; a text that does not read compares false.
    virtual bool Is_Date_Time(const QString& name) const
    {
        (void)name;
        return false;
    }
};

// The filter text of a dataset, parsed once and evaluated per row:
//   F = 'text'   N > 3.5   [Field name] <> 'x'   (= <> != < > <= >=; '' inside a text)
//   F LIKE 'ab*' / F NOT LIKE '%b_'   (* and % any run, _ and ? one character, [c] the character c)
//   F IS NULL / F IS NOT NULL   (also F = NULL / F <> NULL)
//   and / or / not, parentheses; TRUE and FALSE for boolean fields.
// Texts compare without regard to case and trailing blanks. When one side is a number the other
// is taken as a number, and the comparison is false when it does not convert. A comparison with
// a NULL field is false; not inverts it. An empty text matches every row.
class TFilter_Expression {
public:
    struct TNode;

    ~TFilter_Expression();

    // Raises EDrxError on a syntax error.
    static std::unique_ptr<TFilter_Expression> Parse(const QString& text);

    // Raises EDrxError "Field 'x' not found" for a field the row does not have.
    bool Matches(const TFilter_Row& row) const;

    // The fields the expression reads, in the order of the text, each once.
    const QStringList& Field_Names() const { return fields_; }

private:
    TFilter_Expression() = default;
    std::unique_ptr<TNode> root_;   // null for an empty text
    QStringList fields_;
};
