#pragma once

// Two decimals, to nearest, halves away from zero, at any magnitude. The value is rounded as its
// shortest decimal form (at most 15 significant digits) shows it, not as its binary fraction:
// 1.005 is stored as 1.00499999999999989..., but it is the 1,005 a clerk typed, and gives 1.01.
double round2(double value);
