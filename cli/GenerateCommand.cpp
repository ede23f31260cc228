#include <iostream>

#include "cli/Commands.h"

namespace netrel::cli {

int GenerateCommand(const std::vector<std::string>&) {
  std::cerr << "netrel: this command is not built yet\n";
  return 2;
}

}  // namespace netrel::cli
