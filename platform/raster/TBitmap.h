// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "platform/raster/TCanvas.h"
#include "platform/raster/TChangedArea.h"
#include "platform/raster/TChangedTiles.h"
#include "platform/raster/TColor.h"

// A 24-bit device-independent bitmap: rows bottom-up, stride
// ScanlineBytes(Width, 24, 32), bytes blue, green, red per pixel.
// New or enlarged areas are white; resizing keeps the pixels that stay inside
// (anchored at the top-left corner of the image). Every bitmap has one canvas.
//
// A bitmap tells of its changes on two channels:
// - OnChange, one callback run at once after every change (or, inside a
//   TChangeBatch, once at the batch's end with the area of the whole batch):
//   the TImage that shows the bitmap, which asks Qt to repaint the area;
// - watching areas (Watch), which collect the changed rectangles lazily and
//   are read when their owner next looks: TImage's staleShown_ (what its kept
//   image must render again), and on the image window's overlay also the
//   window's overlayDrawn_ (what ClearOverlay must wipe), TOverlayMarks (which
//   blocks to look at again for marks) and an open TChangeBatch's area;
// - watching tiles (WatchTiles), marked at once with every change: a picture
//   redrawn in part every frame, such as a chart, which clears and shows again
//   only the tiles it drew on.
class TBitmap {
public:
    TBitmap();
    TBitmap(int32_t width, int32_t height);
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    void SetWidth(int32_t width) { SetSize(width, height_); }
    void SetHeight(int32_t height) { SetSize(width_, height); }
    // Negative sizes count as 0. Throws std::runtime_error when the block would
    // not fit in 32-bit addressing (stride * height > INT32_MAX).
    void SetSize(int32_t width, int32_t height);

    int32_t Stride() const { return stride_; }
    // Image row y (0 = top) or nullptr when y is outside 0..Height-1.
    uint8_t* ScanLine(int32_t y);
    const uint8_t* ScanLine(int32_t y) const;
    // Start of the pixel block: the bottom image row. nullptr when empty.
    uint8_t* Bits() { return pixels_.empty() ? nullptr : pixels_.data(); }
    const uint8_t* Bits() const { return pixels_.empty() ? nullptr : pixels_.data(); }
    // Stride * Height.
    int32_t ByteCount() const { return int32_t(pixels_.size()); }

    TCanvas& Canvas() { return *canvas_; }

    // Called after every drawing operation; code that writes the pixel block
    // directly calls Changed() itself. A control sets it to schedule a repaint.
    std::function<void()> OnChange;
    // The whole bitmap changed.
    void Changed();
    // Only pixels inside these rectangles changed (they are clipped here). Every
    // watching area takes them (when it next looks), then OnChange runs.
    void Changed(std::initializer_list<TRect> areas) { Changed(std::span<const TRect>(areas.begin(), areas.size())); }
    void Changed(std::span<const TRect> areas);
    // Runs OnChange for areas the watching areas have already taken (drawing
    // whose notices were held back, see TChangeBatch).
    void Announce(std::span<const TRect> areas);
    // The clipped rectangles of the change being reported, for OnChange.
    std::span<const TRect> LastChange() const { return {lastChange_.data(), lastChangeCount_}; }

    // `area` collects every change from now on, until Unwatch (or until it
    // watches another bitmap or is destroyed). It takes the changes when it is
    // looked at (see TChangedArea).
    void Watch(TChangedArea* area);
    void Unwatch(TChangedArea* area);
    // `tiles` takes the bitmap's size now and at every resize, and marks every
    // change from now on, until UnwatchTiles.
    void WatchTiles(TChangedTiles* tiles);
    void UnwatchTiles(TChangedTiles* tiles);

private:
    friend class TChangedArea;
    friend class TCanvas;

    // Changed({area}) for one non-empty rectangle inside the bitmap, inline for
    // the marks drawn by the thousand.
    void ChangedInside(const TRect& area)
    {
        lastChange_[0] = area;
        lastChangeCount_ = 1;
        if (!watchers_.empty())
            gathered_.Add(area);
        for (TChangedTiles* tiles : tileWatchers_)
            tiles->Add(area);
        if (OnChange)
            OnChange();
    }

    void Report(std::span<const TRect> areas, bool toWatchers);
    // Hands the changes gathered since the last time to every watching area.
    void Deliver();

    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t stride_ = 0;
    std::vector<uint8_t> pixels_;
    std::unique_ptr<TCanvas> canvas_;
    std::vector<TChangedArea*> watchers_;
    std::vector<TChangedTiles*> tileWatchers_;
    TChangedArea gathered_;  // changes the watchers have not taken yet
    // As many as a watching area keeps: a batch's rectangles reach OnChange
    // as the batch gathered them.
    std::array<TRect, TChangedArea::MaxRects> lastChange_{};
    size_t lastChangeCount_ = 0;
};
