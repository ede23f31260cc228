#include "graph/CoordinateLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace netrel {

namespace {

constexpr double kNudge = 0.06;

// x moved by step, or the other way where that would leave [0, 1].
double Stepped(double x, double step) {
  return x + step >= 0 && x + step <= 1 ? x + step : std::clamp(x - step, 0.0, 1.0);
}

bool Placed(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Nodes without coordinates take the mean of their placed neighbours, rounds at a time, so
// a chain of them reaches into the network from its placed end.
void PlaceMissing(const Graph& G, std::vector<Point>& points) {
  const int n = NodeCount(G);
  for (bool changed = true; changed;) {
    changed = false;
    std::vector<Point> next = points;
    for (int v = 1; v <= n; ++v) {
      if (Placed(points[v - 1])) continue;
      Point sum;
      int count = 0;
      for (int k = G.Start[v - 1]; k < G.Start[v]; ++k) {
        const Point& w = points[G.Adj[k] - 1];
        if (!Placed(w)) continue;
        sum.x += w.x;
        sum.y += w.y;
        ++count;
      }
      if (count == 0) continue;
      next[v - 1] = {sum.x / count, sum.y / count};
      changed = true;
    }
    points = std::move(next);
  }
}

}  // namespace

std::vector<Point> CoordinateLayout(const Graph& G, std::vector<Point> coordinates,
                                    bool geographic) {
  const int n = NodeCount(G);
  coordinates.resize(std::max(n, 0), Point{NAN, NAN});
  if (geographic) {
    double latitudes = 0;
    int placed = 0;
    for (const Point& p : coordinates) {
      if (Placed(p)) latitudes += p.y, ++placed;
    }
    const double scale = placed > 0 ? std::cos(latitudes / placed * std::numbers::pi / 180) : 1;
    for (Point& p : coordinates) p = {p.x * scale, -p.y};
  }
  std::vector<bool> given;
  for (const Point& p : coordinates) given.push_back(Placed(p));
  PlaceMissing(G, coordinates);
  double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  for (const Point& p : coordinates) {
    if (!Placed(p)) continue;
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  if (minX > maxX) return std::vector<Point>(coordinates.size(), Point{0.5, 0.5});
  const double span = std::max({maxX - minX, maxY - minY});
  const Point middle{(minX + maxX) / 2, (minY + maxY) / 2};
  std::vector<Point> layout;
  for (std::size_t v = 0; v < coordinates.size(); ++v) {
    const Point& p = coordinates[v];
    if (!Placed(p) || span == 0) {
      layout.push_back({0.5, 0.5});
    } else {
      layout.push_back({0.5 + (p.x - middle.x) / span, 0.5 + (p.y - middle.y) / span});
    }
    // A node placed among its neighbours steps aside, so it never hides one of them.
    if (!given[v]) {
      const double turn = 2.39996 * static_cast<double>(v);  // the golden angle
      layout.back().x = Stepped(layout.back().x, kNudge * std::cos(turn));
      layout.back().y = Stepped(layout.back().y, kNudge * std::sin(turn));
    }
  }
  return layout;
}

}  // namespace netrel
