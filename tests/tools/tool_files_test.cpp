// How the tools treat the files they are given: only regular files are read,
// damaged images are refused, an output never replaces an input, and
// writing leaves nothing behind and keeps what the user expects of the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <zlib.h>

#include "image_io.h"
#include "tool_run.h"

namespace fs = std::filesystem;

namespace {

std::string ToolPath(const std::string &name)
{
#if defined(_WIN32)
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string self(path, n);
    return self.substr(0, self.find_last_of("\\/") + 1) + name + ".exe";
#else
    if (name == "zuinterlace")
        return ZI_TOOL;
    if (name == "zusim")
        return ZS_TOOL;
    return ZD_TOOL;
#endif
}

// Runs a tool, in folder when one is given; natively under a time limit, so
// that a tool that waits for ever fails the test (status 124) instead of
// hanging it.
ToolRun RunTool(const std::string &tool, const std::string &args, const std::string &folder = "")
{
#if defined(_WIN32)
    const std::string into = folder.empty() ? "" : "cd /d " + folder + " && ";
    return RunCommand(into + ToolPath(tool) + " " + args, true);
#else
    const std::string into = folder.empty() ? "" : "cd " + folder + " && ";
    return RunCommand(into + "timeout -s KILL 60 " + ToolPath(tool) + " " + args, true);
#endif
}

std::string ReadAll(const std::string &path)
{
    std::string bytes;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

void WriteAll(const std::string &path, const std::string &bytes)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string BigEndian(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

std::string Chunk(const std::string &type, const std::string &data)
{
    return BigEndian(static_cast<uint32_t>(data.size())) + type + data +
           BigEndian(static_cast<uint32_t>(
               crc32(0, reinterpret_cast<const Bytef *>((type + data).data()),
                     static_cast<uInt>(type.size() + data.size()))));
}

// A picture whose pixels differ (so that its PNG file is not tiny), and the
// bytes of its PNG file.
zutool::Picture Noise(unsigned width, unsigned height)
{
    zutool::Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(static_cast<size_t>(width) * height * 4);
    uint32_t state = 12345;
    for (size_t i = 0; i < p.rgba.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        p.rgba[i] = (i % 4 == 3) ? 255 : static_cast<unsigned char>(state >> 24);
    }
    return p;
}

std::string PngBytes(const zutool::Picture &p)
{
    std::vector<unsigned char> bytes = zutool::EncodePngRgb(p);
    return std::string(bytes.begin(), bytes.end());
}

// The chunk layout of the encoder's files: signature, IHDR, IDAT, IEND.
constexpr size_t kIdatAt = 8 + 25;

TEST(ImageReading, DamagedFilesAreRefusedAndValidOnesKept)
{
    const zutool::Picture picture = Noise(16, 8);
    const std::string good = PngBytes(picture);
    std::string flipped = good;
    flipped[kIdatAt + 8 + 5] ^= 0x10;   // a byte of the compressed data
    std::string zeroType = good;
    std::memset(&zeroType[kIdatAt + 4], 0, 4);
    const std::string emptyFirstIdat =
        good.substr(0, kIdatAt) + Chunk("IDAT", "") + good.substr(kIdatAt);
    const std::string longChunk = good.substr(0, kIdatAt) + BigEndian(0x7FFFFFF0u) +
                                  good.substr(kIdatAt + 4);
    // The decoder would write the codes past the end of its table.
    std::string counts(16, '\0');
    counts[0] = char(255);
    counts[1] = 2;
    const std::string overfull = std::string("\xFF\xD8\xFF\xC4", 4) + BigEndian(2 + 17 + 257).substr(2) +
                                 std::string(1, '\0') + counts + std::string(257, '\x01') +
                                 std::string("\xFF\xD9", 2);
    struct Case {
        const char *what;
        std::string bytes;
        const char *says;   // null: read as the picture
    } cases[] = {
        {"valid", good, nullptr},
        {"an empty first IDAT chunk", emptyFirstIdat, nullptr},
        {"a flipped IDAT byte", flipped, "chunk 2 (IDAT) fails its CRC check"},
        {"a zero-byte chunk type", zeroType,
         "chunk 2 has the type '\\x00\\x00\\x00\\x00', which is not four letters"},
        {"a chunk longer than the file", longChunk, "chunk 2 (IDAT) runs past the end"},
        {"cut short", good.substr(0, good.size() - 6), "the file ends inside chunk 3"},
        {"a JPEG Huffman table of 257 codes", overfull, "a Huffman table holds 257 codes"},
        {"no image at all", "not a picture", "not a readable PNG or JPEG image: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = std::string("tool_files_image.png");
        WriteAll(path, c.bytes);
        zutool::Picture read;
        std::string error;
        const bool ok = zutool::ReadImage(path, 1e9, &read, &error);
        std::remove(path.c_str());
        if (c.says == nullptr) {
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(read.width, picture.width);
            EXPECT_EQ(read.height, picture.height);
            EXPECT_TRUE(read.rgba == picture.rgba);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find("not a readable PNG or JPEG image: "), std::string::npos) << error;
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            // Every refusal says why.
            EXPECT_GT(error.size(), std::strlen("not a readable PNG or JPEG image: ")) << error;
        }
    }
}

class ToolFiles : public testing::Test {
protected:
    void SetUp() override
    {
        const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::string("tool_files_") + info->name();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        fs::create_directories(folder_);
        display_ = In("display.zudis");
        fs::copy_file(ZS_SAMPLE_DISPLAY, display_);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    std::string In(const std::string &name) const
    {
#if defined(_WIN32)
        return folder_ + "\\" + name;
#else
        return folder_ + "/" + name;
#endif
    }
    std::string SaveView(const std::string &name, unsigned width = 32, unsigned height = 18)
    {
        std::string path = In(name);
        WriteAll(path, PngBytes(Noise(width, height)));
        return path;
    }
    // An interlaced picture of the display, for zusim.
    std::string Interlaced(const std::string &name)
    {
        std::string path = In(name);
        ToolRun run = RunTool("zuinterlace", "-q -d " + display_ + " -n 2 -o " + path);
        EXPECT_EQ(run.status, 0) << run.output;
        return path;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string folder_;
    std::string display_;
};

// A FIFO given as any input is refused at once (it would wait for a writer
// for ever), and a folder is named as such.
TEST_F(ToolFiles, InputsThatAreNoRegularFileAreRefusedAtOnce)
{
    const std::string view = SaveView("v.png");
    const std::string flat = In("flat.png");
    zutool::Picture grey = Noise(4, 4);
    for (size_t i = 0; i < grey.rgba.size(); ++i)
        grey.rgba[i] = i % 4 == 3 ? 255 : 128;
    WriteAll(flat, PngBytes(grey));
    const std::string picture = Interlaced("pic.png");
    const std::string folder = In("folder.png");
    fs::create_directories(folder);
    struct Case {
        const char *what;
        std::string tool, args, says;
    };
    std::vector<Case> cases = {
        {"a folder as the quilt", "zuinterlace", "-d " + display_ + " --quilt 1x1 " + folder,
         "quilt '" + folder + "': cannot open: it is a folder"},
        {"a folder as zusim's picture", "zusim", "-d " + display_ + " " + folder + " -o " +
         In("seen.png"), "picture '" + folder + "': cannot open: it is a folder"},
        {"a folder as the display", "zuinterlace", "-d " + folder + " " + view,
         "cannot open display type file '" + folder + "': it is a folder"},
    };
#if !defined(_WIN32)
    const std::string fifo = In("fifo.png");
    const std::string member = In("seq%d.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::copy_file(view, In("seq1.png"));
    ASSERT_EQ(mkfifo(In("seq2.png").c_str(), 0600), 0);
    const std::string notRegular = "it is not a regular file (a FIFO or a device)";
    const std::string out = " -o " + In("out.png");
    cases.insert(cases.end(), {
        {"a view", "zuinterlace", "-d " + display_ + " " + view + " " + fifo + out, notRegular},
        {"the display", "zuinterlace", "-d " + fifo + " " + view + out, notRegular},
        {"the quilt", "zuinterlace", "-d " + display_ + " --quilt 1x1 " + fifo + out, notRegular},
        {"a sequence member", "zuinterlace", "-d " + display_ + " " + member + out, notRegular},
        {"zusim's picture", "zusim", "-d " + display_ + " " + fifo + out, notRegular},
        {"zusim's display", "zusim", "-d " + fifo + " " + picture + out, notRegular},
        {"a flat view", "zusim",
         "-d " + display_ + " " + picture + " --report --flat-views " + flat + " " + fifo,
         notRegular},
        {"a record to check", "zudis", "check " + fifo, notRegular},
        {"a description to create from", "zudis", "create " + fifo + " " + In("new.zudis"),
         notRegular},
    });
#endif
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ToolRun run = RunTool(c.tool, c.args);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
    EXPECT_FALSE(fs::exists(In("out.png")));
}

// An output that is one of the inputs, by identity and not only by name, is
// refused before anything is written.
TEST_F(ToolFiles, AnOutputThatIsAnInputIsRefused)
{
    const std::string view = SaveView("v1.png");
    const std::string other = SaveView("v2.png");
    const std::string picture = Interlaced("pic.png");
    const std::string respelled = folder_ + "/./v1.png";
    // A display type file under a name the tools write pictures to.
    const std::string displayPng = In("display-file.png");
    fs::copy_file(display_, displayPng);
    struct Case {
        const char *what;
        std::string tool, args, input;
    } cases[] = {
        {"the display file", "zuinterlace", "-d " + displayPng + " -o " + displayPng, displayPng},
        {"a view", "zuinterlace", "-d " + display_ + " -o " + view + " " + view + " " + other,
         view},
        {"a view spelled otherwise", "zuinterlace",
         "-d " + display_ + " -o " + respelled + " " + view + " " + other, view},
        {"the quilt", "zuinterlace", "-d " + display_ + " --quilt 2x1 " + other + " -o " + other,
         other},
        {"zusim's picture", "zusim", "-d " + display_ + " " + picture + " -o " + picture,
         picture},
        {"zusim's display", "zusim", "-d " + displayPng + " " + picture + " -o " + displayPng,
         displayPng},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = ReadAll(c.input);
        ToolRun run = RunTool(c.tool, c.args);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("give another output file"), std::string::npos) << run.output;
        EXPECT_EQ(ReadAll(c.input), before);
    }
}

// A sequence holding more views than the tool takes is refused as a list of
// that many files is, not cut to the limit.
TEST_F(ToolFiles, TooManyViewsAreRefusedHoweverTheyAreGiven)
{
    // Run in the folder, so that 257 names fit a Windows command line.
    const std::string bytes = PngBytes(Noise(4, 4));
    std::string listed;
    for (int i = 1; i <= 300; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "s%03d.png", i);
        WriteAll(In(name), bytes);
        if (i <= 257)
            listed += std::string(" ") + name;
    }
    struct Case {
        const char *what;
        std::string views, says;
    } cases[] = {
        {"a sequence of 300", "s%03d.png", "at most 256 view images (300 given)"},
        {"257 listed", listed, "at most 256 view images (257 given)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ToolRun run = RunTool("zuinterlace", "-d display.zudis -o out.png " + c.views, folder_);
        EXPECT_EQ(run.status, 1) << run.output.substr(0, 2000);
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output.substr(0, 2000);
    }
    EXPECT_FALSE(fs::exists(In("out.png")));
}

// zusim takes only numbers that place an eye or blur a lens: NaN, infinity
// and distances far beyond any screen are usage errors, not a black picture.
TEST_F(ToolFiles, ZusimRefusesNumbersThatPlaceNoEye)
{
    const std::string picture = Interlaced("pic.png");
    for (const char *option : {"--blur nan", "--blur inf", "--eye nan", "--eye 0,inf",
                               "--eye 1e308", "--eye 0,1e308", "--eye inf,600"}) {
        SCOPED_TRACE(option);
        ToolRun run = RunTool("zusim", "-d " + display_ + " " + picture + " " + option + " -o " +
                                       In("seen.png"));
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_FALSE(fs::exists(In("seen.png")));
    }
}

// Writing a picture: a legal name of any length works, a device is written
// to as a device, the replaced file keeps its permission bits, and the
// temporary files of a writer that was killed are removed by the next one.
TEST_F(ToolFiles, WritingLeavesTheFileAsTheUserExpects)
{
    const std::string args = "-q -d " + fs::absolute(display_).string() + " -n 2 -o ";
#if defined(_WIN32)
    // NUL with any extension is the device.
    ToolRun run = RunTool("zuinterlace", args + "NUL.png", folder_);
    EXPECT_EQ(run.status, 0) << run.output;
    for (const std::string &name : Names())
        EXPECT_EQ(name.find("NUL"), std::string::npos) << name;
#else
    const std::string longest = In(std::string(251, 'l') + ".png");
    ToolRun run = RunTool("zuinterlace", args + longest);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::is_regular_file(longest));
    // A picture name that links to a device is written to the device.
    fs::create_symlink("/dev/null", In("null.png"));
    run = RunTool("zuinterlace", args + In("null.png"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::is_symlink(In("null.png")));

    const std::string out = In("out.png");
    ASSERT_EQ(RunTool("zuinterlace", args + out).status, 0);
    ASSERT_EQ(chmod(out.c_str(), 0600), 0);
    // What a writer killed with SIGKILL leaves: a partial temporary file of a
    // process that no longer runs. A running process's file stays.
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string stale = ".zutmp." + std::to_string(gone) + ".0";
    const std::string alive = ".zutmp." + std::to_string(getpid()) + ".0";
    WriteAll(In(stale), std::string(512 * 1024, 'p'));
    WriteAll(In(alive), "p");
    run = RunTool("zuinterlace", args + out);
    EXPECT_EQ(run.status, 0) << run.output;
    struct stat info;
    ASSERT_EQ(stat(out.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(In(stale)));
    EXPECT_TRUE(fs::exists(In(alive)));
#endif
}

#if !defined(_WIN32)
// A reader that closes the pipe early is reported, not a silent death by
// SIGPIPE.
TEST_F(ToolFiles, AClosedPipeIsReported)
{
    const std::string view = SaveView("big.png", 1920, 1080);
    const std::string script = In("pipe.sh");
    WriteAll(script, ToolPath("zuinterlace") + " -d " + display_ + " " + view + " " + view +
                         " -o - 2>" + In("err.txt") + " | head -c 100 >/dev/null\n"
                         "exit ${PIPESTATUS[0]}\n");
    ToolRun run = RunCommand("bash " + script);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(ReadAll(In("err.txt")).find("write failed: the reader closed the pipe"),
              std::string::npos)
        << ReadAll(In("err.txt"));
}
#endif

} // namespace
