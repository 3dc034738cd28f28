#pragma once

#include <QString>

// The saved placement of a window (GENERAL/"FRM_LOC_" + its name), e.g. "T10tH500hL20lW700w":
// each number between a capital letter and the same letter in lower case, T top, H height,
// L left, W width. "*" (not set) asks for the default placement; height and width both 99999
// mean a maximised window.

// Height and width of a maximised window.
inline constexpr int Maximized_Form_Extent = 99999;

struct TForm_Location {
    int Top = 0;
    int Height = 0;
    int Left = 0;
    int Width = 0;
    bool operator==(const TForm_Location&) const = default;
};

enum class TForm_Location_Kind {
    Default,    // "*": the default placement
    Placed,     // Location holds the placement
    Maximized,  // height and width both 99999
    Malformed,  // a letter is missing or a number does not read; Error says why
};

struct TForm_Location_Read {
    TForm_Location_Kind Kind = TForm_Location_Kind::Default;
    TForm_Location Location;  // the numbers read (Placed and Maximized)
    QString Error;            // the conversion error text (Malformed)
};

// Reads a value: the integers between the first occurrence of each capital letter and the
// first occurrence of its small letter. Anything but "*" that does not read is Malformed (the
// empty text too); the caller raises Error.
TForm_Location_Read Read_Form_Location(const QString& value);

// The value of a window in the normal state: "T" top "t" "H" height "h" "L" left "l" "W" width
// "w", decimal integers.
QString Form_Location_Text(const TForm_Location& location);
// The value of a maximised window (top 0, left 0, height and width 99999).
QString Maximized_Form_Location_Text();
