#pragma once
// Number to text the way number fields and STR() format numbers: the value
// is expanded to 18 significant decimal digits and then rounded half away
// from zero at the last decimal kept. Independent of the process locale.

#include <string>

// Appends value with `decimals` digits after the point ("-12.50"); no point
// when decimals is 0. False (nothing appended) for infinities and NaN.
bool ExpAppendFixed(std::string& out, double value, int decimals);

// Appends the shortest text that reads back as the same double ("1.5",
// "10", "1e+20").
void ExpAppendShortest(std::string& out, double value);
