#include <iostream>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: netrel COMMAND [OPTIONS]\n"
    "\n"
    "Reliability of communication networks and their genetic design.\n"
    "\n"
    "commands:\n"
    "  --help   this text\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "--help";
  if (first == "--help" || first == "-h") {
    std::cout << kUsage;
    return 0;
  }
  std::cerr << "netrel: unknown command '" << first << "' (see netrel --help)\n";
  return 2;
}
