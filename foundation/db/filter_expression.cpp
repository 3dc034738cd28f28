/*
 * Parses a filter text into a tree of conditions and tests rows against it. TParser reads the text
 * once by recursive descent, throws EDrxError on a syntax error and collects the field names used.
 * Matches then walks the tree for each row, fetching field values through TFilter_Row and bringing
 * both sides to a common class before comparing. Nulls match no comparison and no LIKE; only the
 * null tests see them.
 */
#include "filter_expression.h"

#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"

#include <cmath>

namespace {

enum class TOp { Eq, Ne, Lt, Gt, Le, Ge };

// A literal of the text, or a field value in the same classes.
struct TValue {
    // Kind says which of the members below counts; the others keep their defaults.
    enum class TKind { Null, Text, Integer, Float, Bool } Kind = TKind::Null;
    QString Text;
    qlonglong Integer = 0;
    double Float = 0;
    bool Bool = false;
};

TValue From_Variant(const QVariant& v)
{
    TValue r;
    // Invalid and null variants both become the Null kind.
    if (!v.isValid() || v.isNull()) return r;
    switch (v.typeId()) {
    case QMetaType::Bool:
        r.Kind = TValue::TKind::Bool;
        r.Bool = v.toBool();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        r.Kind = TValue::TKind::Float;
        r.Float = v.toDouble();
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        r.Kind = TValue::TKind::Integer;
        r.Integer = v.toLongLong();
        break;
    // Types that are neither boolean nor numeric are compared by their text.
    default:
        r.Kind = TValue::TKind::Text;
        r.Text = v.toString();
        break;
    }
    return r;
}

QString Without_Trailing_Blanks(const QString& s)
{
    // Only spaces at the end go, so 'AB ' equals 'AB' while a leading blank still counts.
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' ')) --n;
    return s.left(n);
}

// A value as a number: integers stay exact. False when a text does not convert.
bool As_Number(const TValue& v, bool& is_integer, qlonglong& i, double& f)
{
    // On success is_integer tells the caller whether to read i or f; the other one has no meaning.
    switch (v.Kind) {
    case TValue::TKind::Integer:
        is_integer = true;
        i = v.Integer;
        return true;
    case TValue::TKind::Float:
        is_integer = false;
        f = v.Float;
        return true;
    case TValue::TKind::Bool:
        is_integer = true;
        i = v.Bool ? 1 : 0;
        return true;
    case TValue::TKind::Text: {
        const QString t = v.Text.trimmed();
        bool ok = false;
        // The integer is tried first, so that long whole numbers in text lose no digits; "1.5"
        // falls through to the double.
        i = t.toLongLong(&ok);
        if (ok) {
            is_integer = true;
            return true;
        }
        f = t.toDouble(&ok);
        is_integer = false;
        // "inf" and "nan" convert in Qt but are refused here, as they have no place in an
        // ordering.
        return ok && std::isfinite(f);
    }
    case TValue::TKind::Null:
        break;
    }
    return false;
}

bool As_Bool(const TValue& v, bool& b)
{
    if (v.Kind == TValue::TKind::Bool) {
        b = v.Bool;
        return true;
    }
    // The words are tried before the number, so 'true' and '1' both give true; 'yes' is neither
    // and fails.
    if (v.Kind == TValue::TKind::Text) {
        const QString t = v.Text.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            b = true;
            return true;
        }
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            b = false;
            return true;
        }
    }
    bool is_integer = false;
    qlonglong i = 0;
    double f = 0;
    if (!As_Number(v, is_integer, i, f)) return false;
    b = is_integer ? i != 0 : f != 0;
    return true;
}

// -1, 0 or 1; false when the two do not compare.
bool Compare_Values(const TValue& a, const TValue& b, int& order)
{
    using K = TValue::TKind;
    // The caller takes false as no match, so a null field fails "<>" as well as "=".
    if (a.Kind == K::Null || b.Kind == K::Null) return false;
    // One boolean side turns the whole comparison boolean: a true field equals 1, and equals 2
    // too.
    if (a.Kind == K::Bool || b.Kind == K::Bool) {
        bool x = false, y = false;
        if (!As_Bool(a, x) || !As_Bool(b, y)) return false;
        // False sorts before true.
        order = int(x) - int(y);
        return true;
    }
    // One numeric side makes both numeric: the text '10' is above the number 9, though as two
    // texts '10' sorts below '9'.
    if (a.Kind != K::Text || b.Kind != K::Text) {
        bool ai = false, bi = false;
        qlonglong al = 0, bl = 0;
        double ad = 0, bd = 0;
        if (!As_Number(a, ai, al, ad) || !As_Number(b, bi, bl, bd)) return false;
        // Two integers are compared without going through double, which cannot tell
        // 9007199254740993 from 9007199254740992.
        if (ai && bi) {
            order = al < bl ? -1 : (al > bl ? 1 : 0);
            return true;
        }
        if (ai) ad = static_cast<double>(al);
        if (bi) bd = static_cast<double>(bl);
        order = ad < bd ? -1 : (ad > bd ? 1 : 0);
        return true;
    }
    // Two texts compare without regard to case or trailing blanks.
    const int c = QString::compare(Without_Trailing_Blanks(a.Text), Without_Trailing_Blanks(b.Text),
                                   Qt::CaseInsensitive);
    order = c < 0 ? -1 : (c > 0 ? 1 : 0);
    return true;
}

bool Apply(TOp op, int order)
{
    switch (op) {
    case TOp::Eq: return order == 0;
    case TOp::Ne: return order != 0;
    case TOp::Lt: return order < 0;
    case TOp::Gt: return order > 0;
    case TOp::Le: return order <= 0;
    case TOp::Ge: return order >= 0;
    }
    return false;
}

bool Is_Many(QChar c) { return c == QLatin1Char('*') || c == QLatin1Char('%'); }
bool Is_One(QChar c) { return c == QLatin1Char('_') || c == QLatin1Char('?'); }

// Wildcard match; both texts already case-folded.
// "[c]" in a pattern is the character c itself, a wildcard character included.
bool Escaped_At(const QString& p, qsizetype i, QChar& c)
{
    // Exactly one character may stand between the brackets. "[ab]" is no set: its "[" is then an
    // ordinary character.
    if (p[i] != u'[' || i + 2 >= p.size() || p[i + 2] != u']') return false;
    c = p[i + 1];
    return true;
}

// Matches greedily and keeps one point to return to. With "abcbd" against "a*bd" the star first
// covers nothing, "b" matches, then "c" fails against "d"; the star grows to "bc" and the rest
// fits.
bool Like(const QString& s, const QString& p)
{
    qsizetype si = 0, pi = 0, star = -1, resume = 0;
    while (si < s.size()) {
        if (pi < p.size()) {
            QChar literal;
            const bool escaped = Escaped_At(p, pi, literal);
            if (!escaped && Is_Many(p[pi])) {
                // The star starts out empty. Only the latest one is remembered, since letting an
                // earlier one cover more could not help.
                star = pi++;
                resume = si;
                continue;
            }
            if (escaped ? literal == s[si] : (Is_One(p[pi]) || p[pi] == s[si])) {
                // An escaped character takes three pattern places but one of the text.
                pi += escaped ? 3 : 1;
                ++si;
                continue;
            }
        }
        // Without a star behind it a mismatch is final; otherwise the star takes in one more
        // character and the match resumes after it.
        if (star < 0) return false;
        pi = star + 1;
        si = ++resume;
    }
    // The text is used up, so only wildcards that accept nothing may remain. An escaped "[*]"
    // still needs a character and stops the skipping.
    QChar literal;
    while (pi < p.size() && !Escaped_At(p, pi, literal) && Is_Many(p[pi])) ++pi;
    return pi == p.size();
}

// Lets LIKE work on numbers and booleans through their text form. Evaluate sorts out nulls before
// calling this.
QString Like_Text(const TValue& v)
{
    switch (v.Kind) {
    case TValue::TKind::Text: return v.Text;
    case TValue::TKind::Integer: return QString::number(v.Integer);
    case TValue::TKind::Float: return Float_To_Str(v.Float);
    case TValue::TKind::Bool: return Bool_To_Str(v.Bool);
    case TValue::TKind::Null: break;
    }
    return {};
}

}  // namespace

// One node of the parsed tree. And and Or use both children, Not only Left. The other kinds are
// leaves with a Field: Compare adds Op and Value, Like adds Pattern and Negated, Is_Null adds
// Negated.
struct TFilter_Expression::TNode {
    enum class TKind { And, Or, Not, Compare, Like, Is_Null } Kind = TKind::Compare;
    std::unique_ptr<TNode> Left, Right;
    QString Field;
    TOp Op = TOp::Eq;
    TValue Value;
    QString Pattern;        // LIKE: case-folded, no trailing blanks
    bool Negated = false;   // NOT LIKE, IS NOT NULL
};

namespace {

using TNode = TFilter_Expression::TNode;

// A recursive descent parser for one text. pos_ is the single cursor and moves only forward,
// except where Literal resets it for its error message. The levels call down from Or_Expr through
// And_Expr and Unary to Condition, and a parenthesis leads back to Or_Expr.
class TParser {
public:
    TParser(const QString& text, QStringList& fields) : s_(text), fields_(fields) {}

    std::unique_ptr<TNode> Parse()
    {
        auto root = Or_Expr();
        Skip_Blanks();
        // The whole text must be used: in "a = 1 b" the leftover "b" is an error, not ignored.
        if (pos_ < s_.size()) Fail(QStringLiteral("unexpected text"));
        return root;
    }

private:
    [[noreturn]] void Fail(const QString& what) const
    {
        // Positions are counted from 1 for the reader.
        throw EDrxError(QStringLiteral("Invalid filter \"%1\": %2 at position %3")
                            .arg(s_, what)
                            .arg(pos_ + 1));
    }

    void Skip_Blanks()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace()) ++pos_;
    }

    static bool Is_Word_Char(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

    // The word at the current place (after blanks), not taken.
    QString Peek_Word()
    {
        // The blanks stay skipped even if the caller does not take the word.
        Skip_Blanks();
        qsizetype end = pos_;
        while (end < s_.size() && Is_Word_Char(s_[end])) ++end;
        return s_.mid(pos_, end - pos_);
    }

    bool Take_Keyword(const char* keyword)
    {
        const QString w = Peek_Word();
        // Whole words are compared, so a field named "order" is not read as "or".
        if (w.compare(QLatin1String(keyword), Qt::CaseInsensitive) != 0) return false;
        pos_ += w.size();
        return true;
    }

    void Expect_Keyword(const char* keyword)
    {
        if (!Take_Keyword(keyword))
            Fail(QStringLiteral("%1 expected").arg(QString::fromLatin1(keyword).toUpper()));
    }

    bool Take_Char(QChar c)
    {
        Skip_Blanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Not passes a null right child, which Evaluate does not touch for that kind.
    static std::unique_ptr<TNode> Join(TNode::TKind kind, std::unique_ptr<TNode> l, std::unique_ptr<TNode> r)
    {
        auto n = std::make_unique<TNode>();
        n->Kind = kind;
        n->Left = std::move(l);
        n->Right = std::move(r);
        return n;
    }

    // OR binds loosest: "a = 1 or b = 2 and c = 3" groups as a = 1 or (b = 2 and c = 3). Equal
    // operators group from the left.
    std::unique_ptr<TNode> Or_Expr()
    {
        auto left = And_Expr();
        while (Take_Keyword("or")) left = Join(TNode::TKind::Or, std::move(left), And_Expr());
        return left;
    }

    std::unique_ptr<TNode> And_Expr()
    {
        auto left = Unary();
        while (Take_Keyword("and")) left = Join(TNode::TKind::And, std::move(left), Unary());
        return left;
    }

    std::unique_ptr<TNode> Unary()
    {
        // NOT takes just the next unary term, so "not a = 1 and b = 2" negates only the first
        // condition.
        if (Take_Keyword("not")) return Join(TNode::TKind::Not, Unary(), nullptr);
        if (Take_Char(QLatin1Char('('))) {
            auto inner = Or_Expr();
            if (!Take_Char(QLatin1Char(')'))) Fail(QStringLiteral("')' expected"));
            return inner;
        }
        return Condition();
    }

    // Takes a bare word or a bracketed name. Brackets allow blanks, punctuation and keywords, and
    // "]]" inside them stands for one "]": "[a]]b]" is the field "a]b".
    QString Field_Name()
    {
        Skip_Blanks();
        QString name;
        if (Take_Char(QLatin1Char('['))) {
            while (true) {
                if (pos_ >= s_.size()) Fail(QStringLiteral("']' expected"));
                const QChar c = s_[pos_++];
                if (c == QLatin1Char(']')) {
                    if (pos_ < s_.size() && s_[pos_] == QLatin1Char(']')) {
                        ++pos_;
                    } else {
                        break;
                    }
                }
                name += c;
            }
        } else {
            name = Peek_Word();
            pos_ += name.size();
        }
        if (name.trimmed().isEmpty()) Fail(QStringLiteral("field name expected"));
        bool known = false;
        // Each field is listed once regardless of case, in the spelling met first.
        for (const QString& f : fields_) known = known || f.compare(name, Qt::CaseInsensitive) == 0;
        if (!known) fields_.append(name);
        return name;
    }

    bool Take_Operator(TOp& op)
    {
        Skip_Blanks();
        const QStringView rest = QStringView(s_).mid(pos_);
        // The two-character operators must come first; otherwise "<=" would be taken as "<" and
        // leave a stray "=".
        static const struct {
            const char* Text;
            TOp Op;
        } ops[] = {{"<>", TOp::Ne}, {"!=", TOp::Ne}, {"<=", TOp::Le}, {">=", TOp::Ge},
                   {"=", TOp::Eq},  {"<", TOp::Lt},  {">", TOp::Gt}};
        for (const auto& o : ops) {
            const QLatin1String t(o.Text);
            if (rest.startsWith(t)) {
                pos_ += t.size();
                op = o.Op;
                return true;
            }
        }
        return false;
    }

    QString Quoted_Text()
    {
        Skip_Blanks();
        if (pos_ >= s_.size() || s_[pos_] != QLatin1Char('\'')) Fail(QStringLiteral("text expected"));
        ++pos_;
        QString text;
        while (true) {
            if (pos_ >= s_.size()) Fail(QStringLiteral("unterminated text"));
            const QChar c = s_[pos_++];
            if (c == QLatin1Char('\'')) {
                // A doubled quote is one quote in the text: 'it''s' reads as it's.
                if (pos_ < s_.size() && s_[pos_] == QLatin1Char('\'')) {
                    ++pos_;
                } else {
                    break;
                }
            }
            text += c;
        }
        return text;
    }

    TValue Literal()
    {
        Skip_Blanks();
        TValue v;
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char('\'')) {
            v.Kind = TValue::TKind::Text;
            v.Text = Quoted_Text();
            return v;
        }
        // A fresh TValue is already Null, so nothing needs to be set.
        if (Take_Keyword("null")) return v;
        for (const bool b : {true, false}) {
            if (Take_Keyword(b ? "true" : "false")) {
                v.Kind = TValue::TKind::Bool;
                v.Bool = b;
                return v;
            }
        }
        const qsizetype start = pos_;
        if (pos_ < s_.size() && (s_[pos_] == QLatin1Char('-') || s_[pos_] == QLatin1Char('+'))) ++pos_;
        const auto digits = [&] {
            const qsizetype from = pos_;
            while (pos_ < s_.size() && s_[pos_] >= QLatin1Char('0') && s_[pos_] <= QLatin1Char('9')) ++pos_;
            return pos_ - from;
        };
        // Digits on both sides of the point are counted together, so ".5" and "5." are numbers but
        // "." alone is not.
        qsizetype count = digits();
        bool integer = true;
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char('.')) {
            ++pos_;
            count += digits();
            integer = false;
        }
        if (count == 0) {
            // Steps back over a sign or point, so that the message names the start of the value.
            pos_ = start;
            Fail(QStringLiteral("value expected"));
        }
        if (pos_ < s_.size() && (s_[pos_] == QLatin1Char('e') || s_[pos_] == QLatin1Char('E'))) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == QLatin1Char('-') || s_[pos_] == QLatin1Char('+'))) ++pos_;
            if (digits() == 0) Fail(QStringLiteral("exponent expected"));
            integer = false;
        }
        // A number must end before any letter, digit or underscore, so "12a" and "5and" are
        // refused instead of being split.
        if (pos_ < s_.size() && Is_Word_Char(s_[pos_])) Fail(QStringLiteral("value expected"));
        const QString number = s_.mid(start, pos_ - start);
        bool ok = false;
        // A whole number too large for qlonglong falls through and is kept as a double.
        if (integer) {
            v.Integer = number.toLongLong(&ok);
            if (ok) {
                v.Kind = TValue::TKind::Integer;
                return v;
            }
        }
        v.Float = number.toDouble(&ok);
        v.Kind = TValue::TKind::Float;
        return v;
    }

    std::unique_ptr<TNode> Condition()
    {
        auto n = std::make_unique<TNode>();
        n->Field = Field_Name();
        if (Take_Keyword("is")) {
            n->Kind = TNode::TKind::Is_Null;
            n->Negated = Take_Keyword("not");
            Expect_Keyword("null");
            return n;
        }
        // After a field name "not" can only introduce LIKE; anything else after it is an error.
        const bool negated = Take_Keyword("not");
        if (negated || Take_Keyword("like")) {
            if (negated) Expect_Keyword("like");
            n->Kind = TNode::TKind::Like;
            n->Negated = negated;
            // The pattern is trimmed and folded once here; Evaluate treats each row's value the
            // same way before matching.
            n->Pattern = Without_Trailing_Blanks(Quoted_Text()).toCaseFolded();
            return n;
        }
        if (!Take_Operator(n->Op)) Fail(QStringLiteral("comparison operator expected"));
        n->Value = Literal();
        // "= null" and "<> null" become null tests, because a comparison with null matches
        // nothing. Other operators with null stay comparisons and match no row.
        if (n->Value.Kind == TValue::TKind::Null && (n->Op == TOp::Eq || n->Op == TOp::Ne)) {
            n->Kind = TNode::TKind::Is_Null;
            n->Negated = n->Op == TOp::Ne;
        }
        return n;
    }

    // Only references are held, so the text and the field list must outlive the parser.
    const QString& s_;
    QStringList& fields_;
    qsizetype pos_ = 0;
};

TValue Field_Value(const TFilter_Row& row, const QString& name)
{
    QVariant v;
    // A row without the field is an error; a field that holds null is not.
    if (!row.Field(name, v)) throw EDrxError(QStringLiteral("Field '%1' not found").arg(name));
    return From_Variant(v);
}

// Every condition is read (no short cut), so an unknown field fails on every row alike.
bool Evaluate(const TNode& n, const TFilter_Row& row)
{
    switch (n.Kind) {
    case TNode::TKind::And: {
        const bool l = Evaluate(*n.Left, row);
        const bool r = Evaluate(*n.Right, row);
        return l && r;
    }
    case TNode::TKind::Or: {
        const bool l = Evaluate(*n.Left, row);
        const bool r = Evaluate(*n.Right, row);
        return l || r;
    }
    case TNode::TKind::Not:
        // The logic has two values, so a null field that fails "a = 1" does match "not a = 1",
        // though it does not match "a <> 1".
        return !Evaluate(*n.Left, row);
    case TNode::TKind::Is_Null:
        // Comparing with Negated flips the result for IS NOT NULL.
        return (Field_Value(row, n.Field).Kind == TValue::TKind::Null) != n.Negated;
    case TNode::TKind::Like: {
        const TValue v = Field_Value(row, n.Field);
        // A null matches neither LIKE nor NOT LIKE.
        if (v.Kind == TValue::TKind::Null) return false;
        return Like(Without_Trailing_Blanks(Like_Text(v)).toCaseFolded(), n.Pattern) != n.Negated;
    }
    case TNode::TKind::Compare: {
        const TValue field = Field_Value(row, n.Field);
        // A copy, because the tree is const and serves other rows too.
        TValue value = n.Value;
        // A quoted date is turned into its number so that it compares with a date-time field by
        // time and not as text.
        if (value.Kind == TValue::TKind::Text && field.Kind != TValue::TKind::Null && row.Is_Date_Time(n.Field)) {
            TDateTime dt = 0;
            // Text that is no date matches no row, whatever the operator, and raises no error.
            if (!Try_Str_To_Date_Time(value.Text.trimmed(), dt)) return false;
            value.Kind = TValue::TKind::Float;
            value.Float = dt;
        }
        int order = 0;
        return Compare_Values(field, value, order) && Apply(n.Op, order);
    }
    }
    return false;
}

}  // namespace

// Defined below TNode's body, since deleting a node needs the complete type.
TFilter_Expression::~TFilter_Expression() = default;

std::unique_ptr<TFilter_Expression> TFilter_Expression::Parse(const QString& text)
{
    std::unique_ptr<TFilter_Expression> e(new TFilter_Expression);
    // A blank text leaves root_ empty, and Matches then accepts every row.
    if (!text.trimmed().isEmpty()) e->root_ = TParser(text, e->fields_).Parse();
    return e;
}

bool TFilter_Expression::Matches(const TFilter_Row& row) const
{
    // Evaluating can throw when the row lacks a field named in the filter.
    return !root_ || Evaluate(*root_, row);
}
