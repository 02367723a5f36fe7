// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/recording/TFrameReader.h"

#include <functional>
#include <memory>
#include <string>

// Plays a recording as the capture window would (the frame read ahead, every
// frame handed over, then started again from the first); a recording that is
// refused, or a frame of another size, ends it quietly.
void PlayRecording(const std::string& name, const std::function<std::unique_ptr<TFrameReader>()>& open);
