#pragma once

#include <cstdint>
#include <string>

#include "support/Errors.h"

namespace netrel {

inline constexpr long long kMaxU16 = 65535;

// Stores value into 16 bits, or raises the range error naming what was stored.
inline std::uint16_t CheckedU16(long long value, const std::string& what) {
  if (value < 0 || value > kMaxU16) {
    throw RangeError(what + ": " + std::to_string(value) + " is outside 0..65535");
  }
  return static_cast<std::uint16_t>(value);
}

// Index into a container of the given size, or the range error.
inline std::size_t CheckedIndex(long long index, std::size_t size, const std::string& what) {
  if (index < 0 || static_cast<unsigned long long>(index) >= size) {
    throw RangeError(what + ": index " + std::to_string(index) + " is outside 0.." +
                     std::to_string(static_cast<long long>(size) - 1));
  }
  return static_cast<std::size_t>(index);
}

}  // namespace netrel
