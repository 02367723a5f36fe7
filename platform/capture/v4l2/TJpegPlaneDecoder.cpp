// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/v4l2/TJpegPlaneDecoder.h"

#include "platform/capture/FrameLayout.h"
#include "platform/capture/v4l2/JpegYccRows.h"

#include "platform/capture/v4l2/TJpegJumpingErrors.h"

#include <algorithm>

namespace {

// Whether libjpeg would decode the picture by its smooth 2:1 upsampling of
// both chroma planes across (4:2:2) or across and down (4:2:0), from YCbCr.
bool Suits(const jpeg_decompress_struct& info, TFrameSize size)
{
    if (info.image_width != JDIMENSION(size.Width) || info.image_height != JDIMENSION(size.Height) ||
        info.num_components != 3 || info.jpeg_color_space != JCS_YCbCr || info.data_precision != 8)
        return false;
    const jpeg_component_info* c = info.comp_info;
    const bool lumaHalves = c[0].h_samp_factor == 2 && (c[0].v_samp_factor == 1 || c[0].v_samp_factor == 2);
    const bool chromaWhole =
        c[1].h_samp_factor == 1 && c[1].v_samp_factor == 1 && c[2].h_samp_factor == 1 && c[2].v_samp_factor == 1;
    // Narrower chroma is repeated, not smoothed, by libjpeg.
    return lumaHalves && chromaWhole && c[1].downsampled_width > 2;
}

// Where the rows of the three planes are, and how the chroma is spread. The
// planes hold the last two rows of MCUs: row y of a plane is at y modulo
// twice its rows in a row of MCUs.
struct TPlaneRows {
    uint8_t* const* Luma;
    uint8_t* const* Cb;
    uint8_t* const* Cr;
    int32_t Vertical;  // output rows per chroma row: 1 or 2
    int32_t ChromaWidth, ChromaHeight;

    int32_t LumaRing() const { return 2 * Vertical * DCTSIZE; }
    static constexpr int32_t ChromaRing = 2 * DCTSIZE;
};

// Output rows first .. last - 1, `width` pixels each.
void ConvertRows(const TPlaneRows& planes, int32_t width, uint8_t* const* rows, int32_t first, int32_t last)
{
    const JpegYccRows::TRow row = JpegYccRows::Active().Row;
    const bool halvedDown = planes.Vertical == 2;
    for (int32_t y = first; y < last; ++y) {
        const int32_t near = y / planes.Vertical;
        // The chroma row on the output row's side of its own: above for the
        // upper row of a pair, below for the lower, the end row at the ends.
        const int32_t far = !halvedDown ? near
            : y % 2 == 0                ? std::max(near - 1, 0)
                                        : std::min(near + 1, planes.ChromaHeight - 1);
        const int32_t nearRow = near % TPlaneRows::ChromaRing;
        const int32_t farRow = far % TPlaneRows::ChromaRing;
        JpegYccRows::TChroma chroma{planes.Cb[nearRow],
                                    planes.Cb[farRow],
                                    planes.Cr[nearRow],
                                    planes.Cr[farRow],
                                    planes.ChromaWidth,
                                    halvedDown ? JpegYccRows::kHalvedBothWaysLeft : JpegYccRows::kHalvedAcrossLeft,
                                    halvedDown ? JpegYccRows::kHalvedBothWaysRight : JpegYccRows::kHalvedAcrossRight};
        row(planes.Luma[y % planes.LumaRing()], chroma, rows[y], width);
    }
}

}  // namespace

void TJpegPlaneDecoder::TPlane::Resize(size_t stride, size_t rows)
{
    if (Stride != stride || Rows.size() != rows) {
        Samples.resize(stride * rows);
        Rows.resize(rows);
        for (size_t y = 0; y < rows; ++y)
            Rows[y] = Samples.data() + y * stride;
        Stride = stride;
    }
}

// Nothing here has a destructor: the jump leaves only libjpeg's own state,
// which jpeg_destroy_decompress frees.
TJpegPlaneDecoder::TResult TJpegPlaneDecoder::Decode(const uint8_t* data, size_t bytes, TFrameSize size,
                                                     uint8_t* const* rows, bool stopOnWarning)
{
    if (data == nullptr || rows == nullptr || bytes == 0 || bytes > 0xFFFFFFFFu || FrameBytes(size) == 0)
        return TResult::Declined;
    jpeg_decompress_struct info{};
    TJpegJumpingErrors errors{};
    errors.Attach(info, stopOnWarning);
    // Set once rows may be written to; volatile, as the jump reads it.
    volatile bool writing = false;
    if (setjmp(errors.Jump) != 0) {
        jpeg_destroy_decompress(&info);
        return writing ? TResult::Failed : TResult::Declined;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(bytes));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !Suits(info, size)) {
        jpeg_destroy_decompress(&info);
        return TResult::Declined;
    }
    info.raw_data_out = TRUE;
    writing = true;
    jpeg_start_decompress(&info);

    // Each plane holds two whole rows of MCUs, as libjpeg writes them: the
    // one decoded last and the one before, whose last chroma row the first
    // output rows of the next one take.
    const int32_t vertical = info.max_v_samp_factor;
    const int32_t bandRows = vertical * DCTSIZE;
    JSAMPARRAY bands[3];
    for (int c = 0; c < 3; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        planes_[c].Resize(size_t(component.width_in_blocks) * DCTSIZE, 2 * size_t(component.v_samp_factor) * DCTSIZE);
    }
    const TPlaneRows planes{planes_[0].Rows.data(),
                            planes_[1].Rows.data(),
                            planes_[2].Rows.data(),
                            vertical,
                            int32_t(info.comp_info[1].downsampled_width),
                            int32_t(info.comp_info[1].downsampled_height)};

    // A row of MCUs at a time; an output row is converted once the chroma row
    // next to its own is decoded too.
    int32_t converted = 0;
    while (info.output_scanline < info.output_height) {
        const size_t band = info.output_scanline / JDIMENSION(bandRows);
        for (int c = 0; c < 3; ++c)
            bands[c] = planes_[c].Rows.data() + band % 2 * size_t(info.comp_info[c].v_samp_factor) * DCTSIZE;
        if (jpeg_read_raw_data(&info, bands, JDIMENSION(bandRows)) == 0)
            break;
        const bool last = info.output_scanline >= info.output_height;
        const int32_t ready = last ? size.Height : int32_t(info.output_scanline) - (vertical - 1);
        ConvertRows(planes, size.Width, rows, converted, ready);
        converted = ready;
    }
    // Reading on to the end marker only looks for damage past the last row,
    // which changes no pixel: where warnings are read past, it is left out
    // (it fails on a frame cut off in transfer), as in DecodeJpegRows.
    const bool whole = converted == size.Height;
    if (whole && stopOnWarning)
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return whole ? TResult::Decoded : TResult::Failed;
}
