/*
 * Works out a selection dialog's place and width, how its search text is matched and which key
 * belongs to it. The functions keep no state and only return values, so the caller applies them.
 * Placement starts from the dialog's size before its rows are open; the width step then works from
 * the column widths and the left edge it is given.
 */
#include "foundation/forms/select_form_rules.h"

#include "foundation/util/conversions.h"

#include <Qt>

using namespace Qt::StringLiterals;

QRect Place_Select_Form(const QRect& edit_on_form, const QSize& dialog_size,
                        const TSelect_Placement& placement, bool rtl, const QSize& screen)
{
    int width = placement.Sel_WIDth > 0 ? placement.Sel_WIDth : dialog_size.width();
    const int height = placement.Sel_Height > 0 ? placement.Sel_Height : dialog_size.height();

    int top = placement.Sel_Top > 0 ? placement.Sel_Top
                                    : edit_on_form.top() + 21 + edit_on_form.height();
    int left = 0;
    if (placement.Sel_Left > 0)
        left = placement.Sel_Left;
    else if (rtl)
        left = edit_on_form.left() + edit_on_form.width() - width;
    else
        left = edit_on_form.left();

    // This also overrides an explicit Sel_Top: the fallback position is counted from the edit, not
    // from the requested top.
    if (top + height > screen.height() - 25) {
        top = edit_on_form.top() - height - 21;
        // A dialog taller than the room above the edit keeps its title bar on the screen.
        if (top < 0) top = 0;
    }

    if (left + width > screen.width()) left = screen.width() - width - 20;
    // A left edge off the screen comes back, also for a right-aligned dialog.
    if (left < 0) left = 20;
    // Reached when the dialog itself is too wide: on a 1000 screen, width 1100 gives left -120,
    // then 20, and the width becomes 930.
    if (left + width > screen.width()) width = screen.width() - left - 50;
    return QRect(left, top, width, height);
}

TSelect_Form_Width Select_Form_Width(int sel_width, const QList<int>& column_widths,
                                     const QString& statement, int form_left, int screen_width)
{
    TSelect_Form_Width out;
    out.Column_Widths = column_widths;
    out.Left = form_left;
    if (sel_width > 0) {
        out.Width = sel_width;
    } else {
        const bool code_table = statement.toUpper().contains(u"ZUVALUES"_s);
        int sum = 0;
        for (int& w : out.Column_Widths) {
            if (code_table && w > 200) w = 200;
            sum += w;
        }
        out.Width = sum > screen_width - 80 ? screen_width - 80 : sum + 40;
    }
    if (out.Left + out.Width > screen_width) out.Left = screen_width - out.Width - 20;
    if (out.Left < 0) out.Left = 0;
    // Needed after left is raised to 0: sel_width 1200 on a 1000 screen gives left -220, then 0,
    // and width 980.
    if (out.Left + out.Width > screen_width) out.Width = screen_width - 20;
    return out;
}

TLocate_Search Ed_Locate_Search(TLocate_Kind kind, const QString& text)
{
    TLocate_Search out;
    switch (kind) {
    case TLocate_Kind::Text:
        out.Search = true;
        // Code order also lets in the characters between "Z" and "a", such as "_". The empty test
        // must come first, since text[0] needs a character.
        out.Case_Insensitive = !text.isEmpty() && text[0] >= u'A' && text[0] <= u'z';
        out.Value = text;
        break;
    case TLocate_Kind::Integer:
        out.Search = true;
        out.Value = Str_To_Int_Def(text, 0);
        break;
    case TLocate_Kind::Other:
        break;
    }
    return out;
}

QString Function_Key_Name(int key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return u"F"_s + QString::number(key - Qt::Key_F1 + 1);
    return QString();
}

bool Is_Select_Key(int key, const QString& setting)
{
    const QString name = Function_Key_Name(key);
    // Without the empty test a blank setting would match every key that is not F1 to F12, as two
    // empty texts compare equal.
    return !name.isEmpty() && name.compare(setting.trimmed(), Qt::CaseInsensitive) == 0;
}
