#pragma once
#include <string>

// The settings file of a program file: the same path with the file name's
// extension replaced by ".ini", or ".ini" appended when it has none.
std::string IniPathForProgram(const std::string& programPath);

// The settings file of the running program.
std::string IniPathForThisProgram();
