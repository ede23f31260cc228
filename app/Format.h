#pragma once

#include <QString>

// How the window writes numbers for people. Every real takes the decimal separator of the
// user's locale.

// General form, up to 15 significant digits ("0.5", "112").
QString RealText(double value);
// A reliability: 17 significant digits, as the exported log has them.
QString RelText(double value);
// A reliability to read at a glance: 6 significant digits ("0.0665432").
QString NumberText(double value);
// A duration in seconds. Under a second to the microsecond ("850 µs", "12.345 ms"), from a
// second on as hours, minutes, seconds and milliseconds ("0 h 0 m 1 s 250 ms").
QString TimeText(double seconds);
// "1 link", "2 links", "0 links".
QString CountText(long long count, const char* one, const char* many);
