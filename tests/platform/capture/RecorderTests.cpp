// SPDX-License-Identifier: GPL-3.0-or-later
// Recording camera frames into Matroska: what is stored comes back bit for bit
// with its capture times, write failures stop the recording and leave a file
// that plays, and a killed recorder leaves one that plays to within a second.
#include "CaptureTestSupport.h"

#include "platform/capture/FrameLayout.h"
#include "platform/capture/fake/TFakeCapture.h"
#include "platform/capture/recording/FfmpegHandles.h"
#include "platform/capture/recording/RecordingFile.h"
#include "platform/capture/recording/TRecorder.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Used at 854 to copy this process's environment for the spawned child, with the recorder variable
// added.
extern char** environ;

namespace {

// The five camera formats under test; CameraFrame picks the bytes per pixel from these, and any
// format other than MJPEG, grey and BGR is taken as two bytes per pixel (YUYV and Y16).
constexpr uint32_t kMjpeg = MakeFourCc('M', 'J', 'P', 'G');
constexpr uint32_t kYuyv = MakeFourCc('Y', 'U', 'Y', 'V');
constexpr uint32_t kGrey = MakeFourCc('G', 'R', 'E', 'Y');
constexpr uint32_t kGrey16 = MakeFourCc('Y', '1', '6', ' ');
constexpr uint32_t kBgr = MakeFourCc('B', 'G', 'R', '3');

// A camera frame: its delivered bytes and, for an uncompressed format, the
// planes a decoder must give back (rows packed).
struct TCameraFrame {
    // For MJPEG a whole JPEG file; otherwise `height` rows of BytesPerLine bytes, each ending in 8
    // bytes of 0xEE that must never reach the planes.
    std::vector<uint8_t> Raw;
    // The decoded picture the recording must give back: planes one after another, each with packed
    // rows, in the order av_image_copy_to_buffer writes them at alignment 1.
    std::vector<uint8_t> Planes;
    // Stays 0 for MJPEG, which has no rows.
    uint32_t BytesPerLine = 0;
};

// Deterministic bytes per frame, position and salt, so every frame and channel differs; the (x *
// y) >> 3 term keeps rows from being mere shifts of each other. Example: frame 0, x = 1, y = 1,
// salt 0 gives 7 + 13 = 20.
uint8_t Pattern(int frame, int x, int y, int salt)
{
    return uint8_t((x * 7 + y * 13 + frame * 29 + salt * 101 + ((x * y) >> 3)) & 0xFF);
}

// Frame `index` of a camera delivering `fourCc` at `width` x `height`; rows of
// uncompressed formats padded by 8 bytes, as drivers may.
TCameraFrame CameraFrame(uint32_t fourCc, int width, int height, int index)
{
    TCameraFrame frame;
    // MJPEG frames come from Qt's JPEG encoder at quality 80, salts 0, 1 and 2 for red, green and
    // blue; only the packet is checked, so no planes are filled.
    if (fourCc == kMjpeg) {
        QImage image(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(Pattern(index, x, y, 0), Pattern(index, x, y, 1), Pattern(index, x, y, 2)));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 80);
        frame.Raw.assign(bytes.begin(), bytes.end());
        return frame;
    }
    // One byte per pixel for grey, three for BGR, two otherwise; with 8 bytes of padding a
    // 64-pixel grey row is 72 bytes.
    const int pixelBytes = fourCc == kGrey ? 1 : fourCc == kBgr ? 3 : 2;
    frame.BytesPerLine = uint32_t(width * pixelBytes + 8);
    frame.Raw.assign(size_t(frame.BytesPerLine) * size_t(height), 0xEE);
    std::vector<uint8_t> planes[3];
    for (int y = 0; y < height; ++y) {
        uint8_t* row = frame.Raw.data() + size_t(y) * frame.BytesPerLine;
        for (int x = 0; x < width * pixelBytes; ++x)
            row[x] = Pattern(index, x, y, 3);
        // A YUYV pair at bytes 2x..2x+3 is Y0 U Y1 V: both lumas go to plane 0, U and V to planes
        // 1 and 2, giving planar 4:2:2 with packed rows; the widths used are even.
        if (fourCc == kYuyv) {
            for (int x = 0; x < width; x += 2) {
                planes[0].insert(planes[0].end(), {row[2 * x], row[2 * x + 2]});
                planes[1].push_back(row[2 * x + 1]);
                planes[2].push_back(row[2 * x + 3]);
            }
        } else if (fourCc == kBgr) {
            // The expected BGR picture has four bytes per pixel with a zero fourth byte.
            for (int x = 0; x < width; ++x)
                planes[0].insert(planes[0].end(), {row[3 * x], row[3 * x + 1], row[3 * x + 2], 0});
        } else {
            planes[0].insert(planes[0].end(), row, row + width * pixelBytes);
        }
    }
    // Y, then U, then V, matching plane order in ReadStored's copy.
    for (const std::vector<uint8_t>& plane : planes)
        frame.Planes.insert(frame.Planes.end(), plane.begin(), plane.end());
    return frame;
}

// What a Matroska file holds, read with libavformat and libavcodec directly.
struct TStoredFrame {
    int64_t PtsMs = 0;
    std::vector<uint8_t> Packet;
    std::vector<uint8_t> Planes;  // decoded, rows packed; empty for MJPEG
};

// Opens stream 0 and returns nothing if the file will not open; each packet gives one entry, its
// time in milliseconds from av_rescale_q (rounded to nearest). Frames are decoded one packet in,
// one picture out, so a codec that holds pictures back would leave Planes empty and fail the
// comparisons.
std::vector<TStoredFrame> ReadStored(const std::string& file)
{
    std::vector<TStoredFrame> frames;
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, file.c_str(), nullptr, nullptr) < 0)
        return frames;
    TAvInput input(opened);
    // Fills in stream details that the decoder setup below reads; its result is not checked.
    avformat_find_stream_info(opened, nullptr);
    const AVCodecParameters& parameters = *opened->streams[0]->codecpar;
    const bool decode = parameters.codec_id != AV_CODEC_ID_MJPEG;
    TAvCodec codec(avcodec_alloc_context3(avcodec_find_decoder(parameters.codec_id)));
    avcodec_parameters_to_context(codec.get(), &parameters);
    EXPECT_EQ(avcodec_open2(codec.get(), codec->codec, nullptr), 0);
    TAvPacket packet(av_packet_alloc());
    TAvFrame picture(av_frame_alloc());
    while (av_read_frame(opened, packet.get()) >= 0) {
        TStoredFrame frame;
        frame.PtsMs = av_rescale_q(packet->pts, opened->streams[0]->time_base, {1, 1000});
        frame.Packet.assign(packet->data, packet->data + packet->size);
        if (decode && avcodec_send_packet(codec.get(), packet.get()) == 0 &&
            avcodec_receive_frame(codec.get(), picture.get()) == 0) {
            const auto format = AVPixelFormat(picture->format);
            // Alignment 1 gives packed rows, the same layout as TCameraFrame::Planes.
            frame.Planes.resize(size_t(av_image_get_buffer_size(format, picture->width, picture->height, 1)));
            av_image_copy_to_buffer(frame.Planes.data(), int(frame.Planes.size()), picture->data, picture->linesize,
                                    format, picture->width, picture->height, 1);
        }
        // Releases the packet's data so the same packet can be filled by the next read.
        av_packet_unref(packet.get());
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Capture times with the odd microsecond and a gap (frames 4 and 5 dropped).
constexpr int64_t kTimesUs[] = {5'000'000'017, 5'000'033'372, 5'000'066'701, 5'000'100'040, 5'000'200'049};

// The result points into frame.Raw, so `frame` must outlive every use of it.
TRawFrame RawOf(uint32_t fourCc, int width, int height, const TCameraFrame& frame)
{
    return {fourCc, {width, height}, frame.Raw.data(), frame.Raw.size(), frame.BytesPerLine};
}

class RecorderTest : public testing::Test {
protected:
    // Files go into the fixture's temporary directory, removed with it when the test ends.
    std::string Path(const char* name) const { return QDir(dir_.path()).filePath(name).toStdString(); }

    QTemporaryDir dir_;
};

struct TFormatCase {
    const char* Name;
    uint32_t FourCc;
};

class RecorderFormatTest : public RecorderTest, public testing::WithParamInterface<TFormatCase> {};

TEST_P(RecorderFormatTest, GivesBackEveryFrameBitForBitWithItsCaptureTime)
{
    const uint32_t fourCc = GetParam().FourCc;
    constexpr int kWidth = 64, kHeight = 36;
    const std::string file = Path("take.mkv");
    std::vector<TCameraFrame> frames;
    {
        // Scoped so the recorder is destroyed before the file is read back.
        TRecorder recorder(file);
        for (size_t i = 0; i < std::size(kTimesUs); ++i) {
            frames.push_back(CameraFrame(fourCc, kWidth, kHeight, int(i)));
            ASSERT_TRUE(recorder.Push(RawOf(fourCc, kWidth, kHeight, frames.back()), kTimesUs[i]));
        }
        const TRecordStatus status = recorder.Stop();
        EXPECT_EQ(status.Error, "");
        EXPECT_EQ(status.Written, int64_t(frames.size()));
        EXPECT_EQ(status.Dropped, 0);
        EXPECT_GT(status.Bytes, 0);
    }
    const std::vector<TStoredFrame> stored = ReadStored(file);
    ASSERT_EQ(stored.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        // Times are counted from the first frame and rounded to milliseconds: frame 1 is
        // 5'000'033'372 - 5'000'000'017 = 33'355 µs, (33'355 + 500) / 1000 = 33 ms; frame 4 is 200
        // ms, after the gap at 100 ms.
        EXPECT_EQ(stored[i].PtsMs, (kTimesUs[i] - kTimesUs[0] + 500) / 1000) << "frame " << i;
        // MJPEG must be the camera's buffer byte for byte; other formats are compared after
        // decoding, so row padding must not be stored.
        if (fourCc == kMjpeg)
            EXPECT_TRUE(stored[i].Packet == frames[i].Raw) << "frame " << i << " is not the camera's buffer";
        else
            EXPECT_TRUE(stored[i].Planes == frames[i].Planes) << "frame " << i << " differs";
    }
    // The program plays it, at its size.
    const std::unique_ptr<TFrameReader> reader = OpenRecording(file, nullptr);
    EXPECT_EQ(reader->Size(), (TFrameSize{kWidth, kHeight}));
}

// The case name becomes the test name's suffix.
INSTANTIATE_TEST_SUITE_P(Formats, RecorderFormatTest,
                         testing::Values(TFormatCase{"Mjpeg", kMjpeg}, TFormatCase{"Yuyv", kYuyv},
                                         TFormatCase{"Grey", kGrey}, TFormatCase{"Grey16", kGrey16},
                                         TFormatCase{"Bgr", kBgr}),
                         [](const testing::TestParamInfo<TFormatCase>& info) { return info.param.Name; });

// Played back, each frame carries the time it was captured, gaps and all.
TEST_F(RecorderTest, PlaybackHandsOverTheRecordedTimes)
{
    const std::string file = Path("times.mkv");
    {
        // Scoped so the recording is finished before playback opens it; Push's results are not
        // checked here.
        TRecorder recorder(file);
        const TCameraFrame frame = CameraFrame(kGrey, 32, 24, 0);
        for (const int64_t timeUs : kTimesUs)
            recorder.Push(RawOf(kGrey, 32, 24, frame), timeUs);
    }
    QWidget parent;
    FrameRecorder frames;
    const HWND window = capCreateCaptureWindowA(nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, &parent, 1);
    ASSERT_TRUE(capDriverConnectFile(window, file, nullptr));
    capPlayAtRecordedRate(window, true);
    capSetCallbackOnFrame(window, &FrameRecorder::Callback);
    // Grabs until the capture window reports no more frames.
    while (capGrabFrameNoStop(window)) {}
    ASSERT_EQ(frames.Frames.size(), std::size(kTimesUs));
    for (size_t i = 0; i < std::size(kTimesUs); ++i)
        EXPECT_EQ(frames.Frames[i].TimeCaptured, uint64_t((kTimesUs[i] - kTimesUs[0] + 500) / 1000 * 1000));
    DestroyWindow(window);
}

TEST_F(RecorderTest, FramesThatFindTheQueueFullAreCountedAsDropped)
{
    TRecorder::TOptions options;
    // A queue of two 640 x 480 frames, filled by 200 pushes without pause, so pushes can find it
    // full; each refused push must be counted as dropped and nothing else.
    options.QueueFrames = 2;
    const TCameraFrame frame = CameraFrame(kGrey, 640, 480, 0);
    TRecorder recorder(Path("full.mkv"), options);
    int64_t pushed = 0;
    for (int i = 0; i < 200; ++i)
        pushed += recorder.Push(RawOf(kGrey, 640, 480, frame), int64_t(i) * 1000) ? 1 : 0;
    const TRecordStatus status = recorder.Stop();
    EXPECT_EQ(status.Written, pushed);
    EXPECT_EQ(status.Written + status.Dropped, 200);
    EXPECT_EQ(ReadStored(Path("full.mkv")).size(), size_t(status.Written));
}

TEST_F(RecorderTest, AFileThatCannotBeMadeIsRefusedAtOnce)
{
    // The constructor throws at once for a folder that does not exist, before any frame is pushed.
    EXPECT_THROW(TRecorder(Path("no/such/folder/take.mkv")), std::runtime_error);
}

// Records grey frames until the recording stops by itself; the frames pushed.
int RecordUntilItStops(TRecorder& recorder, const TCameraFrame& frame, int width, int height)
{
    int pushed = 0;
    // Stops as soon as the recorder reports an error, or after 5000 tries (at most a second of the
    // 200 µs pauses), which let the writer keep up.
    for (int i = 0; i < 5000 && recorder.Status().Error.empty(); ++i) {
        if (recorder.Push(RawOf(kGrey, width, height, frame), int64_t(i) * 33'000))
            ++pushed;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return pushed;
}

// What is left of a recording stopped by a write error plays, frame for frame.
void ExpectPlayable(const std::string& file, const TCameraFrame& frame, int64_t written)
{
    const std::vector<TStoredFrame> stored = ReadStored(file);
    ASSERT_FALSE(stored.empty());
    // Frames queued before the failure may not all be in the file, so fewer may be stored than
    // were written.
    EXPECT_LE(int64_t(stored.size()), written);
    for (const TStoredFrame& each : stored)
        EXPECT_TRUE(each.Planes == frame.Planes);
    const std::unique_ptr<TFrameReader> reader = OpenRecording(file, nullptr);
    std::vector<uint8_t> shown(size_t(FrameStride(reader->Size().Width)) * size_t(reader->Size().Height));
    int read = 0;
    // Next returns 0 at the end; the program's reader must find as many frames as libavformat did.
    while (reader->Next(shown.data()) != 0)
        ++read;
    EXPECT_EQ(size_t(read), stored.size());
}

// The file may grow no further (as on a full disk): the write fails with the
// system's reason, the recording stops and tells it, the file plays.
TEST_F(RecorderTest, AWriteErrorStopsTheRecordingWithTheReasonAndLeavesAPlayableFile)
{
    const TCameraFrame frame = CameraFrame(kGrey, 160, 120, 1);
    const std::string file = Path("limited.mkv");
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Ignoring SIGXFSZ makes writes past the size limit fail with EFBIG instead of ending the test
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    TRecordStatus status;
    {
        TRecorder recorder(file);
        rlimit limited = previous;
        // The 200 KiB limit is set after the constructor, so creating the file is not limited; it
        // and the signal handler are put back afterwards for the tests that follow.
        limited.rlim_cur = 200 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        RecordUntilItStops(recorder, frame, 160, 120);
        status = recorder.Stop();
        setrlimit(RLIMIT_FSIZE, &previous);
    }
    std::signal(SIGXFSZ, previousHandler);
    // The status must carry the system's own message for EFBIG.
    EXPECT_NE(status.Error.find(std::strerror(EFBIG)), std::string::npos) << status.Error;
    EXPECT_GT(status.Written, 0);
    ExpectPlayable(file, frame, status.Written);
}

// A real full disk: a small tmpfs, where the system allows mounting one.
TEST_F(RecorderTest, AFullDiskStopsTheRecordingAndLeavesAPlayableFile)
{
    const std::string mountPoint = Path("small");
    QDir(dir_.path()).mkdir("small");
    // Mounting needs privileges; where it fails the test is skipped, not failed. The 256 KiB size
    // makes writes fail with ENOSPC.
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    const TCameraFrame frame = CameraFrame(kGrey, 160, 120, 2);
    const std::string file = mountPoint + "/take.mkv";
    TRecordStatus status;
    {
        TRecorder recorder(file);
        RecordUntilItStops(recorder, frame, 160, 120);
        status = recorder.Stop();
    }
    EXPECT_NE(status.Error.find(std::strerror(ENOSPC)), std::string::npos) << status.Error;
    ExpectPlayable(file, frame, status.Written);
    ::umount2(mountPoint.c_str(), MNT_DETACH);
}

// The frames of the killed recording: YUYV, 50 a second, paced in real time.
constexpr int kKillWidth = 96, kKillHeight = 64, kKillIntervalUs = 20'000;

// Run by KillingTheRecorderLeavesAFileThatPlaysToWithinOneSecond in a process
// of its own: records until killed, telling each frame queued on stdout.
TEST(RecorderChild, RecordsUntilKilled)
{
    // Only the kill test sets this variable, so an ordinary run skips this test.
    const char* file = std::getenv("KORVAN_RECORDER_CHILD");
    if (file == nullptr)
        GTEST_SKIP() << "run by the kill test only";
    TRecorder recorder(file);
    const TCameraFrame frame = CameraFrame(kYuyv, kKillWidth, kKillHeight, 3);
    for (int i = 0; i < 100000; ++i) {
        recorder.Push(RawOf(kYuyv, kKillWidth, kKillHeight, frame), int64_t(i) * kKillIntervalUs);
        // Each index is printed and flushed after its push, so the parent reading the pipe sees it
        // at once.
        std::printf("%d\n", i);
        std::fflush(stdout);
        // 20 ms apart: 50 frames a second in real time.
        std::this_thread::sleep_for(std::chrono::microseconds(kKillIntervalUs));
    }
}

TEST_F(RecorderTest, KillingTheRecorderLeavesAFileThatPlaysToWithinOneSecond)
{
    const std::string file = Path("killed.mkv");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end; its copy of the read end is closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string variable = "KORVAN_RECORDER_CHILD=" + file;
    std::vector<char*> environment;
    for (char** each = environ; *each != nullptr; ++each)
        environment.push_back(*each);
    environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    // Runs this same test binary again, filtered to the child test alone.
    std::string self = "/proc/self/exe", filter = "--gtest_filter=RecorderChild.RecordsUntilKilled";
    char* arguments[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", &actions, nullptr, arguments, environment.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end is closed so that fgets sees the end of the pipe if the child exits.
    close(out[1]);
    // Killed once it has queued 1.5 s of frames.
    FILE* lines = fdopen(out[0], "r");
    int last = -1;
    char line[64];
    // Lines not starting with a digit are gtest's own output and are skipped; index 75 means 76
    // frames, 1.5 s at 20 ms each.
    while (last < 75 && std::fgets(line, sizeof line, lines) != nullptr)
        if (line[0] >= '0' && line[0] <= '9')
            last = std::atoi(line);
    // SIGKILL runs no destructor, so the file is left as the recorder last wrote it.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    std::fclose(lines);
    ASSERT_GE(last, 75) << "the child did not record";

    const std::vector<TStoredFrame> stored = ReadStored(file);
    ASSERT_FALSE(stored.empty());
    const TCameraFrame frame = CameraFrame(kYuyv, kKillWidth, kKillHeight, 3);
    for (size_t i = 0; i < stored.size(); ++i) {
        // The kept frames must be the first ones without a gap, each at i × 20 ms.
        EXPECT_EQ(stored[i].PtsMs, int64_t(i) * kKillIntervalUs / 1000);
        EXPECT_TRUE(stored[i].Planes == frame.Planes) << "frame " << i;
    }
    // With last = 75 the final kept frame must be at 1500 - 1000 = 500 ms or later, that is at
    // least 26 frames kept.
    EXPECT_GE(stored.back().PtsMs, int64_t(last) * kKillIntervalUs / 1000 - 1000)
        << "more than a second lost: " << stored.size() << " of " << last + 1 << " frames kept";
    const std::unique_ptr<TFrameReader> reader = OpenRecording(file, nullptr);
    EXPECT_EQ(reader->Size(), (TFrameSize{kKillWidth, kKillHeight}));
}

}  // namespace
