#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace netrel::testing {

// A non-negative whole number of up to 256 bits that can only grow: enough to count the link
// states of a network of up to 256 links exactly.
struct BigCount {
  std::array<std::uint64_t, 4> limbs{};

  BigCount& operator+=(const BigCount& other) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limbs.size(); ++i) {
      const std::uint64_t sum = limbs[i] + other.limbs[i];
      const std::uint64_t withCarry = sum + carry;
      carry = (sum < limbs[i] ? 1 : 0) + (withCarry < sum ? 1 : 0);
      limbs[i] = withCarry;
    }
    return *this;
  }
  // The value times 2^exponent, to the precision of long double.
  long double Scaled(int exponent) const {
    long double value = 0;
    for (std::size_t i = limbs.size(); i-- > 0;) {
      value += std::ldexp(static_cast<long double>(limbs[i]), exponent + 64 * static_cast<int>(i));
    }
    return value;
  }
};

// The number of connected spanning subgraphs of the rows x cols grid, counted exactly by a
// transfer over its nodes in row order (an independent count, sharing nothing with the
// reliability methods), as a fraction of all 2^links subgraphs: the all-terminal reliability
// of the grid with every link at 1/2. The state is the partition of the last cols nodes into
// the pieces the chosen links make of what came before; a piece that leaves the last cols
// nodes without meeting another can never be joined again, and its subgraphs are dropped.
inline long double GridReliabilityAtHalf(int rows, int cols) {
  using State = std::vector<int>;  // a label per position of the last cols nodes, -1 none yet
  // Labels renumbered in order of first appearance, so equal partitions are equal states.
  const auto canonical = [](State s) {
    std::map<int, int> renamed;
    for (int& label : s) {
      if (label < 0) continue;
      const auto it = renamed.emplace(label, static_cast<int>(renamed.size())).first;
      label = it->second;
    }
    return s;
  };
  BigCount one;
  one.limbs[0] = 1;
  std::map<State, BigCount> states{{State(static_cast<std::size_t>(cols), -1), one}};
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      std::map<State, BigCount> next;
      for (const auto& [state, count] : states) {
        const bool hasUp = r > 0, hasLeft = c > 0;
        for (int choice = 0; choice < 4; ++choice) {
          const bool up = choice & 1, left = choice & 2;
          if ((up && !hasUp) || (left && !hasLeft)) continue;
          State s = state;
          const int upLabel = s[static_cast<std::size_t>(c)];
          const int fresh = 1000;  // the new node's own piece
          int mine = fresh;
          const auto merge = [&s, &mine](int other) {
            for (int& label : s)
              if (label == other) label = mine;
          };
          if (up) merge(upLabel);
          if (left) {
            const int leftLabel = s[static_cast<std::size_t>(c - 1)];
            if (up) {
              merge(leftLabel);
            } else {
              mine = leftLabel;
            }
          }
          // The node above leaves: its piece must still reach a position that stays.
          if (hasUp && !up) {
            bool stays = false;
            for (int i = 0; i < cols; ++i)
              if (i != c && s[static_cast<std::size_t>(i)] == upLabel) stays = true;
            if (!stays) continue;
          }
          s[static_cast<std::size_t>(c)] = mine;
          next[canonical(s)] += count;
        }
      }
      states = std::move(next);
    }
  }
  BigCount connected;
  for (const auto& [state, count] : states) {
    bool onePiece = true;
    for (int label : state) onePiece = onePiece && label == state[0];
    if (onePiece) connected += count;
  }
  const int links = rows * (cols - 1) + cols * (rows - 1);
  return connected.Scaled(-links);
}

}  // namespace netrel::testing
