// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/recording/FrameConversion.h"
#include "platform/capture/recording/TFrameReader.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QImage;
class QImageReader;

// One picture of a series: a file (its name's bytes as the system gives them),
// and the page of it for a multi-page TIFF.
struct TPicturePage {
    std::string File;
    int Page = 0;
    QByteArray Format = {};  // Qt's name of the file's format; empty: judged by content
};

// A recording made of pictures that Qt reads: the pages of a multi-page TIFF
// file, or the numbered picture files of a folder. 8- and 16-bit greyscale and
// RGB; 16-bit samples are reduced by the recording's fixed rule.
class TPictureSeriesReader final : public TFrameReader {
public:
    // Every page must have the size of the first; throws with the message for
    // the user otherwise, or when there is no page. `name` names the recording
    // in messages.
    TPictureSeriesReader(std::string name, std::vector<TPicturePage> pages, TPictureCheck check);
    ~TPictureSeriesReader() override;

    TFrameSize Size() const override { return size_; }
    int32_t Count() const override { return int32_t(pages_.size()); }
    int32_t Next(uint8_t* frame) override;
    uint64_t Skipped() const override { return skipped_; }
    void Rewind() override;
    void Seek(int32_t number) override;
    TDeepFrame Deep() const override { return deep_.View(); }

private:
    std::optional<QImage> ReadPage(const TPicturePage& page);
    void Convert(const QImage& image, uint8_t* frame);

    std::string name_;
    std::vector<TPicturePage> pages_;
    TPictureCheck check_;
    TFrameSize size_;
    size_t next_ = 0;
    uint64_t skipped_ = 0;
    std::optional<int32_t> shift_;  // the 16-bit rule, fixed by the first 16-bit frame
    TDeepSamples deep_;  // the deep frame Next gave last
};
