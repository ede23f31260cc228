/*
 * Draws per-generation statistics as a standalone SVG chart, built up as one string.
 * ConvergenceSvg first fixes the axis ranges in a Scale, then draws the axes, labels, curves and
 * legend, converting data values to pixels through that Scale. The ranges must be final before
 * anything is drawn, since each drawing step reads them. The helpers return SVG fragments, and
 * later fragments are painted over earlier ones.
 */
#include "cli/SvgPlot.h"

#include <algorithm>
#include <cstdio>

namespace netrel::cli {

namespace {

constexpr double kWidth = 640, kHeight = 400;
constexpr double kLeft = 70, kRight = 20, kTop = 40, kBottom = 50;

std::string Format(const char* format, double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

std::string Number(double v) { return Format("%.2f", v); }

// Maps data to pixels inside the margins: generation 0 lands at x = 70 and xMax at x = 620. SVG's
// y grows downwards, so Y flips the value: yMin lands at 350 and yMax at 40. Y divides by yMax -
// yMin, so the two must differ.
struct Scale {
  double xMax, yMin, yMax;
  double X(double g) const { return kLeft + (kWidth - kLeft - kRight) * (xMax > 0 ? g / xMax : 0); }
  double Y(double r) const {
    return kTop + (kHeight - kTop - kBottom) * (1 - (r - yMin) / (yMax - yMin));
  }
};

// The member pointer picks which statistic is drawn, so one loop serves all three curves.
std::string Polyline(const std::vector<GenerationStats>& gens, const Scale& s,
                     double GenerationStats::*field, const char* colour) {
  std::string points;
  for (const auto& g : gens)
    points += Number(s.X(g.Generation)) + "," + Number(s.Y(g.*field)) + " ";
  return "<polyline fill=\"none\" stroke=\"" + std::string(colour) +
         "\" stroke-width=\"2\" points=\"" + points + "\"/>\n";
}

std::string Text(double x, double y, const std::string& text, const char* anchor = "middle") {
  return "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" text-anchor=\"" + anchor + "\">" +
         text + "</text>\n";
}

}  // namespace

std::string ConvergenceSvg(const std::vector<GenerationStats>& generations) {
  // With no generations these ranges stay, and the chart has axes and labels but empty curves.
  Scale s{1, 0, 1};
  if (!generations.empty()) {
    // Takes the last entry as the highest generation, so the list must be in ascending order. At
    // least 1 keeps the axis from having no length when only generation 0 exists.
    s.xMax = std::max<double>(1, generations.back().Generation);
    s.yMin = s.yMax = generations.front().Worst;
    for (const auto& g : generations) {
      s.yMin = std::min(s.yMin, g.Worst);
      s.yMax = std::max(s.yMax, g.Best);
    }
    // A margin of 5 % on both sides, cut off at 0 and 1: values from 0.90 to 0.98 give an axis
    // from 0.896 to 0.984. The minimum of 1e-6 gives a flat run some height.
    const double pad = std::max(1e-6, (s.yMax - s.yMin) * 0.05);
    s.yMin = std::max(0.0, s.yMin - pad);
    s.yMax = std::min(1.0, s.yMax + pad);
    if (s.yMax <= s.yMin) s.yMax = s.yMin + 1e-6;
  }
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(kWidth) +
                    "\" height=\"" + Number(kHeight) +
                    "\" font-family=\"sans-serif\" font-size=\"12\">\n"
                    "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += Text(kWidth / 2, 22, "Reliability of the population per generation");
  const double x0 = s.X(0), x1 = s.X(s.xMax), y0 = s.Y(s.yMin), y1 = s.Y(s.yMax);
  svg += "<path fill=\"none\" stroke=\"black\" d=\"M" + Number(x0) + "," + Number(y1) + " L" +
         Number(x0) + "," + Number(y0) + " L" + Number(x1) + "," + Number(y0) + "\"/>\n";
  for (int i = 0; i <= 4; ++i) {
    const double r = s.yMin + (s.yMax - s.yMin) * i / 4;
    svg += Text(x0 - 6, s.Y(r) + 4, Format("%.4g", r), "end");
  }
  // At most ten steps: a run of 3 generations gets labels 0 to 3, while one of 25 gets 0, 3, 5, 8
  // and so on.
  const int ticks = static_cast<int>(std::min(s.xMax, 10.0));
  for (int i = 0; i <= ticks; ++i) {
    // Rounded to a whole generation before it is placed, so each label stands exactly at the
    // generation it names.
    const int g = static_cast<int>(s.xMax * i / std::max(ticks, 1) + 0.5);
    svg += Text(s.X(g), y0 + 18, std::to_string(g));
  }
  svg += Text((x0 + x1) / 2, kHeight - 10, "generation");
  svg += Polyline(generations, s, &GenerationStats::Best, "#1f77b4");
  svg += Polyline(generations, s, &GenerationStats::Mean, "#2ca02c");
  svg += Polyline(generations, s, &GenerationStats::Worst, "#d62728");
  const char* names[] = {"best", "mean", "worst"};
  const char* colours[] = {"#1f77b4", "#2ca02c", "#d62728"};
  for (int i = 0; i < 3; ++i) {
    // Legend entries start 170 left of the axis end and 60 apart: x = 450, 510 and 570.
    const double x = x1 - 170 + 60 * i;
    svg += "<line x1=\"" + Number(x) + "\" y1=\"" + Number(kTop - 8) + "\" x2=\"" + Number(x + 16) +
           "\" y2=\"" + Number(kTop - 8) + "\" stroke=\"" + colours[i] +
           "\" stroke-width=\"2\"/>\n";
    svg += Text(x + 20, kTop - 4, names[i], "start");
  }
  return svg + "</svg>\n";
}

}  // namespace netrel::cli
