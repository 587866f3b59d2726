// The images decode through kit's loader, have the sizes the demo draws them at, and carry alpha where
// the picture needs it: the logo and the title over a transparent ground, sprites that fade out before
// their square's border, so no edge shows when they are added onto the picture. Each also becomes a
// texture, as the demo makes one, holding exactly the decoded pixels, alpha included.
#include "kit/gl/ImageIo.h"
#include "kit/gl/Texture.h"
#include "tests/support/GlTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Alpha { Opaque, Cutout, Sprite };

struct ImageCase {
    const char* file;
    int width, height;
    Alpha alpha;
};

// A decoded image with RGBA access, row 0 at the top.
struct Pixels {
    kit::ImageSourceRef image;
    int width, height;

    explicit Pixels(const std::string& name)
        : image(kit::loadImage(std::string(DATA_DIR) + "/" + name)), width(image->getWidth()),
          height(image->getHeight()) {}

    const uint8_t* at(int x, int y) const { return &image->getPixels()[(static_cast<size_t>(y) * width + x) * 4]; }
};

void PrintTo(const ImageCase& c, std::ostream* os) {
    *os << c.file;
}

class EveryImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(EveryImage, DecodesAtItsSize) {
    Pixels p(GetParam().file);
    ASSERT_EQ(p.image->getPixels().size(), static_cast<size_t>(p.width) * p.height * 4);
    EXPECT_EQ(p.width, GetParam().width);
    EXPECT_EQ(p.height, GetParam().height);
}

TEST_P(EveryImage, HasAlphaWhereThePictureNeedsIt) {
    Pixels p(GetParam().file);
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

const ImageCase kImages[] = {{"tech_pedestal_COL.png", 512, 512, Alpha::Opaque},
                             {"rainbow.png", 512, 128, Alpha::Opaque},
                             {"vexa.png", 640, 200, Alpha::Cutout},
                             {"zudo.png", 1024, 512, Alpha::Cutout},
                             {"0.png", 64, 64, Alpha::Sprite},
                             {"1.png", 64, 64, Alpha::Sprite},
                             {"ps.png", 64, 64, Alpha::Sprite},
                             {"hex.png", 256, 256, Alpha::Opaque}};

std::string caseName(const ::testing::TestParamInfo<ImageCase>& info) {
    std::string name = info.param.file;
    name = name.substr(0, name.find('.'));
    return std::isdigit(static_cast<unsigned char>(name[0])) ? "sprite" + name : name;
}

INSTANTIATE_TEST_SUITE_P(DataFiles, EveryImage, ::testing::ValuesIn(kImages), caseName);

class EveryImageTexture : public kit::test::GlTest, public ::testing::WithParamInterface<ImageCase> {};

// A texture made with the default format holds the image bottom row first; read back, it must be the
// decoded pixels exactly (an upload without alpha, or at the wrong size or stride, shows here).
TEST_P(EveryImageTexture, HoldsTheDecodedPixels) {
    Pixels p(GetParam().file);
    kit::gl::Texture2dRef texture = kit::gl::Texture2d::create(p.image);
    ASSERT_EQ(texture->getWidth(), GetParam().width);
    ASSERT_EQ(texture->getHeight(), GetParam().height);
    std::vector<uint8_t> stored(p.image->getPixels().size());
    texture->bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, stored.data());
    texture->unbind();
    const size_t row = static_cast<size_t>(p.width) * 4;
    int wrongRows = 0;
    for (int y = 0; y < p.height; ++y)
        wrongRows += std::memcmp(&stored[(p.height - 1 - y) * row], p.at(0, y), row) == 0 ? 0 : 1;
    EXPECT_EQ(wrongRows, 0);
}

INSTANTIATE_TEST_SUITE_P(DataFiles, EveryImageTexture, ::testing::ValuesIn(kImages), caseName);

// The emblem's texture coordinates wrap once round it: the rainbow's left and right columns must
// meet without a visible step.
TEST(RainbowImage, TilesAcrossTheSeam) {
    Pixels p("rainbow.png");
    int worst = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int c = 0; c < 3; ++c) {
            worst = std::max(worst, std::abs(p.at(0, y)[c] - p.at(p.width - 1, y)[c]));
        }
    }
    EXPECT_LE(worst, 12);
}

} // namespace
