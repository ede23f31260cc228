#include "app/Format.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "reliability/Bounds.h"
#include "support/Text.h"

namespace {

QString WithLocalePoint(QString text) {
  const QString point = QLocale().decimalPoint();
  text.replace(QLatin1Char('.'), point);
  return text;
}

// 6 significant digits on the side that keeps a bound a bound. The nearest 6-digit figure is
// within 5e-6 relative of the value; where it falls inside the bound, the value moved 1e-5
// outward rounds to a figure beyond it (and a probability stays within 0..1).
QString BoundText(long double value, bool low) {
  const double v = static_cast<double>(value);
  const long double nearest = QString::number(v, 'g', 6).toDouble();
  if (low ? nearest <= value : nearest >= value) return NumberText(v);
  return NumberText(low ? v * (1 - 1e-5) : std::min(v * (1 + 1e-5), 1.0));
}

constexpr double kYear = 365.25 * 24 * 3600;

// Where the bounds of R read as 6 digits tell nothing but "near 1": 1 - R below this.
constexpr long double kNearOne = 1e-4L;

}  // namespace

QString RealText(double value) {
  return WithLocalePoint(QString::fromStdString(netrel::FormatReal(value)));
}

QString RelText(double value) {
  // A design run that does not compare methods never computes a rejected mutant's value.
  if (std::isnan(value)) return QStringLiteral("not computed");
  return WithLocalePoint(QString::number(value, 'g', 17));
}

QString NumberText(double value) {
  if (std::isnan(value)) return QStringLiteral("not computed");
  return WithLocalePoint(QString::number(value, 'g', 6));
}

QString TimeText(double seconds) {
  if (std::isnan(seconds)) return QStringLiteral("not measured");
  if (seconds > kYear) return QStringLiteral("more than a year");
  seconds = std::max(seconds, 0.0);
  // Each form is chosen after rounding to its own unit, so 0.9999996 s reads "1.000 s" and
  // 59.9996 s "1 min 0 s", never "1000.000 ms" or "60.000 s".
  const long long micro = std::llround(seconds * 1e6);
  if (micro < 1000) return QStringLiteral("%1 µs").arg(micro);
  if (micro < 1'000'000) {
    return WithLocalePoint(QString::number(micro / 1000.0, 'f', 3)) + QStringLiteral(" ms");
  }
  const long long milli = std::llround(seconds * 1e3);
  if (milli < 60'000) {
    return WithLocalePoint(QString::number(milli / 1000.0, 'f', 3)) + QStringLiteral(" s");
  }
  const long long whole = std::llround(seconds);
  const long long h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
  if (h == 0) return QStringLiteral("%1 min %2 s").arg(m).arg(s);
  return QStringLiteral("%1 h %2 min %3 s").arg(h).arg(m).arg(s);
}

QString GapText(long double unreliability, long double bound) {
  if (bound <= 0) return unreliability <= 0 ? QStringLiteral("1") : QStringLiteral("unknown");
  return WithLocalePoint(QString::number(static_cast<double>(unreliability / bound), 'f', 4));
}

QString CountText(long long count, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QString DurationsInText(const QString& text) {
  static const QRegularExpression seconds(
      QStringLiteral("\\b(\\d+(?:\\.\\d+)?(?:e[+-]?\\d+)?|inf) s\\b"));
  QString out;
  qsizetype at = 0;
  for (const QRegularExpressionMatch& m : seconds.globalMatch(text)) {
    out += text.mid(at, m.capturedStart() - at);
    const QString figure = m.captured(1);
    out += TimeText(figure == QLatin1String("inf") ? HUGE_VAL : figure.toDouble());
    at = m.capturedEnd();
  }
  return out + text.mid(at);
}

QString BoundsText(const netrel::Bounds& b) {
  if (b.unreliabilityHigh < kNearOne) {
    return QStringLiteral("bounds: %1 <= 1 - R <= %2")
        .arg(BoundText(b.unreliabilityLow, true), BoundText(b.unreliabilityHigh, false));
  }
  return QStringLiteral("bounds: %1 <= R <= %2, %3 <= 1 - R <= %4")
      .arg(BoundText(b.reliabilityLow, true), BoundText(b.reliabilityHigh, false),
           BoundText(b.unreliabilityLow, true), BoundText(b.unreliabilityHigh, false));
}
