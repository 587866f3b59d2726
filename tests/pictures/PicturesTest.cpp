// demo_pictures run as a process, as a developer runs it: the picture it writes is the window the right way
// up (the opening part's purple sprite band lies in the lower half, its stars in the upper), and bad
// arguments or an unwritable file end it with a message naming them and an orderly exit code.
#include "kit/gl/ImageIo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
    int code;
    std::string output; // standard output and standard error
};

Outcome runPictures(const std::string& args) {
    Outcome run{-1, ""};
    FILE* pipe = popen((std::string(DEMO_PICTURES) + " " + args + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        run.output += buffer;
    }
    const int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(Pictures, WritesTheWindowTheRightWayUp) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "demo_pictures_test_logo.png";
    std::filesystem::remove(file);
    const Outcome run = runPictures("320x180 0:40=" + file.string());
    ASSERT_EQ(run.code, 0) << run.output;
    const kit::ImageSourceRef image = kit::loadImage(file.string());
    std::filesystem::remove(file);
    ASSERT_EQ(image->getWidth(), 320);
    ASSERT_EQ(image->getHeight(), 180);
    // The noise is grey-blue (red = green); the lower band's hexagons are purple (red well above green).
    int purpleAbove = 0, purpleBelow = 0;
    const std::vector<uint8_t>& px = image->getPixels();
    for (int y = 0; y < 180; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t* p = &px[(static_cast<size_t>(y) * 320 + x) * 4];
            if (p[0] > p[1] + 30) {
                (y < 90 ? purpleAbove : purpleBelow) += 1;
            }
        }
    }
    EXPECT_GT(purpleBelow, 200);
    EXPECT_LT(purpleAbove * 10, purpleBelow) << "upside down";
}

TEST(Pictures, RefusesBadArgumentsNamingThem) {
    const struct {
        const char* args;
        int code;
        const char* says;
    } cases[] = {
        {"", 2, "usage: demo_pictures"},
        {"1280x720", 2, "usage: demo_pictures"},
        {"1280 0:0=a.png", 2, "\"1280\" is not a window size"},
        {"8x8 0:0=a.png", 2, "\"8x8\" is not a window size"},
        {"64x48 0-0=a.png", 2, "\"0-0=a.png\" is not <order>:<row>=<file.png>"},
        {"64x48 0:0=", 2, "\"0:0=\" is not <order>:<row>=<file.png>"},
        {"64x48 70000:0=a.png", 2, "\"70000:0=a.png\" is not"},
        {"64x48 0:1=/no/such/folder/a.png", 1, "cannot write /no/such/folder/a.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome run = runPictures(c.args);
        EXPECT_EQ(run.code, c.code) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

} // namespace
