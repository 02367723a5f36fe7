// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QFile>

#include <memory>
#include <string>

// Recordings are read only from regular files, opened by the bytes of their
// names as the system gives them (no text encoding in between) and without
// blocking: a FIFO or a device found under the name is refused, not waited on
// or read without end.

// The descriptor of the regular file `name`, open for reading; -1 with the
// reason in `why` otherwise.
int OpenRegularFile(const std::string& name, std::string& why);

// The same file as a QFile for Qt's readers (which close it); null with the
// reason in `why`.
std::unique_ptr<QFile> OpenRegularQFile(const std::string& name, std::string& why);
