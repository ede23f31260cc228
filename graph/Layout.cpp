#include "graph/Layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "graph/Representation.h"

namespace netrel {

namespace {

std::vector<Point> Circle(int n) {
  std::vector<Point> points(n);
  for (int i = 0; i < n; ++i) {
    const double angle = 2 * std::numbers::pi * i / std::max(n, 1) - std::numbers::pi / 2;
    points[i] = {0.5 + 0.5 * std::cos(angle), 0.5 + 0.5 * std::sin(angle)};
  }
  return points;
}

// Fruchterman-Reingold: links pull their ends together, every pair of nodes pushes apart,
// and the largest step shrinks each round so the drawing settles.
void Relax(const std::vector<std::pair<int, int>>& links, std::vector<Point>& points) {
  const int n = static_cast<int>(points.size());
  const double k = std::sqrt(1.0 / n);
  double step = 0.1;
  std::vector<Point> move(n);
  for (int round = 0; round < 300; ++round, step *= 0.985) {
    std::fill(move.begin(), move.end(), Point{});
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        const double dx = points[i].x - points[j].x, dy = points[i].y - points[j].y;
        const double d2 = std::max(dx * dx + dy * dy, 1e-9);
        const double push = k * k / d2;
        move[i].x += dx * push, move[i].y += dy * push;
        move[j].x -= dx * push, move[j].y -= dy * push;
      }
    }
    for (const auto& [v, w] : links) {
      const int i = v - 1, j = w - 1;
      const double dx = points[i].x - points[j].x, dy = points[i].y - points[j].y;
      const double pull = std::sqrt(dx * dx + dy * dy) / k;
      move[i].x -= dx * pull, move[i].y -= dy * pull;
      move[j].x += dx * pull, move[j].y += dy * pull;
    }
    for (int i = 0; i < n; ++i) {
      const double length = std::hypot(move[i].x, move[i].y);
      if (length > step) move[i].x *= step / length, move[i].y *= step / length;
      points[i].x += move[i].x, points[i].y += move[i].y;
    }
  }
}

void FitToUnitSquare(std::vector<Point>& points) {
  if (points.empty()) return;
  auto [minX, maxX] =
      std::minmax_element(points.begin(), points.end(), [](auto a, auto b) { return a.x < b.x; });
  auto [minY, maxY] =
      std::minmax_element(points.begin(), points.end(), [](auto a, auto b) { return a.y < b.y; });
  const double x0 = minX->x, y0 = minY->y;
  const double span = std::max({maxX->x - x0, maxY->y - y0, 1e-9});
  const double offsetX = (1 - (maxX->x - x0) / span) / 2, offsetY = (1 - (maxY->y - y0) / span) / 2;
  for (auto& p : points) p = {offsetX + (p.x - x0) / span, offsetY + (p.y - y0) / span};
}

}  // namespace

std::vector<Point> NetworkLayout(const Graph& G) {
  const int n = std::max(NodeCount(G), 0);
  std::vector<Point> points = Circle(n);
  if (n > kCircleLayoutMaxNodes) {
    Relax(SortedLinks(G), points);
    FitToUnitSquare(points);
  }
  return points;
}

}  // namespace netrel
