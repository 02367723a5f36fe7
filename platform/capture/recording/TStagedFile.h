// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

// A file written in large pieces, mostly past the system's page cache. The
// bytes written at the end of the file are gathered in a block-aligned buffer
// of its own and handed to the kernel with O_DIRECT a whole buffer at a time,
// so that the device reads them from that buffer: the kernel neither copies
// them into its cache nor fills memory with them. Sync writes the whole blocks
// gathered the same way and the last partial block through the cache, so that
// the file then holds every byte written and has its true size (a program
// killed afterwards loses nothing written before). A write elsewhere (a header
// rewritten) goes through the cache after what is gathered. Where the file
// system refuses O_DIRECT, the gathered pieces go through the cache instead.
class TStagedFile {
public:
    // Bytes gathered before they are written: a whole number of blocks.
    static constexpr size_t kStageBytes = size_t(1) << 20;
    // What the device needs of O_DIRECT buffers and offsets, and more.
    static constexpr size_t kBlockBytes = 4096;

    TStagedFile() = default;
    // Closes the file; what Sync did not write is lost.
    ~TStagedFile();
    TStagedFile(const TStagedFile&) = delete;
    TStagedFile& operator=(const TStagedFile&) = delete;

    // Creates the file `name` or empties it; `direct` false keeps every write
    // in the page cache. 0, or the errno of the failure.
    int Open(const std::string& name, bool direct = true);
    // Writes `size` bytes at `at`. 0, or the errno of a write that failed
    // (ENOSPC for one that wrote nothing).
    int Write(const uint8_t* data, size_t size, int64_t at);
    // Hands every byte written to the file. 0, or the errno of the failure.
    int Sync();
    // The size of the file with every byte written.
    int64_t Size() const { return size_; }
    // Whether the gathered pieces go past the cache.
    bool Direct() const { return direct_; }

private:
    struct TFree {
        void operator()(uint8_t* buffer) const { std::free(buffer); }
    };

    int Gather(const uint8_t* data, size_t size, size_t offset);
    int WriteOut(const uint8_t* data, size_t size, int64_t at, bool direct);
    void SetDirect(bool direct);

    int fd_ = -1;
    bool direct_ = false;
    std::unique_ptr<uint8_t, TFree> stage_;
    int64_t stageAt_ = 0;  // where the gathered bytes go in the file; a whole block while direct
    size_t staged_ = 0;  // the bytes gathered; they reach the end of the file
    int64_t size_ = 0;
};
