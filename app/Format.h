#pragma once

#include <QString>

namespace netrel {
struct Bounds;
}

// How the window writes numbers for people. Every real takes the decimal separator of the
// user's locale.

// General form, up to 15 significant digits ("0.5", "112").
QString RealText(double value);
// A reliability: 17 significant digits, as the exported log has them.
QString RelText(double value);
// A reliability to read at a glance: 6 significant digits ("0.0665432").
QString NumberText(double value);
// A duration in seconds, in the unit that reads at a glance: "850 µs", "12.345 ms" under a
// second, "1.148 s" under a minute, then whole seconds: "2 min 5 s", "1 h 2 min 3 s"; beyond
// a year, "more than a year".
QString TimeText(double seconds);
// text with every duration the core writes in seconds ("predicted to take 4.18e+18 s") as
// TimeText writes it ("predicted to take more than a year").
QString DurationsInText(const QString& text);
// A design's 1 - R over the lower bound on every design's, to 4 decimals ("1.1687"; 1 is the
// best possible): "1" where both are 0 (no design can fail), "unknown" where only the bound is.
QString GapText(long double unreliability, long double bound);
// "1 link", "2 links", "0 links".
QString CountText(long long count, const char* one, const char* many);
// The certified bounds on R and on 1 - R, 6 significant digits each, every figure rounded
// outward so that what is read still bounds the value: "bounds: 0.712 <= R <= 0.72,
// 0.28 <= 1 - R <= 0.288". Near 1, where 6 digits of R would read "0.99999 <= R <= 1", the
// bounds of 1 - R alone say it: "bounds: 1.1e-08 <= 1 - R <= 1.3e-08".
QString BoundsText(const netrel::Bounds& bounds);
