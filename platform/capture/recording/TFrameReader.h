// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/FrameLayout.h"
#include "platform/capture/TCaptureDevice.h"

#include <cstdint>
#include <string>
#include <vector>

// Checks the bytes of a picture file before a reader trusts them; the reason it
// is damaged, or empty when it is sound.
using TPictureCheck = std::string (*)(const uint8_t* data, size_t size);

// The frames of one recording, read one after the other.
class TFrameReader {
public:
    virtual ~TFrameReader() = default;
    // The size of every frame; a frame of another size ends reading with an error.
    virtual TFrameSize Size() const = 0;
    // The frames the file says it holds (damaged ones included).
    virtual int32_t Count() const = 0;
    // Writes the next readable frame into `frame` (FrameBytes(Size()) bytes, in
    // the frame layout) and returns its number, 1 for the first frame of the
    // file; 0 when no frame is left. Frames that cannot be read are skipped and
    // counted. Throws std::runtime_error, with the message for the user, when a
    // frame has another size.
    virtual int32_t Next(uint8_t* frame) = 0;
    // The time between two frames as the file records it, in seconds; 0 when
    // the file does not say.
    virtual double FrameIntervalSeconds() const { return 0; }
    // Frames skipped since the start or the last rewind.
    virtual uint64_t Skipped() const = 0;
    // Back before the first frame. Throws std::runtime_error when the file can
    // no longer be read.
    virtual void Rewind() = 0;
    // So that Next gives frame `number` (1 = the first; a frame that cannot be
    // read: the next readable one). Throws as Rewind does. By default: back to
    // the start, then reading up to it.
    virtual void Seek(int32_t number)
    {
        Rewind();
        if (number <= 1)
            return;
        std::vector<uint8_t> scratch(FrameBytes(Size()));
        int32_t read = 0;
        do
            read = Next(scratch.data());
        while (read != 0 && read < number - 1);
    }
    // The frame Next gave last at the depth the file keeps it, for files of
    // more than 8 bits a sample (no samples otherwise); valid until the next
    // call of Next.
    virtual TDeepFrame Deep() const { return {}; }
    // When the frame Next gave last was captured, in microseconds from the
    // start of the recording; -1 when the file does not say.
    virtual int64_t TimeUs() const { return -1; }
};
