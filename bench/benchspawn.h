#pragma once

#include <string>
#include <vector>

// Runs a program (looked up on PATH) with args, args[0] its name, and waits
// for it; throws std::runtime_error when it cannot start or does not end with
// status 0.
void RunToEnd(std::vector<std::string> args);
