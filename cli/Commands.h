#pragma once

#include <string>
#include <vector>

namespace netrel::cli {

// Each command takes the arguments after its name and returns the exit status:
// 0 success, 2 a bad option, file or refused parameters (one line on stderr).
int RelCommand(const std::vector<std::string>& args);
int GenerateCommand(const std::vector<std::string>& args);
int EvolveCommand(const std::vector<std::string>& args);
int DesignCommand(const std::vector<std::string>& args);
int ImproveCommand(const std::vector<std::string>& args);
int PolyCommand(const std::vector<std::string>& args);

}  // namespace netrel::cli
