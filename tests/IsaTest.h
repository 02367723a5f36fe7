// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/cpu/CpuIsa.h"

// A TEST_P fixture that runs each test once per instruction set, skipped where
// the processor lacks it, and puts the kernels back on the best set after it:
//   class MyKernels : public TIsaTest {};
//   INSTANTIATE_TEST_SUITE_P(Isa, MyKernels, AllIsas(), IsaTestName);
class TIsaTest : public testing::TestWithParam<TIsa> {
protected:
    void SetUp() override
    {
        if (GetParam() > SupportedIsa())
            GTEST_SKIP() << "not supported by this processor";
        SetIsa(GetParam());
    }
    void TearDown() override { SetIsa(SupportedIsa()); }
};

inline auto AllIsas()
{
    return testing::Values(TIsa::Portable, TIsa::Ssse3, TIsa::Avx2, TIsa::Avx512Vl);
}

inline std::string IsaTestName(const testing::TestParamInfo<TIsa>& info)
{
    return IsaName(info.param);
}
