#pragma once

#include <stdexcept>
#include <string>

namespace netrel {

// Base of every error the workbench raises. A command catches it at its boundary
// (a slot of the window, main of the command line) and shows what() to the user.
class NetrelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value outside the range its storage or a limit allows.
class RangeError : public NetrelError {
 public:
  using NetrelError::NetrelError;
};

// A computation that would take more memory than the memory limit allows (support/Stop.h):
// a range error that a caller may tell apart by its type (Python raises MemoryError for it).
class MemoryLimitError : public RangeError {
 public:
  using RangeError::RangeError;
};

// A text that does not convert to the number a field asks for.
class ConversionError : public NetrelError {
 public:
  using NetrelError::NetrelError;
};

// A file that cannot be opened, read or written, or whose content is malformed.
class IoError : public NetrelError {
 public:
  using NetrelError::NetrelError;
};

}  // namespace netrel
