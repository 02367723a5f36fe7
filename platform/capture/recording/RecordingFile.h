// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/recording/TFrameReader.h"

#include <memory>
#include <string>

// Whether `fileName` names a recording: a folder (of numbered pictures), a TIFF
// file of more than one page, or a video. A single picture is no recording.
bool IsRecording(const std::string& fileName);

// The frames of the recording; throws std::runtime_error with the message for
// the user (the file, and what is wrong with it) when it cannot be played.
// `check` judges picture files before Qt reads them (may be null).
std::unique_ptr<TFrameReader> OpenRecording(const std::string& fileName, TPictureCheck check);

// Whether `a` comes before `b` in natural order: runs of digits compare by
// their value ("frame9" before "frame10"), the rest by character.
bool NaturalLess(const std::string& a, const std::string& b);
