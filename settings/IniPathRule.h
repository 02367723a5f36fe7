// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>

// The settings file of a program file: the same path with the file name's
// extension replaced by ".ini", or ".ini" appended when it has none.
std::string IniPathForProgram(const std::string& programPath);

// What decides where the settings file lives.
struct TIniPlace {
    std::string ProgramPath;  // the running program's file
    std::string RequestedPath;  // a file named on the command line; empty when none
    std::string ConfigHome;  // $XDG_CONFIG_HOME as set; empty when unset
    std::string Home;  // the user's home folder; empty when unknown
};

// Whether this process may create files in the folder (its effective user).
bool IsFolderWritable(const std::string& folder);

using TFolderWritable = std::function<bool(const std::string& folder)>;

// The settings file, the first of:
// 1. the file named on the command line (relative to the current folder);
// 2. the file beside the program (IniPathForProgram) when it exists, or else
//    when the program's folder is writable: a build tree or a portable copy
//    keeps its settings beside it, and an existing file there always wins;
// 3. korvan/korvan.ini in the user's configuration folder: $XDG_CONFIG_HOME
//    when it is an absolute path, else .config in the home folder;
// 4. without a home folder, the file beside the program.
// The folder of the file need not exist: the settings store creates it on the
// first write.
std::string ChooseIniPath(const TIniPlace& place, const TFolderWritable& writable = IsFolderWritable);

// The place of the running program: its file, the environment ($XDG_CONFIG_HOME,
// $HOME, else the home folder of the user database) and the requested file.
TIniPlace ThisProgramsIniPlace(const std::string& requestedPath);

// ChooseIniPath for the running program.
std::string IniPathForThisProgram(const std::string& requestedPath = {});
