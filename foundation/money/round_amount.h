#pragma once

#include <QString>

// Rounds an amount by kind: "U" up (away from zero; an exact multiple also moves one step),
// "D" down (toward zero), anything else ("R") to the nearest with halves away from zero.
// A step of 0 means 0.01. Works on the decimal value: value / step is taken as the decimal of
// 15 significant digits it stands for, and the result is the double nearest to r x step.
double Round_Amount(const QString& kind, double value, double step);
