// The images decode, have the sizes the demo draws them at, and carry alpha where the picture
// needs it: the logo and the title over a transparent ground, sprites that fade out before their
// square's border, so no edge shows when they are added onto the picture.
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

namespace {

enum class Alpha { Opaque, Cutout, Sprite };

struct ImageCase {
    const char* file;
    int width, height;
    Alpha alpha;
};

struct Pixels {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> data{nullptr, stbi_image_free};

    const unsigned char* at(int x, int y) const { return data.get() + (static_cast<size_t>(y) * width + x) * 4; }
};

Pixels decode(const std::string& name) {
    Pixels p;
    int channels = 0;
    p.data.reset(stbi_load((std::string(DATA_DIR) + "/" + name).c_str(), &p.width, &p.height, &channels, 4));
    return p;
}

void PrintTo(const ImageCase& c, std::ostream* os) {
    *os << c.file;
}

class EveryImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(EveryImage, DecodesAtItsSize) {
    Pixels p = decode(GetParam().file);
    ASSERT_TRUE(p.data) << stbi_failure_reason();
    EXPECT_EQ(p.width, GetParam().width);
    EXPECT_EQ(p.height, GetParam().height);
}

TEST_P(EveryImage, HasAlphaWhereThePictureNeedsIt) {
    Pixels p = decode(GetParam().file);
    ASSERT_TRUE(p.data);
    int transparent = 0, opaque = 0, borderMax = 0, innerMax = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            int a = p.at(x, y)[3];
            transparent += a == 0 ? 1 : 0;
            opaque += a == 255 ? 1 : 0;
            if (x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1) {
                borderMax = std::max(borderMax, a);
            } else {
                innerMax = std::max(innerMax, a);
            }
        }
    }
    int total = p.width * p.height;
    switch (GetParam().alpha) {
    case Alpha::Opaque:
        EXPECT_EQ(opaque, total);
        break;
    case Alpha::Cutout:
        // Lettering: a transparent ground around an opaque figure.
        EXPECT_EQ(borderMax, 0);
        EXPECT_GT(transparent, total / 4);
        EXPECT_GT(opaque, total / 20);
        break;
    case Alpha::Sprite:
        // Soft: fades to nothing at the border, but bright somewhere inside.
        EXPECT_EQ(borderMax, 0);
        EXPECT_GT(innerMax, 200);
        EXPECT_LT(opaque, total / 4);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    DataFiles, EveryImage,
    ::testing::Values(ImageCase{"tech_pedestal_COL.png", 512, 512, Alpha::Opaque},
                      ImageCase{"rainbow.png", 512, 128, Alpha::Opaque}, ImageCase{"vexa.png", 640, 200, Alpha::Cutout},
                      ImageCase{"zudo.png", 1024, 512, Alpha::Cutout}, ImageCase{"0.png", 64, 64, Alpha::Sprite},
                      ImageCase{"1.png", 64, 64, Alpha::Sprite}, ImageCase{"ps.png", 64, 64, Alpha::Sprite},
                      ImageCase{"hex.png", 256, 256, Alpha::Opaque}),
    [](const ::testing::TestParamInfo<ImageCase>& info) {
        std::string name = info.param.file;
        name = name.substr(0, name.find('.'));
        return std::isdigit(static_cast<unsigned char>(name[0])) ? "sprite" + name : name;
    });

// The emblem's texture coordinates wrap once round it: the rainbow's left and right columns must
// meet without a visible step.
TEST(RainbowImage, TilesAcrossTheSeam) {
    Pixels p = decode("rainbow.png");
    ASSERT_TRUE(p.data);
    int worst = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int c = 0; c < 3; ++c) {
            worst = std::max(worst, std::abs(p.at(0, y)[c] - p.at(p.width - 1, y)[c]));
        }
    }
    EXPECT_LE(worst, 12);
}

} // namespace
