#pragma once

#include <QChar>

// Where the stored SQL stands after a character: outside quotes, inside a quoted text (between
// two of ', " and the stored quote mark, all written as '), in a bracketed name ("]]" standing
// for "]"), or in a comment.
class TStored_Sql_Scan {
public:
    enum TPlace { Plain, Quoted, Bracketed, Line_Comment, Block_Comment };
    explicit TStored_Sql_Scan(QChar quote) : quote_(quote) {}

    TPlace Place() const { return place_; }
    bool Is_Quote(QChar c) const { return c == '\'' || c == '"' || c == quote_; }

    void Feed(QChar c);
    // An inserted value joins no two-character marker with the text around it.
    void Value_Inserted()
    {
        previous_ = QChar();
        name_closed_ = false;
    }

private:
    QChar quote_;
    TPlace place_ = Plain;
    QChar previous_;
    bool name_closed_ = false;  // the last character closed a bracketed name
};
