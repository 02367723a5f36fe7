// SPDX-License-Identifier: GPL-3.0-or-later
#include "video/TestFileDescription.h"

#include <QImage>

#include "tests/platform/profile/TempFiles.h"

namespace fs = std::filesystem;

namespace {

class TestFileDescription : public TTempFolderTest {
protected:
    // ASSERT_TRUE inside this void helper returns only from the helper, so the calling test goes
    // on after a failed save.
    void Picture(const std::string& name, int width, int height) const
    {
        // The picture is a plain gray RGB888 image of the given size, saved in the format implied
        // by the name's extension.
        QImage image(width, height, QImage::Format_RGB888);
        image.fill(Qt::gray);
        ASSERT_TRUE(image.save(QString::fromStdString(PathOf(name))));
    }

    // A folder of `frames` numbered pictures, a recording.
    void Frames(const std::string& folder, int frames) const
    {
        fs::create_directories(Folder / folder);
        // Frames are numbered from 1 as frame1.png, frame2.png and so on, each 8 x 6.
        for (int k = 1; k <= frames; ++k)
            Picture(folder + "/frame" + std::to_string(k) + ".png", 8, 6);
    }
};

// What the options dialog says beside the field, for each kind of file; the
// frames of a recording in the right Russian form.
TEST_F(TestFileDescription, SaysWhatTheFileIsAndWhereItWasFound)
{
    fs::create_directory(Folder / "samples");
    Picture("samples/_test.bmp", 640, 480);
    // The counts cover each Russian plural form twice: 1 and 21 take кадр, 3 and 22 take кадра, 5
    // and 250 take кадров.
    for (int frames : {1, 3, 5, 21, 22, 250})
        Frames("run" + std::to_string(frames), frames);
    WriteBytes(PathOf("notes.txt"), "no picture");
    // Only the two bitmap signature bytes, so a .bmp name alone does not make the file a picture.
    WriteBytes(PathOf("broken.bmp"), "BM");
    // The first data folder is never created, so _test.bmp can only be found in the second.
    const std::vector<std::string> data{PathOf("nowhere"), PathOf("samples")};
    const std::pair<std::string, QString> cases[] = {
        {"_test.bmp", "рисунок 640 x 480"},
        {PathOf("run1"), "запись, 1 кадр"},
        {PathOf("run3"), "запись, 3 кадра"},
        {PathOf("run5"), "запись, 5 кадров"},
        {PathOf("run21"), "запись, 21 кадр"},
        {PathOf("run22"), "запись, 22 кадра"},
        {PathOf("run250"), "запись, 250 кадров"},
        {PathOf("notes.txt"), "не рисунок и не запись"},
        {PathOf("broken.bmp"), "не рисунок и не запись"},
    };
    for (const auto& [name, description] : cases) {
        const TTestFileFacts facts = DescribeTestFile(name, data);
        EXPECT_EQ(facts.Description, description) << name;
        const fs::path found = fs::path(facts.Found.toStdString());
        // Every case, even a file that is neither a picture nor a recording, must give an absolute
        // Found path that exists, with Folder as its parent.
        EXPECT_TRUE(found.is_absolute() && fs::exists(found)) << name;
        EXPECT_EQ(facts.Folder.toStdString(), found.parent_path().string()) << name;
    }
}

// A name found nowhere: the browse dialog starts at the first sample folder that exists.
TEST_F(TestFileDescription, AMissingFileIsNotFoundAndBrowsingStartsAtTheSamples)
{
    fs::create_directory(Folder / "samples");
    // An empty name and an absolute path that does not exist are also not found. Folder falls back
    // to samples because the first data folder does not exist.
    for (const std::string name : {"missing.bmp", "", "/no/such/file.mkv"}) {
        const TTestFileFacts facts = DescribeTestFile(name, {PathOf("nowhere"), PathOf("samples")});
        EXPECT_EQ(facts.Description, "не найден") << name;
        EXPECT_TRUE(facts.Found.isEmpty()) << name;
        EXPECT_EQ(facts.Folder.toStdString(), PathOf("samples")) << name;
    }
}

}  // namespace
