#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The translation dictionary and the interface settings loaded once at start.

extern QStringList Trans_Keys;    // upper-case keys; an empty key keeps a line without "=="
extern QStringList Trans_Values;  // "*" while not translated
extern bool Save_New_Word;
extern bool Save_New_Gen_Word;
extern bool Rtl_Mode;
extern QString Pic_Dir;
extern double Display_Factor;
extern QString Input_Mask_Defs[11];  // entries 1..10 (index 0 unused); 1..3 from the INI
extern QString Keyboard_Lang;
extern bool Ui_Settings_Loaded;

// The one-time start routine; every caller passes "tranfile". Ends the process with exit
// code 1 when the translation file is not configured.
void Load_Ui_Settings(const QString& ini_key = QStringLiteral("tranfile"));

// Lookups ignore case and the blanks around the text; an untranslated entry ("*") and a
// text without an entry give the text itself. Translate adds a text without an entry
// (and writes the file at once when Save_New_Word is set); Translate_No_Add never adds
// nor writes. A failure to write the file raises EDrxError.
QString Translate(const QString& text);
QString Translate_No_Add(const QString& text);

// Writes the dictionary back, in the encoding and line ending the file was read with: UTF-8
// when the file showed it (a byte-order mark or UTF-8 text beyond ASCII), otherwise the ANSI
// code page, as for a new file (with "\n").
void Save_Trans_File(const QString& ini_key = QStringLiteral("tranfile"));
void Parse_Trans_Line(const QString& line, QStringList& keys, QStringList& values);

// What the desktop does with the loaded settings: the layout direction and the translated
// title (installed by the widgets library). Without a hook nothing visual happens.
using TDesktop_Ui_Fn = std::function<void(bool rtl, const QString& translated_title)>;
void Set_Desktop_Ui_Hook(TDesktop_Ui_Fn hook);

// Forgets the dictionary and the settings (tests); the hook stays.
void Reset_Ui_Settings();
