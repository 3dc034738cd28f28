#pragma once

#include <QChar>

// Where stored SQL stands after a character: outside quotes, inside a quoted text, in a
// bracketed name ("]]" standing for "]"), or in a comment. Block comments nest, as on SQL
// Server. By default ', " and the stored quote mark all count as the same mark (they are all
// written as '); As_Written reads SQL as the database does: a text quoted by ' or a name by "
// ends only at its own mark.
class TStored_Sql_Scan {
public:
    enum TPlace { Plain, Quoted, Bracketed, Line_Comment, Block_Comment };
    explicit TStored_Sql_Scan(QChar quote) : quote_(quote) {}
    static TStored_Sql_Scan As_Written()
    {
        TStored_Sql_Scan scan(QChar(u'\''));
        scan.own_mark_ = true;
        return scan;
    }

    TPlace Place() const { return place_; }
    bool Is_Quote(QChar c) const { return c == '\'' || c == '"' || c == quote_; }
    // The mark that opened the current quoted text.
    QChar Opening_Quote() const { return opening_; }

    void Feed(QChar c);
    // An inserted value joins no two-character marker with the text around it.
    void Value_Inserted()
    {
        previous_ = QChar();
        name_closed_ = false;
    }

private:
    QChar quote_;
    bool own_mark_ = false;  // a quoted text ends only at the mark that opened it
    TPlace place_ = Plain;
    QChar opening_;
    int depth_ = 0;  // block comments open
    QChar previous_;
    bool name_closed_ = false;  // the last character closed a bracketed name
};
