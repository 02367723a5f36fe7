// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

// Where the test file named in the settings (a picture or a recording) is: an
// absolute name as it is; a relative one in the current folder when it is
// there, else in the first data folder that holds it; else the name as it is,
// so that the error names it as the user wrote it.
std::string FindTestFile(const std::string& name, const std::vector<std::string>& dataFolders);

// The folders an installed program keeps its sample data in: share/korvan
// beside the program's bin folder (an install moved elsewhere keeps working),
// then the one it was installed for.
std::vector<std::string> DataFoldersOf(const std::string& programPath);
