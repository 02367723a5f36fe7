// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

// The time average of one period, prepared for vector code.
//
// Both terms of the average depend on one byte only: NewTerm[n] = R((1 - k) n)
// and OldTerm[o] = R(k o), computed once per frame by the reference formula.
// Vector code cannot look up 256-entry tables quickly, so each table is also
// fitted to a form that a few vector instructions evaluate exactly:
//   Nibble:  F(16a + b) = Base[a] + Low[b] + (b >= Step[a])   (16-entry byte shuffles)
//   Divide1: F(x) = (x + Offset1) * Multiplier >> 16          (16-bit lanes)
//   Divide2: F(x) = Divide1 + ((x + Offset2) * Multiplier >> 16)
//   Product: F(x) = (x * Multiplier + 2^14) >> 15                 (16-bit lanes, one
//            rounding multiply: x / period when no quotient is a tie, odd periods)
// The fitted form is checked against the table for all 256 bytes; when no form
// fits, the plan says so and the tables are used directly.
// The old term is fitted as what the old byte loses, o - OldTerm[o], which is
// small like the new term.
struct TTimeAverageForm {
    enum TKind : uint8_t { None, Nibble, Divide1, Divide2, Product };
    TKind Kind = None;
    uint8_t Base[16] = {};
    uint8_t Low[16] = {};
    uint8_t Step[16] = {};
    uint16_t Offset1 = 0;
    uint16_t Offset2 = 0;
    uint16_t Multiplier = 0;
};

struct TTimeAveragePlan {
    uint8_t NewTerm[256];
    uint8_t OldTerm[256];
    TTimeAverageForm NewForm;  // fits NewTerm[x]
    TTimeAverageForm LossForm;  // fits x - OldTerm[x]
    bool Vectorised() const
    {
        return NewForm.Kind != TTimeAverageForm::None && LossForm.Kind != TTimeAverageForm::None;
    }
};

// period >= 2.
TTimeAveragePlan MakeTimeAveragePlan(int32_t period);

// The value a fitted form gives for byte x, computed as the vector code does.
uint8_t EvaluateTimeAverageForm(const TTimeAverageForm& form, uint8_t x);
