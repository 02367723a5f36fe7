// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings played through the capture window: video files, multi-page TIFF
// files and folders of numbered pictures.
#include "CaptureTestSupport.h"
#include "RecordingTestFiles.h"

#include "platform/capture/CaptureWindowState.h"
#include "platform/capture/VfwCapture.h"
#include "platform/capture/FrameLayout.h"
#include "platform/capture/fake/TFakeCapture.h"
#include "platform/capture/recording/FrameConversion.h"
#include "platform/capture/recording/RecordingFile.h"
#include "platform/capture/recording/TMatroskaWriter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QBuffer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>

namespace {

// Zeroes the bytes of frame `number` (1 = the first) of an AVI file's video
// stream; false when the file has no such frame.
bool WipeAviFrame(const std::string& file, int number)
{
    // Opened for reading and writing so that the damage is written back into the same file.
    QFile damaged(QString::fromStdString(file));
    if (!damaged.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = damaged.readAll();
    qsizetype at = -1;
    // Each pass searches from just past the previous hit, starting at 0, so number 3 finds the
    // third "00dc" chunk id, which is the AVI id for compressed video data of stream 0.
    for (int chunk = 0; chunk < number; ++chunk)
        at = bytes.indexOf("00dc", at + 1);
    if (at < 0)
        return false;
    // The chunk size is the little-endian value after the four-byte id. Only its low three bytes
    // are read, which is enough for chunks under 16 MiB; for example, bytes 0x10 0x02 0x00 give
    // 528.
    const qsizetype length =
        qsizetype(uint8_t(bytes[at + 4]) | uint8_t(bytes[at + 5]) << 8 | uint8_t(bytes[at + 6]) << 16);
    // The payload begins 8 bytes after the id (4 bytes of id and 4 of size). The loop also stops
    // at the end of the buffer if the claimed size runs past it.
    for (qsizetype i = at + 8; i < at + 8 + length && i < bytes.size(); ++i)
        bytes[i] = 0;
    // The whole buffer is written back from the start at its original length, so the file keeps
    // its size; the result is true only when every byte was written.
    damaged.seek(0);
    return damaged.write(bytes) == bytes.size();
}

// Fixture for capture-window playback. Each test gets its own temporary folder, the fake capture,
// the recorders of messages and frames, and a parent widget that the created windows are children
// of.
class RecordingTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const
    {
        // Creates nothing; it only joins the name to the temporary folder.
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }

    std::string Folder(const std::string& name) const
    {
        // The result of mkdir is ignored, so a folder that already exists is simply reused.
        QDir(dir_.path()).mkdir(QString::fromStdString(name));
        return Path(name);
    }

    // A window connected to `file`, frames going to the recorder at 1 ms.
    HWND Connected(const std::string& file)
    {
        const HWND window = capCreateCaptureWindowA(nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, &parent_, 1);
        // A file that cannot be played throws here and the exception leaves the test. ConnectError
        // is the variant that catches it.
        capDriverConnectFile(window, file, nullptr);
        capSetCallbackOnFrame(window, &FrameRecorder::Callback);
        // A 1 ms rate lets playback run as fast as the event pump allows.
        capPreviewRate(window, 1);
        return window;
    }

    static TPlaybackPosition Position(HWND window)
    {
        TPlaybackPosition position;
        // EXPECT rather than ASSERT, because this helper returns a value. On failure it records
        // the error and returns a default-constructed position.
        EXPECT_TRUE(capGetPlaybackPosition(window, &position));
        return position;
    }

    // Plays to the end; false when it did not end.
    bool PlayToEnd(HWND window)
    {
        capPreview(window, true);
        // Both conditions are needed: the position must report the end, and streaming must have
        // stopped. PumpUntil gives false if that never happens.
        return PumpUntil([&] { return Position(window).Ended && !CaptureWindowState(window)->Streaming; });
    }

    // The message of the error that connecting `file` throws.
    std::string ConnectError(const std::string& file)
    {
        const HWND window = capCreateCaptureWindowA(nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, &parent_, 1);
        try {
            // Unlike Connected, the failure is caught here and its message returned, and the test
            // then checks that the window did not stay connected.
            capDriverConnectFile(window, file, nullptr);
        } catch (const std::runtime_error& error) {
            EXPECT_FALSE(CaptureWindowState(window)->Connected);
            return error.what();
        }
        // An empty message when nothing was thrown makes the callers' searches for the file name
        // and reason fail.
        return {};
    }

    QTemporaryDir dir_;
    TFakeCapture fake_;
    MessageRecorder messages_;
    FrameRecorder frames_;
    QWidget parent_;
};

// One lossless kind of recording. Name becomes the test-name suffix. Write creates the recording
// in the fixture's temporary folder and returns its path. Channels and Bits are passed to
// SmallExperiment, so they must be ones the writer supports.
struct RecordingKind {
    const char* Name;
    std::function<std::string(RecordingTest&, const TExperiment&)> Write;
    int32_t Channels;
    int32_t Bits;
};

class RecordingKinds : public RecordingTest, public testing::WithParamInterface<RecordingKind> {
public:
    // Hands this fixture to the parameter's writer, which reaches Path and Folder through the
    // public using-declarations below.
    std::string Write(const TExperiment& experiment) { return GetParam().Write(*this, experiment); }
    using RecordingTest::Folder;
    using RecordingTest::Path;
};

// Declared ahead of the test so the writer helpers defined after it can be kept together with the
// instantiation list.
std::string Video(RecordingTest& test, const TExperiment& e, const char* name, const char* codec);

// Every lossless kind plays every frame once, in order, bit for bit; at the end
// it stops on the last frame, and Preview again starts from the first.
TEST_P(RecordingKinds, PlaysEveryFrameOnceInOrderAndRestartsAfterTheEnd)
{
    // Six frames, so the final position must read 6.
    const TExperiment experiment = SmallExperiment(6, GetParam().Channels, GetParam().Bits);
    const std::string file = Write(experiment);
    ASSERT_TRUE(IsRecording(file));
    const HWND window = Connected(file);
    BITMAPINFOHEADER format{};
    // The reported format must be the experiment's 32 x 24, whatever the container.
    ASSERT_EQ(capGetVideoFormat(window, &format, sizeof format), sizeof format);
    EXPECT_EQ(format.biWidth, 32);
    EXPECT_EQ(format.biHeight, 24);
    CAPDRIVERCAPS caps{};
    ASSERT_TRUE(capDriverGetCaps(window, &caps, sizeof caps));
    // A recording offers no overlay and no source or format dialogs.
    EXPECT_FALSE(caps.fHasOverlay || caps.fHasDlgVideoSource || caps.fHasDlgVideoFormat);

    // The second run checks that Preview after the end starts again from frame 1, so it must see
    // all six frames again.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        frames_.Frames.clear();
        ASSERT_TRUE(PlayToEnd(window));
        ASSERT_EQ(frames_.Frames.size(), experiment.Frames.size());
        for (size_t f = 0; f < experiment.Frames.size(); ++f)
            EXPECT_EQ(frames_.Frames[f].Bytes, ExpectedFrame(experiment, f)) << "frame " << f + 1;
        // Times come from the file or the frame's number, never the clock.
        ASSERT_GT(frames_.Frames[1].TimeCaptured, 0u);
        for (size_t f = 0; f < experiment.Frames.size(); ++f)
            EXPECT_EQ(frames_.Frames[f].TimeCaptured, f * frames_.Frames[1].TimeCaptured) << "frame " << f + 1;
        const TPlaybackPosition end = Position(window);
        EXPECT_EQ(end.Frame, 6);
        EXPECT_EQ(end.Count, 6);
        EXPECT_EQ(end.Skipped, 0u);
        EXPECT_FALSE(CaptureWindowState(window)->Preview) << "playback stops on the last frame";
        // Extra pumping after the end would expose any frame delivered late or a playback that did
        // not really stop.
        PumpEvents();
        EXPECT_EQ(frames_.Frames.size(), experiment.Frames.size()) << "nothing after the last frame";
    }
    EXPECT_TRUE(messages_.Warnings.empty());
}

std::string Video(RecordingTest& test, const TExperiment& e, const char* name, const char* codec)
{
    // The cast to RecordingKinds is needed because Path is protected in RecordingTest and is
    // public only through RecordingKinds. It holds because these helpers are called only from the
    // parameter lambdas, where the fixture is a RecordingKinds.
    const std::string path = static_cast<RecordingKinds&>(test).Path(name);
    WriteVideo(path, codec, e);
    return path;
}

std::string Tiff(RecordingTest& test, const TExperiment& e)
{
    // Every TIFF kind writes one multi-page file under the same name.
    const std::string path = static_cast<RecordingKinds&>(test).Path("stack.tif");
    WriteTiffStack(path, e);
    return path;
}

std::string Pictures(RecordingTest& test, const TExperiment& e, const char* format)
{
    // The folder is named after the format, e.g. "PNG", inside the temporary folder.
    const std::string folder = static_cast<RecordingKinds&>(test).Folder(format);
    WritePictureFolder(folder, format, e);
    return folder;
}

// Thirteen lossless kinds: FFV1 and raw video in four containers, 8- and 16-bit TIFF stacks, and
// 8-bit picture folders. The last lambda returns each kind's Name as the test-name suffix.
INSTANTIATE_TEST_SUITE_P(
    Lossless, RecordingKinds,
    // clang-format off
    testing::Values(
        RecordingKind{"Ffv1GreyMkv", [](RecordingTest& t, const TExperiment& e) { return Video(t, e, "a.mkv", "ffv1"); }, 1, 8},
        RecordingKind{"Ffv1RgbAvi", [](RecordingTest& t, const TExperiment& e) { return Video(t, e, "a.avi", "ffv1"); }, 3, 8},
        RecordingKind{"Ffv1Grey16Mkv", [](RecordingTest& t, const TExperiment& e) { return Video(t, e, "a.mkv", "ffv1"); }, 1, 16},
        RecordingKind{"RawGreyAvi", [](RecordingTest& t, const TExperiment& e) { return Video(t, e, "a.avi", "rawvideo"); }, 1, 8},
        RecordingKind{"RawRgbMov", [](RecordingTest& t, const TExperiment& e) { return Video(t, e, "a.mov", "rawvideo"); }, 3, 8},
        RecordingKind{"RawRgb48Nut", [](RecordingTest& t, const TExperiment& e) { return Video(t, e, "a.nut", "rawvideo"); }, 3, 16},
        RecordingKind{"TiffGrey8", [](RecordingTest& t, const TExperiment& e) { return Tiff(t, e); }, 1, 8},
        RecordingKind{"TiffGrey16", [](RecordingTest& t, const TExperiment& e) { return Tiff(t, e); }, 1, 16},
        RecordingKind{"TiffRgb8", [](RecordingTest& t, const TExperiment& e) { return Tiff(t, e); }, 3, 8},
        RecordingKind{"TiffRgb16", [](RecordingTest& t, const TExperiment& e) { return Tiff(t, e); }, 3, 16},
        RecordingKind{"FolderPng", [](RecordingTest& t, const TExperiment& e) { return Pictures(t, e, "PNG"); }, 1, 8},
        RecordingKind{"FolderBmp", [](RecordingTest& t, const TExperiment& e) { return Pictures(t, e, "BMP"); }, 3, 8},
        RecordingKind{"FolderTiff", [](RecordingTest& t, const TExperiment& e) { return Pictures(t, e, "TIFF"); }, 3, 8}),
    [](const testing::TestParamInfo<RecordingKind>& info) { return std::string(info.param.Name); });
// clang-format on

TEST_F(RecordingTest, LossyVideoPlaysEveryFrameInOrder)
{
    // Five 8-bit RGB frames.
    const TExperiment experiment = SmallExperiment(5, 3);
    const std::string file = Path("a.avi");
    // MJPEG loses detail, so frames are compared by their mean difference rather than bit for bit.
    WriteVideo(file, "mjpeg", experiment);
    const HWND window = Connected(file);
    ASSERT_TRUE(PlayToEnd(window));
    ASSERT_EQ(frames_.Frames.size(), 5u);
    for (size_t f = 0; f < 5; ++f) {
        const std::vector<uint8_t> expected = ExpectedFrame(experiment, f);
        double difference = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            difference += std::abs(int(frames_.Frames[f].Bytes[i]) - int(expected[i]));
        // The mean absolute difference over every byte of the frame must stay under 8 of 255.
        EXPECT_LT(difference / double(expected.size()), 8) << "frame " << f + 1;
    }
}

// Built from JPEG pictures one after the other, which the MJPEG demuxer reads
// as a video; `sizes` gives each picture's size.
std::string JpegStream(const std::string& path, const std::vector<QSize>& sizes)
{
    QFile file(QString::fromStdString(path));
    // Nothing is checked on open; a failed write shows up later, when the stream is not a
    // recording.
    file.open(QIODevice::WriteOnly);
    for (const QSize& size : sizes) {
        QImage image(size, QImage::Format_RGB888);
        // Grey everywhere, so the pictures differ only in their sizes.
        image.fill(Qt::gray);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // Each picture is encoded into memory and then appended as it is, with no container around
        // the pictures.
        image.save(&buffer, "JPG");
        file.write(buffer.data());
    }
    return path;
}

TEST_F(RecordingTest, BadRecordingsAreRefusedWithTheFileAndTheReason)
{
    // Text under a video extension, so it must be refused by its content, not its name.
    QFile text(QString::fromStdString(Path("notes.avi")));
    text.open(QIODevice::WriteOnly);
    text.write("these are no frames, only words\n");
    text.close();
    // A file of zero bytes.
    QFile empty(QString::fromStdString(Path("empty.mkv")));
    empty.open(QIODevice::WriteOnly);
    empty.close();
    const std::string noFrames = Path("none.avi");
    // A valid container with no frames, which has a reason of its own, distinct from a file that
    // is not a recording.
    WriteVideo(noFrames, "ffv1", SmallExperiment(0));
    const std::string emptyFolder = Folder("nothing");
    const std::string mixed = Folder("mixed");
    WritePictureFolder(mixed, "PNG", SmallExperiment(3));
    // Replaces the second picture with one 40 x 24 in size, so the folder mixes sizes while the
    // first picture still sets 32 x 24.
    QImage(40, 24, QImage::Format_RGB888).save(QString::fromStdString(mixed + "/frame2.png"));

    const struct {
        std::string File;
        std::string Reason;
    } cases[] = {
        {Path("notes.avi"), "it is not a recording"},
        {Path("empty.mkv"), "it is not a recording"},
        {noFrames, "it holds no frames"},
        {emptyFolder, "it holds no pictures"},
        {mixed, "picture \"frame2.png\" is 40 x 24, but the recording begins at 32 x 24"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string message = ConnectError(c.File);
        // Each message must quote the full path and contain the reason.
        EXPECT_NE(message.find("\"" + c.File + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.Reason), std::string::npos) << message;
    }
    // Failed connections only throw; the warning list stays empty.
    EXPECT_TRUE(messages_.Warnings.empty()) << "the caller shows the error, once";
}

TEST_F(RecordingTest, AFrameOfAnotherSizeStopsPlaybackWithOneWarning)
{
    // The third of four pictures is wider.
    const std::string file = JpegStream(Path("sizes.mjpeg"), {{32, 24}, {32, 24}, {40, 24}, {32, 24}});
    ASSERT_TRUE(IsRecording(file));
    const HWND window = Connected(file);
    capPreview(window, true);
    // A frame of another size ends the connection rather than being skipped, so the test waits for
    // the disconnect instead of the end.
    ASSERT_TRUE(PumpUntil([&] { return !CaptureWindowState(window)->Connected; }));
    // Only the two frames before the wider one are handed over.
    EXPECT_EQ(frames_.Frames.size(), 2u);
    ASSERT_EQ(messages_.Warnings.size(), 1u);
    EXPECT_NE(messages_.Warnings[0].find("frame 3 is 40 x 24, but the recording begins at 32 x 24"), std::string::npos)
        << messages_.Warnings[0];
}

TEST_F(RecordingTest, DamagedFramesAreSkippedAndCounted)
{
    const TExperiment experiment = SmallExperiment(5);
    const std::string folder = Folder("damaged");
    WritePictureFolder(folder, "PNG", experiment);
    QFile broken(QString::fromStdString(folder + "/frame3.png"));
    // Cut to 60 bytes so the third picture cannot be decoded.
    ASSERT_TRUE(broken.resize(60));
    const HWND window = Connected(folder);
    ASSERT_TRUE(PlayToEnd(window));
    ASSERT_EQ(frames_.Frames.size(), 4u);
    // The third frame handed over is the experiment's fourth (index 3), because the damaged one
    // was passed over.
    EXPECT_EQ(frames_.Frames[2].Bytes, ExpectedFrame(experiment, 3)) << "frame 3 skipped, frame 4 follows";
    EXPECT_EQ(Position(window).Skipped, 1u);
    // Position counts frames of the recording, the skipped one included, so it ends at 5 although
    // four were handed over.
    EXPECT_EQ(Position(window).Frame, 5);

    // A video frame that cannot be decoded: the third JPEG picture of an MJPEG
    // video is wiped.
    const std::string mjpeg = Path("damaged.avi");
    WriteVideo(mjpeg, "mjpeg", SmallExperiment(5));
    // The third video chunk of the MJPEG AVI is zeroed, so that JPEG picture cannot be decoded.
    ASSERT_TRUE(WipeAviFrame(mjpeg, 3));
    frames_.Frames.clear();
    const HWND third = Connected(mjpeg);
    ASSERT_TRUE(PlayToEnd(third));
    EXPECT_EQ(frames_.Frames.size(), 4u);
    EXPECT_EQ(Position(third).Skipped, 1u);

    // A video cut short plays what it holds and ends.
    const std::string video = Path("cut.mkv");
    WriteVideo(video, "ffv1", SmallExperiment(6));
    QFile cut(QString::fromStdString(video));
    // Keeps 60 percent of the file; for example, 1000 bytes become 600.
    ASSERT_TRUE(cut.resize(cut.size() * 6 / 10));
    frames_.Frames.clear();
    const HWND second = Connected(video);
    ASSERT_TRUE(PlayToEnd(second));
    // The bounds are loose because how many whole frames survive depends on where the cut falls in
    // the file.
    EXPECT_GE(frames_.Frames.size(), 2u);
    EXPECT_LT(frames_.Frames.size(), 6u);
}

TEST_F(RecordingTest, GrabHandsOverOneFrameWithoutPlaying)
{
    const TExperiment experiment = SmallExperiment(3);
    const std::string file = Path("stack.tif");
    WriteTiffStack(file, experiment);
    const HWND window = Connected(file);
    // Nothing has been read yet right after connecting.
    EXPECT_EQ(Position(window).Frame, 0);
    // A grab delivers exactly the first frame and does not start streaming.
    ASSERT_TRUE(capGrabFrameNoStop(window));
    ASSERT_EQ(frames_.Frames.size(), 1u);
    EXPECT_EQ(frames_.Frames[0].Bytes, ExpectedFrame(experiment, 0));
    EXPECT_FALSE(CaptureWindowState(window)->Streaming);
    // Connecting the same file again keeps it where it stands; a camera replaces it.
    capDriverConnectFile(window, file, nullptr);
    // Reconnecting the same file kept the position that the grab advanced to.
    EXPECT_EQ(Position(window).Frame, 1);
    fake_.AddDriver(0);
    ASSERT_TRUE(capDriverConnect(window, 0));
    TPlaybackPosition none;
    // Once a camera is connected there is no playback position to report.
    EXPECT_FALSE(capGetPlaybackPosition(window, &none));
}

TEST_F(RecordingTest, AVideoTellsItsRecordedFrameInterval)
{
    const std::string video = Path("a.mkv"), stack = Path("a.tif");
    WriteVideo(video, "ffv1", SmallExperiment(2));
    WriteTiffStack(stack, SmallExperiment(2));
    // The writer records 25 frames per second, which gives 0.04 s.
    EXPECT_DOUBLE_EQ(OpenRecording(video, nullptr)->FrameIntervalSeconds(), 0.04) << "written at 25 per second";
    EXPECT_EQ(OpenRecording(stack, nullptr)->FrameIntervalSeconds(), 0) << "a TIFF file does not say";

    // Played slower than recorded, the recording still hands over every frame:
    // the time between them is the recorded one.
    const HWND window = Connected(video);
    // A 200 ms preview rate is slower than the recorded 40 ms, yet the reported interval stays the
    // recorded one.
    capPreviewRate(window, 200);
    EXPECT_DOUBLE_EQ(capGetFrameInterval(window), 0.04);
}

// A recording made by the recorder keeps no frame rate, only each frame's
// time: the usual step between them is its frame interval, which the capture
// window reports as it does a container's rate (a dropped frame's longer step
// does not count).
TEST_F(RecordingTest, ARecordingWithoutARateTellsTheIntervalOfItsTimes)
{
    // One 32 x 24 plane of grey bytes for the GREY frame.
    const std::vector<uint8_t> grey(32 * 24, 90);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Only the size of this JPEG matters to the test, not its picture.
    QImage(32, 24, QImage::Format_RGB888).save(&buffer, "JPG");
    const TRawFrame frames[] = {
        {MakeFourCc('G', 'R', 'E', 'Y'), {32, 24}, grey.data(), grey.size(), 32},
        {MakeFourCc('M', 'J', 'P', 'G'),
         {32, 24},
         reinterpret_cast<const uint8_t*>(jpeg.constData()),
         size_t(jpeg.size()),
         0},
    };
    for (const TRawFrame& frame : frames) {
        // The FourCc number in the name gives each kind of frame its own file.
        const std::string file = Path("recorded" + std::to_string(frame.FourCc) + ".mkv");
        {
            // The inner scope closes the writer before the file is opened for reading.
            TMatroskaWriter writer(file);
            // Frames 4 and 9 were dropped: the first steps alone would give 25 ms more.
            for (int64_t timeMs : {0, 40, 80, 160, 200, 240, 280, 320, 400, 440, 480, 520})
                ASSERT_TRUE(writer.Write(frame, 1'000'000 + timeMs * 1000));
            // Finish is called explicitly before the writer is destroyed.
            writer.Finish();
        }
        EXPECT_DOUBLE_EQ(OpenRecording(file, nullptr)->FrameIntervalSeconds(), 0.04) << file;
        const HWND window = Connected(file);
        EXPECT_DOUBLE_EQ(capGetFrameInterval(window), 0.04) << file;
    }
}

// Seeking lands on the key frame before the frame asked for and decodes on
// from there: every frame comes out as playing up to it gives it, with its
// number and time, in videos with key frames every few frames and in ones of
// key frames only.
TEST_F(RecordingTest, SeekingGivesEachFrameAsPlayingToItDoes)
{
    // Seventeen frames, so every key-frame spacing in the cases leaves several frames between key
    // frames.
    const TExperiment experiment = SmallExperiment(17);
    const struct {
        const char* Name;
        const char* Codec;
        int KeyFrameEvery;
    } cases[] = {
        {"ffv1-every4.mkv", "ffv1", 4},
        {"ffv1-all.mkv", "ffv1", 1},
        {"mpeg4-every5.avi", "mpeg4", 5},
        {"mjpeg.avi", "mjpeg", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = Path(c.Name);
        // An empty pixel format leaves the writer's default; the last argument spaces the key
        // frames.
        WriteVideo(file, c.Codec, experiment, {}, c.KeyFrameEvery);
        const std::unique_ptr<TFrameReader> played = OpenRecording(file, nullptr);
        std::vector<std::vector<uint8_t>> frames;
        std::vector<int64_t> times;
        std::vector<uint8_t> frame(FrameBytes(played->Size()));
        // Next gives the frame's number and 0 at the end; each frame's bytes and time from plain
        // playing become the reference.
        while (played->Next(frame.data()) != 0) {
            frames.push_back(frame);
            times.push_back(played->TimeUs());
        }
        ASSERT_EQ(frames.size(), experiment.Frames.size());
        const std::unique_ptr<TFrameReader> sought = OpenRecording(file, nullptr);
        // The targets jump forwards and backwards and include the first and last frames, so a seek
        // may land before or after the current position.
        for (int32_t k : {9, 2, 17, 1, 12, 8, 16, 5}) {
            SCOPED_TRACE(k);
            sought->Seek(k);
            ASSERT_EQ(sought->Next(frame.data()), k);
            EXPECT_EQ(frame, frames[size_t(k - 1)]);
            EXPECT_EQ(sought->TimeUs(), times[size_t(k - 1)]);
            EXPECT_EQ(sought->Skipped(), 0u);
            // Frame 17 is the last, so there is no following frame to check.
            if (k < 17) {
                ASSERT_EQ(sought->Next(frame.data()), k + 1) << "playing goes on from it";
                EXPECT_EQ(frame, frames[size_t(k)]);
            }
        }
    }
    // A seek does not decode the frames before the key frame it lands on: a
    // damaged frame early in the file is not met on the way.
    const std::string damaged = Path("damaged.avi");
    WriteVideo(damaged, "mjpeg", experiment);
    // Frame 3 is damaged, and every MJPEG frame is a key frame, so seeking to 12 can start right
    // at frame 12.
    ASSERT_TRUE(WipeAviFrame(damaged, 3));
    const std::unique_ptr<TFrameReader> reader = OpenRecording(damaged, nullptr);
    reader->Seek(12);
    std::vector<uint8_t> frame(FrameBytes(reader->Size()));
    EXPECT_EQ(reader->Next(frame.data()), 12);
    // No skip means the damaged frame 3 was never decoded on the way.
    EXPECT_EQ(reader->Skipped(), 0u);
}

// The first place where `frame` is further than `tolerance` from `expected`
// ("row y, column x"), or where a padding byte is not zero; empty when none.
std::string FirstDifference(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& expected, TFrameSize size,
                            int tolerance)
{
    const size_t stride = size_t(FrameStride(size.Width));
    for (int32_t y = 0; y < size.Height; ++y) {
        // Rows are mapped bottom-up as ExpectedFrame maps them, so y in the message is the source
        // row.
        const size_t row = size_t(size.Height - 1 - y) * stride;
        for (size_t i = 0; i < stride; ++i) {
            // Pixel bytes may differ by the tolerance; padding bytes past Width * 3 must match
            // exactly, and in the expected frame they are zero.
            const int limit = i < size_t(size.Width) * 3 ? tolerance : 0;
            if (std::abs(int(frame[row + i]) - int(expected[row + i])) > limit)
                return "row " + std::to_string(y) + ", byte " + std::to_string(i) + ": " +
                    std::to_string(frame[row + i]) + " for " + std::to_string(expected[row + i]);
        }
    }
    return {};
}

// Decoders hand over pictures of every width in the usual YUV layouts, which
// libswscale converts in blocks of pixels: every column of every width comes
// out near the grey it was, and nothing is written past the frame (the
// sanitizer build watches the frame's heap block).
TEST(VideoReader, EveryWidthOfEveryLayoutConvertsWhole)
{
    QTemporaryDir dir;
    const struct {
        const char* Codec;
        const char* Format;
        const char* File;
        int Tolerance;
    } kinds[] = {
        {"rawvideo", "yuv420p", "a.nut", 3}, {"rawvideo", "yuv422p", "a.nut", 3}, {"rawvideo", "yuv444p", "a.nut", 3},
        {"rawvideo", "nv12", "a.nut", 3},    {"rawvideo", "gray", "a.nut", 0},    {"mjpeg", "yuvj420p", "a.avi", 24},
        {"mjpeg", "yuvj422p", "a.avi", 24},
    };
    // Three wide widths near full-HD, plus every width from 1 to 64 to cover each remainder of the
    // converter's pixel blocks.
    std::vector<int32_t> widths = {1366, 1919, 1921};
    for (int32_t width = 1; width <= 64; ++width)
        widths.push_back(width);
    for (const auto& kind : kinds) {
        for (const int32_t width : widths) {
            SCOPED_TRACE(std::string(kind.Codec) + " " + kind.Format + " " + std::to_string(width));
            TExperimentSetup setup;
            setup.Width = width;
            // Heights from 1 to 4 vary with the width, so odd heights are covered too.
            setup.Height = 1 + width % 4;
            setup.Frames = 1;
            setup.Noise = 0;
            setup.Darkness = 0;
            const TExperiment experiment = MakeExperiment(setup);
            const std::string file = dir.filePath(kind.File).toStdString();
            // Here the pixel format is given explicitly, so the decoder hands over the layout
            // under test.
            WriteVideo(file, kind.Codec, experiment, kind.Format);
            const std::unique_ptr<TFrameReader> reader = OpenRecording(file, nullptr);
            const TFrameSize size{setup.Width, setup.Height};
            ASSERT_EQ(reader->Size(), size);
            // The buffer is exactly FrameBytes long, so any write past the frame falls outside its
            // heap block.
            std::vector<uint8_t> frame(FrameBytes(size), 0);
            ASSERT_EQ(reader->Next(frame.data()), 1);
            // An empty string means every byte was within the tolerance.
            EXPECT_EQ(FirstDifference(frame, ExpectedFrame(experiment, 0), size, kind.Tolerance), "");
        }
    }
}

TEST(RecordingFile, StillPicturesAreNoRecordings)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("one.png"), tif = dir.filePath("one.tif");
    QImage(8, 8, QImage::Format_RGB888).save(png);
    QImage(8, 8, QImage::Format_RGB888).save(tif);
    EXPECT_FALSE(IsRecording(png.toStdString()));
    EXPECT_FALSE(IsRecording(tif.toStdString()));
    // A missing file is no recording either.
    EXPECT_FALSE(IsRecording(dir.filePath("missing.bmp").toStdString()));
    // A folder is accepted as a recording.
    EXPECT_TRUE(IsRecording(dir.path().toStdString()));
}

// Headers that claim frames far larger than any recording's (a few bytes of
// frames behind them) are refused before anything is allocated for them.
TEST(RecordingFile, HugeClaimedFramesAreRefused)
{
    // The corpus folder comes from the build through a macro.
    const std::string corpus = KORVAN_FUZZ_CORPUS;
    const struct {
        const char* File;
        const char* Reason;
    } cases[] = {
        {"/video/huge-ffv1.mkv", "its frame size 16000 x 16000 is larger than"},
        {"/video/huge-raw.avi", "its frame size 16000 x 16000 is larger than"},
        {"/video/huge.y4m", "its frame size 16000 x 16000 is larger than"},
        {"/video/huge-mjpeg.avi", "none of its frames can be read"},
        {"/tiff/huge.tif", "its frame size 32768 x 21845 is larger than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        try {
            OpenRecording(corpus + c.File, nullptr);
            // Reached only when OpenRecording returned instead of throwing.
            ADD_FAILURE() << "played";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.Reason), std::string::npos) << error.what();
        }
    }
}

// Only regular files and folders are recordings: a FIFO is not waited on, a
// device not read without end.
TEST(RecordingFile, PipesAndDevicesAreNoRecordings)
{
    QTemporaryDir dir;
    const std::string fifo = dir.filePath("frames.mkv").toStdString();
    const std::string zero = dir.filePath("zero.avi").toStdString();
    // Opening a FIFO for reading would block until a writer appears.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A symlink named like a video, pointing to a device that never ends.
    std::filesystem::create_symlink("/dev/zero", zero);
    for (const std::string& file : {fifo, zero}) {
        SCOPED_TRACE(file);
        // Both must be refused before any read: IsRecording says no, and OpenRecording throws "no
        // regular file".
        EXPECT_FALSE(IsRecording(file));
        try {
            OpenRecording(file, nullptr);
            ADD_FAILURE() << "played";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("no regular file"), std::string::npos) << error.what();
        }
    }
}

// File names are the bytes the system gives, UTF-8 or not.
TEST(RecordingFile, NamesThatAreNotUtf8AreKept)
{
    QTemporaryDir dir;
    namespace fs = std::filesystem;
    const fs::path root = dir.path().toStdString();
    const TExperiment experiment = SmallExperiment(3);
    const std::string folder = (root / "frames").string();
    fs::create_directory(folder);
    WritePictureFolder(folder, "PNG", experiment);
    for (int f = 1; f <= 3; ++f)  // "é1.png" ... in Latin-1
        fs::rename(folder + "/frame" + std::to_string(f) + ".png", folder + "/\xe9" + std::to_string(f) + ".png");
    const std::string video = (root / "vid\xe9o.mkv").string();
    WriteVideo(video, "ffv1", experiment);
    const std::string stack = (root / "pile\xe9.tif").string();
    WriteTiffStack(stack, experiment);

    // Each must give its three frames in order, then 0, with none skipped.
    for (const std::string& file : {folder, video, stack}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(IsRecording(file));
        const std::unique_ptr<TFrameReader> reader = OpenRecording(file, nullptr);
        std::vector<uint8_t> frame(FrameBytes(reader->Size()), 0);
        for (int32_t f = 1; f <= 3; ++f) {
            ASSERT_EQ(reader->Next(frame.data()), f);
            EXPECT_EQ(frame, ExpectedFrame(experiment, size_t(f - 1))) << "frame " << f;
        }
        EXPECT_EQ(reader->Next(frame.data()), 0);
        EXPECT_EQ(reader->Skipped(), 0u);
    }
}

// A relative name with a colon names a file, never a protocol of libavformat.
TEST(RecordingFile, NamesWithAColonAreFiles)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // Relative names are resolved against the temporary folder; the previous current folder is
    // restored at the end.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const TExperiment experiment = SmallExperiment(2);
    // One name holds a time with a colon, and two begin like libavformat protocol prefixes; all
    // three must open as files.
    for (const std::string name : {"take-12:30.mkv", "pipe:0.mkv", "file:x.mkv"}) {
        SCOPED_TRACE(name);
        WriteVideo(dir.filePath(QString::fromStdString(name)).toStdString(), "ffv1", experiment);
        try {
            const std::unique_ptr<TFrameReader> reader = OpenRecording(name, nullptr);
            std::vector<uint8_t> frame(FrameBytes(reader->Size()), 0);
            EXPECT_EQ(reader->Next(frame.data()), 1);
            EXPECT_EQ(frame, ExpectedFrame(experiment, 0));
        } catch (const std::runtime_error& error) {
            ADD_FAILURE() << error.what();
        }
    }
    // Restores the current folder for the tests that follow.
    QDir::setCurrent(previous);
}

TEST(RecordingFile, NaturalOrder)
{
    const struct {
        const char* A;
        const char* B;
        bool Less;
    } cases[] = {
        {"frame9.png", "frame10.png", true},
        {"frame10.png", "frame9.png", false},
        {"a2b3", "a2b10", true},
        {"img007.png", "img8.png", true},
        {"b1", "a2", false},
        {"x", "x1", true},
    };
    // Digit runs compare as numbers, so frame9 comes before frame10 and img007 before img8 (7 <
    // 8). A name that is a prefix of another comes first, so x is before x1.
    for (const auto& c : cases)
        EXPECT_EQ(NaturalLess(c.A, c.B), c.Less) << c.A << " < " << c.B;
}

TEST(FrameConversion, TheSixteenBitRuleBringsTheFirstFrameIntoEightBits)
{
    // clang-format off
    const struct {
        // The shift is the smallest that brings the largest value to 255 or less: 4095 >> 4 is
        // 255, but 4096 >> 4 is 256, so 4096 needs 5, and 65535 needs 8.
        uint16_t Largest;
        int32_t Shift;
    } cases[] = {{0, 0}, {255, 0}, {256, 1}, {4095, 4}, {4096, 5}, {65535, 8}};
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(ShiftFor16Bit(c.Largest), c.Shift) << c.Largest;
}

}  // namespace
