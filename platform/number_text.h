#pragma once
// Numbers as text without the user's locale. The Qt programs run in the
// user's locale, and C's strtod, strtof and printf follow its decimal mark: a
// German user's "12.5" would read as 12 and 0.5 would print as "0,5". These
// read and write "." as the decimal point whatever the locale is, with the
// results strtod and printf give in the "C" locale.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace morva {

// The number at the start of `text`, read as strtod reads it in the "C"
// locale: leading white space, an optional sign, decimal digits with an
// optional "." and exponent, or "0x" and hexadecimal digits with an optional
// "p" exponent, or "inf", "infinity", "nan"; the rest of the text is left.
// A number past the range gives infinity, one below it zero, both signed.
// No value when the text does not start with a number ("", "-", "abc").
// `used`, when given, receives the count of characters read (blanks and all).
std::optional<double> ReadLeadingDouble(std::string_view text, size_t* used = nullptr);
// The same read as strtof: straight to a float, not rounded twice.
std::optional<float> ReadLeadingFloat(std::string_view text, size_t* used = nullptr);

// printf's "%.*f" in the "C" locale: "12.50" for (12.5, 2). At most 100
// decimals.
std::string FormatFixedNumber(double value, int decimals);
// printf's "%.*g" in the "C" locale: "0.100000001" for (0.1f, 9).
// A precision of 0 counts as 1, as printf's does; at most 100.
std::string FormatGeneralNumber(double value, int precision);

}  // namespace morva
