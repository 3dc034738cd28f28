#pragma once

#include <QString>

// Rounds an amount by kind: "U" up (away from zero; an exact multiple also moves one step),
// "D" down (toward zero), anything else ("R") to the nearest with halves away from zero.
// A step of 0 means 0.01. Works on the decimal value: value / step is taken as the decimal of
// 15 significant digits it stands for, and the result is the double nearest to r x step.
double Round_Amount(const QString& kind, double value, double step);

// Rounds to the nearest step that follows the size of the value: 1 above 10000, 0.1 above
// 1000, 0.01 above 100, 0.001 above 10, else 0.0001.
double Round_By_Magnitude(double value);
