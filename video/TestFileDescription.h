// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "settings/TestFileFacts.h"

// Where the test file `name` is found, as the image window looks it up
// (FindTestFile), and what it is: "запись, 250 кадров", "рисунок 640 x 480",
// "не найден", or that it cannot be read. Reads the file's frame count or
// whole picture, so that what it says is what loading it will do.
TTestFileFacts DescribeTestFile(const std::string& name, const std::vector<std::string>& dataFolders);

// The same for the running program's data folders.
TTestFileFacts DescribeTestFileOfThisProgram(const QString& name);
