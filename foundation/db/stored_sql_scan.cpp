/*
 * Steps through stored SQL one character at a time, keeping just the previous character, so a
 * two-character marker is recognised at its second character.
 */
#include "stored_sql_scan.h"

void TStored_Sql_Scan::Feed(QChar c)
{
    const TPlace was = place_;
    switch (place_) {
    case Plain:
        if (Is_Quote(c)) place_ = Quoted;
        else if (c == '[') place_ = Bracketed;
        else if (c == ']' && previous_ == ']' && name_closed_) place_ = Bracketed;
        else if (c == '-' && previous_ == '-') place_ = Line_Comment;
        else if (c == '*' && previous_ == '/') {
            place_ = Block_Comment;
            c = QChar();  // "/*/" does not close it
        }
        break;
    case Quoted:
        // A doubled quote closes the text and reopens it at once.
        if (Is_Quote(c)) place_ = Plain;
        break;
    case Bracketed:
        if (c == ']') place_ = Plain;
        break;
    case Line_Comment:
        if (c == '\n') place_ = Plain;
        break;
    case Block_Comment:
        if (c == '/' && previous_ == '*') {
            place_ = Plain;
            c = QChar();
        }
        break;
    }
    // Lets a "]" reopen the name only straight after the one that closed it.
    name_closed_ = was == Bracketed && place_ == Plain;
    previous_ = c;
}
