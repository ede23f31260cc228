#include "app/Format.h"

#include <QLocale>
#include <cmath>

#include "support/Clock.h"
#include "support/Text.h"

namespace {

QString WithLocalePoint(QString text) {
  const QString point = QLocale().decimalPoint();
  text.replace(QLatin1Char('.'), point);
  return text;
}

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
  if (!(seconds >= 1)) {
    const long long micro = std::llround(std::max(seconds, 0.0) * 1e6);
    if (micro < 1000) return QStringLiteral("%1 µs").arg(micro);
    return WithLocalePoint(QString::number(micro / 1000.0, 'f', 3)) + QStringLiteral(" ms");
  }
  return QString::fromStdString(netrel::DurationText(seconds));
}

QString CountText(long long count, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}
