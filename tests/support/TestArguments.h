#pragma once

#include <string>
#include <vector>

// Command-line arguments left over after GoogleTest took its own flags.
std::vector<std::string>& testArguments();
