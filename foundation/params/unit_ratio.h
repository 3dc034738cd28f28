#pragma once

#include <cstdint>

// The factor that turns a quantity in one unit of measure (code table 301, RATIO_MUL /
// RATIO_DIV) into the other, with the numerator and denominator used. 1.0 (and 1/1) for the
// same unit or a ratio that cannot be read; 1.0 for a zero numerator or denominator.
double Calc_Unit_Ratio(int from_unit, int to_unit, int64_t& numerator, int64_t& denominator);
