// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The fuzz harnesses: each takes one input of any bytes. They return normally
// when the code under test behaves, and abort (with a message on stderr) when
// a result breaks a rule the sanitizers cannot see.
void FuzzSettingsFile(const uint8_t* data, size_t size);
void FuzzImageFile(const uint8_t* data, size_t size);
void FuzzGraph(const uint8_t* data, size_t size);
void FuzzRaster(const uint8_t* data, size_t size);
void FuzzVideoFile(const uint8_t* data, size_t size);
void FuzzTiffStack(const uint8_t* data, size_t size);
void FuzzPictureFolder(const uint8_t* data, size_t size);

// A folder of the harnesses' own for the files they write, on a memory file
// system where there is one: fuzzing writes thousands of files a second.
const std::string& FuzzScratchFolder();

// Stops the run with a message: the input broke a rule.
[[noreturn]] void FuzzFinding(const std::string& what);
