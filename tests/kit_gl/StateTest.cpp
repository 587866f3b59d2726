// kit::gl state and immediate drawing on llvmpipe: line widths, immediate mode, blend modes, depth
// toggles, the program guard and OpenGL error counting.
#include "kit/gl/Context.h"
#include "kit/gl/Draw.h"
#include "kit/gl/GlslProg.h"
#include "kit/gl/Wrapper.h"
#include "tests/support/GlTestContext.h"

#include <epoxy/gl.h>

using kit::ColorA;
using kit::Rectf;
using kit::test::GlTest;
namespace gl = kit::gl;

namespace {

// Rows of column x whose red channel is above half: the covered rows of a horizontal band.
std::vector<int> litRows(const kit::test::Pixels& p, int x) {
    // Rows are scanned from y = 0 upward, so the result is in ascending order and can be compared
    // directly with the lists built by range().
    std::vector<int> rows;
    for (int y = 0; y < p.height; ++y)
        if (p.at(x, y).r > 127)
            rows.push_back(y);
    return rows;
}

// Both ends are included, so range(39, 40) gives {39, 40}; if first is greater than last, the
// result is empty.
std::vector<int> range(int first, int last) {
    std::vector<int> r;
    for (int i = first; i <= last; ++i)
        r.push_back(i);
    return r;
}

// Reads the bound program from OpenGL itself, not from the kit's state, so the tests see what the
// driver will actually use.
GLint currentProgram() {
    GLint p = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &p);
    return p;
}

} // namespace

class StateTest : public GlTest {};

TEST_F(StateTest, LinesAreAsWideAsAskedInWindowPixels) {
    struct Case {
        float width;
        float y;
        std::vector<int> rows;
    };
    // A line of width w at height y covers the band y - w/2 to y + w/2, and a row is lit when its
    // centre falls inside that band. For example, width 5 at 20.5 spans 18 to 23, which lights
    // rows 18 to 22. Width 4 at 0 spans -2 to 2, and only rows 0 and 1 are inside the window.
    const Case cases[] = {{1.0f, 10.5f, {10}},       {2.0f, 40.0f, range(39, 40)}, {4.0f, 10.0f, range(8, 11)},
                          {4.0f, 0.0f, range(0, 1)}, {5.0f, 20.5f, range(18, 22)}, {8.0f, 32.0f, range(28, 35)}};
    for (const Case& c : cases) {
        gl::clear(ColorA(0, 0, 0, 1));
        gl::lineWidth(c.width);
        gl::color(ColorA(1, 0, 0, 1));
        gl::drawLine(glm::vec2(0.0f, c.y), glm::vec2(64.0f, c.y));
        // Column 32 lies well inside the line's 0 to 64 span, so the line's ends cannot affect
        // which rows are lit.
        EXPECT_EQ(litRows(gl().readWindow(), 32), c.rows) << "width " << c.width << " at y " << c.y;
    }
}

TEST_F(StateTest, ImmediateModeDrawsEachVertexInItsColourInOneDraw) {
    gl::clear(ColorA(0, 0, 0, 1));
    gl::lineWidth(4.0f);
    // The count is taken just before begin, so the difference counts only the begin/end block:
    // four vertices with a colour change must still make exactly one draw.
    const uint64_t drawsBefore = gl::context()->getDrawCallCount();
    gl::begin(GL_LINES);
    gl::color(ColorA(1, 0, 0, 1));
    gl::vertex(glm::vec2(0.0f, 10.0f));
    gl::vertex(glm::vec2(64.0f, 10.0f));
    gl::color(ColorA(0, 1, 0, 1));
    gl::vertex(glm::vec2(0.0f, 30.0f));
    gl::vertex(glm::vec3(64.0f, 30.0f, 0.0f));
    gl::end();
    EXPECT_EQ(gl::context()->getDrawCallCount(), drawsBefore + 1);
    const auto p = gl().readWindow();
    // A width of 4 around y = 10 lights rows 8 to 11, so row 9 is red. In the same way, row 29
    // lies in the band around 30. Row 20 falls between the two bands and keeps the clear colour.
    EXPECT_EQ(p.at(20, 9), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(p.at(20, 29), glm::u8vec4(0, 255, 0, 255));
    EXPECT_EQ(p.at(20, 20), glm::u8vec4(0, 0, 0, 255));
}

TEST_F(StateTest, HelpersDrawWithTheStockProgramAndPutTheCurrentOneBack) {
    auto prog = gl::GlslProg::create(gl::GlslProg::Format()
                                         .vertex("#version 150\nin vec4 ciPosition;\n"
                                                 "void main() { gl_Position = ciPosition; }\n")
                                         .fragment("#version 150\nout vec4 oColor;\n"
                                                   "void main() { oColor = vec4(0.0, 0.0, 1.0, 1.0); }\n"));
    // This program writes blue and ignores the current colour. Yellow pixels later therefore show
    // that the helpers drew with their own program, while the checks of the current program show
    // that this one was bound again afterwards.
    prog->bind();
    gl::clear(ColorA(0, 0, 0, 1));
    gl::color(1, 1, 0);
    gl::drawSolidRect(Rectf(8, 8, 16, 16));
    EXPECT_EQ(currentProgram(), static_cast<GLint>(prog->getHandle()));
    gl::drawLine(glm::vec2(0, 40.5f), glm::vec2(64, 40.5f));
    gl::begin(GL_LINES);
    gl::vertex(0, 50.5f);
    gl::vertex(64, 50.5f);
    gl::end();
    EXPECT_EQ(currentProgram(), static_cast<GLint>(prog->getHandle()));
    const auto p = gl().readWindow();
    EXPECT_EQ(p.at(12, 12), glm::u8vec4(255, 255, 0, 255));
    EXPECT_EQ(p.at(30, 40), glm::u8vec4(255, 255, 0, 255));
    EXPECT_EQ(p.at(30, 50), glm::u8vec4(255, 255, 0, 255));
    EXPECT_EQ(p.at(20, 20), glm::u8vec4(0, 0, 0, 255));
}

TEST_F(StateTest, StrokedRectangleBandIsCentredOnTheEdges) {
    struct Case {
        float width;
        std::vector<int> rows; // covered rows in column 32 of the rectangle (16, 16)-(48, 48)
    };
    const Case cases[] = {{4.0f,
                           [] {
                               // A width of 4 centres a band on each edge: 14 to 18 around y = 16
                               // lights rows 14 to 17, and 46 to 50 around y = 48 lights rows 46
                               // to 49.
                               auto r = range(14, 17);
                               auto b = range(46, 49);
                               r.insert(r.end(), b.begin(), b.end());
                               return r;
                           }()},
                          {2.0f, {15, 16, 47, 48}}};
    for (const Case& c : cases) {
        gl::clear(ColorA(0, 0, 0, 1));
        gl::color(1, 0, 0);
        gl::drawStrokedRect(Rectf(16, 16, 48, 48), c.width);
        EXPECT_EQ(litRows(gl().readWindow(), 32), c.rows) << "width " << c.width;
    }
    // A rectangle without extent still shows its stroke as a small square.
    gl::clear(ColorA(0, 0, 0, 1));
    // Centred on (32, 32), a stroke of 4 spans 30 to 34 on each axis, so column 31 has rows 30 to
    // 33 lit.
    gl::drawStrokedRect(Rectf(32, 32, 32, 32), 4.0f);
    EXPECT_EQ(litRows(gl().readWindow(), 31), range(30, 33));
}

TEST_F(StateTest, BlendModesCombineAsNamed) {
    // Destination (0.5, 0.5, 0.5); source (1, 0, 0) at alpha 0.5.
    struct Case {
        const char* name;
        void (*setup)();
        glm::u8vec4 expected;
    };
    const Case cases[] = {
        {"alpha", [] { gl::enableAlphaBlending(); }, {191, 64, 64, 191}},
        {"additive", [] { gl::enableAdditiveBlending(); }, {255, 128, 128, 255}},
        {"off after additive", [] { gl::enableAdditiveBlending(), gl::disableBlending(); }, {255, 0, 0, 128}},
        {"off by flag", [] { gl::enableAlphaBlending(), gl::enableBlending(false); }, {255, 0, 0, 128}},
        {"back on keeps additive factors",
         [] { gl::enableAdditiveBlending(), gl::disableBlending(), gl::enableBlending(true); },
         {255, 128, 128, 255}},
    };
    for (const Case& c : cases) {
        // Each case starts with blending off, so factors or enable state left by the previous case
        // cannot leak into this one.
        gl::disableBlending();
        gl::clear(ColorA(0.5f, 0.5f, 0.5f, 1.0f));
        c.setup();
        gl::color(ColorA(1, 0, 0, 0.5f));
        gl::drawSolidRect(Rectf(0, 0, 64, 64));
        const glm::u8vec4 got = gl().readWindow().at(32, 32);
        // A tolerance of 1 absorbs rounding, since 0.75 × 255 is 191.25 and 0.25 × 255 is 63.75.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1) << c.name << " channel " << i;
    }
    gl::disableBlending();
}

TEST_F(StateTest, DepthReadAndWriteToggleIndependently) {
    // A near red square first, then a far green one over it; z in window matrices runs from -1 (far) to 1.
    struct Case {
        bool read, write;
        glm::u8vec4 expected;
    };
    // Only when depth is both tested and written does the far green square fail against the red
    // square's stored depth. Without a write, no depth was stored to fail against. Without a read,
    // the square drawn last simply wins.
    const Case cases[] = {{true, true, {255, 0, 0, 255}},
                          {false, true, {0, 255, 0, 255}},
                          {true, false, {0, 255, 0, 255}},
                          {false, false, {0, 255, 0, 255}}};
    for (const Case& c : cases) {
        gl::clear(ColorA(0, 0, 0, 1));
        gl::enableDepthRead(c.read);
        gl::enableDepthWrite(c.write);
        gl::pushMatrices();
        gl::translate(0.0f, 0.0f, 0.5f);
        gl::color(1, 0, 0);
        gl::drawSolidRect(Rectf(0, 0, 64, 64));
        // The first translation places red at z = 0.5. Adding this one puts green at z = -0.5,
        // behind red.
        gl::translate(0.0f, 0.0f, -1.0f);
        gl::color(0, 1, 0);
        gl::drawSolidRect(Rectf(0, 0, 64, 64));
        gl::popMatrices();
        EXPECT_EQ(gl().readWindow().at(32, 32), c.expected) << "read " << c.read << " write " << c.write;
    }
    gl::disableDepthRead();
    gl::disableDepthWrite();
    gl::clear(ColorA(0, 0, 0, 1));
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE) << "clear keeps the depth mask";
    // Depth writing is turned back on, because this test left it off.
    gl::enableDepthWrite();
}

TEST_F(StateTest, OpenGlErrorsAreCounted) {
    ASSERT_EQ(gl::getErrorCount(), 0);
    glEnable(0x7fff); // not a capability
    EXPECT_EQ(gl::getErrorCount(), 1);
    gl().reset();
    EXPECT_EQ(gl::getErrorCount(), 0);
}

TEST_F(StateTest, ImmediateDrawingKeepsWorkingAcrossTheStreamingBuffersWrapAndGrowth) {
    // Many small draws go round the streaming buffer several times; one huge begin/end outgrows it.
    gl::clear(ColorA(0, 0, 0, 1));
    // The last 32 iterations, from i = 99968, cover each row y = i % 32 once in green. Every row
    // of the left half must therefore end green, which shows that late draws still land after the
    // buffer has wrapped many times.
    for (int i = 0; i < 100000; ++i) {
        const float y = 0.5f + static_cast<float>(i % 32);
        gl::color(i >= 100000 - 32 ? ColorA(0, 1, 0, 1) : ColorA(1, 0, 0, 1));
        gl::drawLine(glm::vec2(0.0f, y), glm::vec2(32.0f, y));
    }
    gl::begin(GL_LINES);
    // A single block of 80000 vertices, whose last 32 pairs are blue and cover rows 32 to 63 of
    // the right half.
    for (int i = 0; i < 40000; ++i) {
        const float y = 32.5f + static_cast<float>(i % 32);
        gl::color(i >= 40000 - 32 ? ColorA(0, 0, 1, 1) : ColorA(1, 0, 0, 1));
        gl::vertex(glm::vec2(32.0f, y));
        gl::vertex(glm::vec2(64.0f, y));
    }
    gl::end();
    const auto p = gl().readWindow();
    // Column 16 lies in the left half, drawn only by the separate lines, and column 48 lies in the
    // right half, drawn only by the begin/end block.
    for (int y = 0; y < 32; ++y) {
        EXPECT_EQ(p.at(16, y), glm::u8vec4(0, 255, 0, 255)) << "row " << y;
        EXPECT_EQ(p.at(48, 32 + y), glm::u8vec4(0, 0, 255, 255)) << "row " << 32 + y;
    }
}
