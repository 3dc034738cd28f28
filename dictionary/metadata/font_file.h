#pragma once

#include "foundation/util/owned_list.h"

#include <QString>

enum class TFont_Pitch { Default, Variable, Fixed };

// One font of the font file (INI General/Font_File), as plain values.
class TFont_Desc : public TList_Object {
public:
    QString Key;        // item 1, kept beside the font in list views
    QString Caption;    // item 2, the name the font is listed under
    QString Name;       // face name
    int Color = 0;
    TFont_Pitch Pitch = TFont_Pitch::Default;
    int Pixels_Per_Inch = 96;
    int Charset = 1;    // 0..255
    // The size decides: the height is the one the size gives at the font's pixels per inch.
    int Height = 0;
    int Size = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strike_Out = false;
};

// Entries named by the caption, each carrying its font; a font's code is its index.
using TFont_List = TOwned_String_List<TFont_Desc>;

// 1 default, 2 variable, 3 fixed; any other code the default pitch.
TFont_Pitch Font_Pitch_From_Code(int code);
// Up to four flags: "1" in position 1 bold, 2 italic, 3 underline, 4 strike-out.
void Font_Style_From_Flags(const QString& flags, TFont_Desc& font);

// One line of the font file ("key,caption,face,colour,pitch,ppi,charset,height,size,flags,"):
// each item ends with a comma, text after the tenth comma is ignored, the flags count only
// when a comma follows them. Returns false (nothing added) for a number item that is missing
// or not a number, or a character set outside 0..255.
bool Load_Font_Line(const QString& line, TFont_List& target);
// Reads the file line by line into the target. A missing file or a bad line ends the reading
// with " No Font file !!" (Show_Or_Log_Msg); the fonts read before stay. A Windows path is
// taken as its native form.
void Load_Font_File(const QString& file_name, TFont_List& target);
// The code of a font: the index of the last font of the list equal to it in colour, size,
// height, pitch, style and character set (the face is not compared); 0 when none is equal.
int Find_Font_Index(const TFont_Desc& font, const TFont_List& list);
