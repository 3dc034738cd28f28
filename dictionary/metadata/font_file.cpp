/*
 * Reads fonts from comma-separated lines into a list and finds a font's index in it again.
 * Load_Font_File decodes the whole file and hands each line to Load_Font_Line, which adds a font
 * only after its numbers have passed. Heights are computed here from size and resolution, and
 * Find_Font_Index compares that computed height too.
 */
#include "font_file.h"

#include "foundation/log/operator_messages.h"
#include "foundation/util/code_page.h"
#include "foundation/util/conversions.h"
#include "foundation/util/native_path.h"

#include <QFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// The platform's MulDiv: a * b / c rounded half away from zero, in 64 bits; -1 for c = 0 and
// for a result outside -2147483647..2147483647.
int Mul_Div(int a, int b, int c)
{
    if (c == 0) return -1;
    long long n = static_cast<long long>(a) * b;
    long long d = c;
    // The sign moves to the numerator, so that adding or subtracting half the divisor below rounds
    // away from zero.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    const long long r = n >= 0 ? (n + d / 2) / d : (n - d / 2) / d;
    if (r > 2147483647LL || r < -2147483647LL) return -1;
    return static_cast<int>(r);
}

}  // namespace

TFont_Pitch Font_Pitch_From_Code(int code)
{
    switch (code) {
    case 2: return TFont_Pitch::Variable;
    case 3: return TFont_Pitch::Fixed;
    default: return TFont_Pitch::Default;
    }
}

void Font_Style_From_Flags(const QString& flags, TFont_Desc& font)
{
    const auto on = [&flags](int i) { return flags.size() > i && flags[i] == u'1'; };
    font.Bold = on(0);
    font.Italic = on(1);
    font.Underline = on(2);
    font.Strike_Out = on(3);
}

bool Load_Font_Line(const QString& line, TFont_List& target)
{
    // Only items followed by a comma exist.
    QStringList items = line.split(u',');
    // Splitting always yields at least one item, so there is one to remove; an empty line is left
    // with none and fails at the first number.
    items.removeLast();

    const auto number = [&items](int item, int& value) {
        return items.size() >= item && Try_Str_To_Int(items[item - 1], value);
    };
    auto font = std::make_unique<TFont_Desc>();
    if (items.size() >= 1) font->Key = items[0];
    if (items.size() >= 2) font->Caption = items[1];
    if (items.size() >= 3) font->Name = items[2];
    int pitch = 0, height = 0;
    // The height must be a number for the line to count, but its value is then dropped in favour
    // of the computed one.
    if (!number(4, font->Color) || !number(5, pitch) || !number(6, font->Pixels_Per_Inch) ||
        !number(7, font->Charset) || !number(8, height) || !number(9, font->Size))
        return false;
    if (font->Charset < 0 || font->Charset > 255) return false;
    font->Pitch = Font_Pitch_From_Code(pitch);
    // Size 10 at 96 pixels per inch gives 960 / 72 = 13.33, rounded to 13 and stored as -13.
    font->Height = -Mul_Div(font->Size, font->Pixels_Per_Inch, 72);
    if (items.size() >= 10) Font_Style_From_Flags(items[9], *font);
    // Copied out first, because the same call that needs the caption also moves the font away.
    const QString caption = font->Caption;
    target.Add(caption, std::move(font));
    return true;
}

void Load_Font_File(const QString& file_name, TFont_List& target)
{
    QFile file(Resolve_Path(Native_Path(file_name)));
    bool ok = file.open(QIODevice::ReadOnly);
    if (ok) {
        QString text = Decode_Text_File(file.readAll());
        // The stream reads from the string through its address, so the text has to outlive it.
        QTextStream in(&text, QIODevice::ReadOnly);
        while (ok && !in.atEnd()) ok = Load_Font_Line(in.readLine(), target);
    }
    if (!ok) Show_Or_Log_Msg(u" No Font file !!"_s);
}

int Find_Font_Index(const TFont_Desc& font, const TFont_List& list)
{
    // Index 0 is both the first font and the answer for no match, so callers cannot tell the two
    // apart.
    int found = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TFont_Desc* f = list.Object(i);
        if (f && f->Color == font.Color && f->Size == font.Size && f->Height == font.Height && f->Pitch == font.Pitch
            && f->Bold == font.Bold && f->Italic == font.Italic && f->Underline == font.Underline
            && f->Strike_Out == font.Strike_Out && f->Charset == font.Charset)
            found = i;
    }
    return found;
}
