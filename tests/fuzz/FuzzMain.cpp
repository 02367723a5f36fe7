// SPDX-License-Identifier: GPL-3.0-or-later
// The libFuzzer entry of one harness, named by KORVAN_FUZZ_ENTRY.
#include <QApplication>
#include <cstdlib>

#include "FuzzTargets.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char* args[] = {(*argv)[0], nullptr};
    static QApplication app(argc, args);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KORVAN_FUZZ_ENTRY(data, size);
    return 0;
}
