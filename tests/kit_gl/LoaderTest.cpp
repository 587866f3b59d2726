// Loaders and plain helpers: OBJ meshes (counts, normals, texture coordinates, broken files), images and
// files that cannot be read, programs from files, getCenteredFit and the global random generator.
#include "kit/gl/gl.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TempFile.h"

#include <glm/geometric.hpp>

#include <cstdio>
#include <fstream>
#include <string>

using kit::Rectf;
using kit::test::GlTest;
using kit::test::messageOf;
using Fixture = kit::test::TempFile;
namespace gl = kit::gl;
namespace geom = kit::geom;

namespace {

// A unit square in the plane z = 0 as two triangles sharing an edge, and a quad face to triangulate.
const char* kSquareWithEverything = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                    "vn 0 0 1\n"
                                    "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n";
// No vt or vn lines and a single four-corner face, so the loader must split the face into two
// triangles itself, and compute normals when they are asked for; the last case below expects 4
// vertices, 6 indices, normals along +Z and no texture coordinates.
const char* kQuadPositionsOnly = "# a quad facing +Z\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n";

// Concatenates text the given number of times; it builds the files that sit just past the loader's
// limits. The reserve matters there, since times reaches kMaxElements + 1 copies.
std::string repeat(const std::string& text, size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

} // namespace

// Each case loads one of the two files with its own choice of normals, texture coordinates and
// merging, then checks the counts and which attributes the loader reports.
TEST(ObjLoaderTest, ReadsCountsNormalsAndTextureCoordinates) {
    Fixture full("square.obj", kSquareWithEverything), bare("quad.obj", kQuadPositionsOnly);
    struct Case {
        const char* name;
        const std::string& path;
        // normals, texCoords and optimize are what the loader is asked for; hasNormals and
        // hasTexCoords are what it must report back.
        bool normals, texCoords, optimize;
        size_t vertices, indices;
        bool hasNormals, hasTexCoords;
    };
    // Worked counts: the square has 4 positions but 6 face corners. Merging corners that agree in
    // position, texture coordinate and normal gives 4 vertices; without merging, each of the 6
    // corners stays its own vertex. The bare quad has no vt, so texture coordinates are asked for
    // and still reported absent.
    const Case cases[] = {
        {"shared corners merged", full.path(), true, true, true, 4, 6, true, true},
        {"every corner its own vertex", full.path(), true, true, false, 6, 6, true, true},
        {"normals and texture coordinates left out", full.path(), false, false, true, 4, 6, false, false},
        {"quad triangulated, normals computed", bare.path(), true, true, true, 4, 6, true, false},
    };
    for (const Case& c : cases) {
        kit::ObjLoader obj(kit::loadFile(c.path), c.normals, c.texCoords, c.optimize);
        EXPECT_EQ(obj.getNumVertices(), c.vertices) << c.name;
        EXPECT_EQ(obj.getNumIndices(), c.indices) << c.name;
        EXPECT_EQ(obj.hasNormals(), c.hasNormals) << c.name;
        EXPECT_EQ(obj.hasTexCoords(), c.hasTexCoords) << c.name;
        // Whatever normals the loader keeps, read from vn or computed from the quad's winding,
        // must be the unit +Z within 1e-6. The loop runs zero times when normals are left out.
        for (size_t i = 0; i < obj.getNormals().size(); i += 3) {
            const glm::vec3 n(obj.getNormals()[i], obj.getNormals()[i + 1], obj.getNormals()[i + 2]);
            EXPECT_NEAR(glm::distance(n, glm::vec3(0, 0, 1)), 0.0f, 1e-6f) << c.name;
        }
    }
    // Texture coordinates stay with their positions: the corner at (1, 1) has (1, 1).
    kit::ObjLoader obj(kit::loadFile(full.path()));
    // In the square every vt equals the x and y of its own position, so each vertex's u must equal
    // its x; a mismatch would mean texture coordinates ended up on the wrong corners.
    for (size_t v = 0; v < obj.getNumVertices(); ++v)
        EXPECT_EQ(obj.getTexCoords()[2 * v], obj.getPositions()[3 * v]);
}

// Each case writes a malformed file, loads it, and expects the message to quote the file's path
// and to name the fault, mostly with its line number.
TEST(ObjLoaderTest, BrokenFilesThrowNamingTheFileAndTheLine) {
    const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";
    struct Case {
        const char* file;
        std::string contents;
        const char* mentions;
    };
    const Case cases[] = {
        {"garbage.obj", "\x89PNG this is not a mesh\n\x01\x02\x03", "no faces"},
        {"empty.obj", "", "no faces"},
        {"bad_index.obj", kTriangle + "f 1 2 9\n", "line 4: a face refers to vertex 9 of 3"},
        {"bad_normal.obj", kTriangle + "vn 0 0 1\nf 1//1 2//1 3//4\n", "line 5: a face refers to normal 4 of 1"},
        {"bad_texcoord.obj", kTriangle + "vt 0 0\nf 1/1 2/2 3/1\n",
         "line 5: a face refers to texture coordinate 2 of 1"},
        {"bad_relative.obj", kTriangle + "f -1 -2 -4\n", "line 4: a face refers to vertex -4, but only 3 come before"},
        {"index_zero.obj", kTriangle + "f 0 1 2\n", "line 4: face corner \"0\" is not made of indices"},
        {"nan.obj", "v 0 0 0\nv nan 0 0\nv 1 1 0\nf 1 2 3\n", "line 2: coordinate \"nan\" is not a finite number"},
        {"inf.obj", kTriangle + "v 1 -inf 0\nf 1 2 4\n", "line 4: coordinate \"-inf\" is not a finite"},
        {"overflow.obj", "v 1e999 0 0\n" + kTriangle + "f 1 2 3\n", "line 1: coordinate \"1e999\" is not a finite"},
        {"nan_normal.obj", kTriangle + "vn 0 NaN 1\nf 1//1 2//1 3//1\n", "line 4: coordinate \"NaN\""},
        {"word.obj", "v 0 zero 0\n", "line 1: \"zero\" is not a number"},
        {"short_vertex.obj", kTriangle + "v 1 2\nf 1 2 3\n", "line 4: a vertex needs 3 coordinates"},
        // A file cut short in the middle of a face line.
        {"cut_face.obj", kTriangle + "f 1 2 3\nf 1 2", "line 5: a face needs at least 3 corners, this one has 2"},
        {"cut_corner.obj", kTriangle + "vn 0 0 1\nf 1//1 2//1 3/", "line 5: face corner \"3/\" is not made of"},
        {"mixed_forms.obj", kTriangle + "vn 0 0 1\nf 1//1 2//1 3\n",
         "corners \"1//1\" and \"3\" are not of the same form"},
        // Lines end at LF, CR LF or a lone CR, as the parser ends them.
        {"line_ends.obj", "v 0 0 0\r\nv 1 0 0\rv 1 inf 0\nf 1 2 3\n", "line 3: coordinate \"inf\""},
        // Finite as a double, infinite as the float the mesh keeps.
        {"float_overflow.obj", kTriangle + "v 1e39 0 0\nf 1 2 4\n", "line 4: coordinate \"1e39\" is not a finite"},
        {"most_negative_index.obj", kTriangle + "f 1 2 -9223372036854775808\n",
         "line 4: a face refers to vertex -9223372036854775808, but only 3 come before"},
        {"nul.obj", kTriangle + std::string("v 1 \0 2 3\nf 1 2 3\n", 18), "line 4: it holds a NUL byte"},
        // Bounds on what one file may ask of the loader, each just past its limit.
        {"many_corners.obj", kTriangle + "f" + repeat(" 1", kit::ObjLoader::kMaxFaceCorners + 1) + "\n",
         "line 4: a face has 65 corners, more than the 64 a face may have"},
        {"many_triangles.obj", kTriangle + repeat("f 1 2 3\n", kit::ObjLoader::kMaxElements + 1),
         "line 500004: the faces up to here make more than 500000 triangles"},
        {"many_vertices.obj", repeat("v 0 0 0\n", kit::ObjLoader::kMaxElements + 1),
         "line 500001: more than 500000 vertices"},
        {"many_line_corners.obj", kTriangle + "f 1 2 3\n" + repeat("l 1 2\n", kit::ObjLoader::kMaxElements / 2 + 1),
         "the lines and points up to here have more than 500000 corners"},
    };
    for (const Case& c : cases) {
        Fixture file(c.file, c.contents);
        // The loader is built as a temporary and thrown away; only whether its construction
        // throws, and with what text, matters here.
        const std::string what = messageOf([&] { kit::ObjLoader(kit::loadFile(file.path())); });
        EXPECT_NE(what.find("\"" + file.path() + "\""), std::string::npos) << what;
        EXPECT_NE(what.find(c.mentions), std::string::npos) << c.file << ": " << what;
    }
    // A path that does not exist and a directory: both must fail, and the message must still quote
    // the path as given.
    for (const char* path : {"no_such_mesh.obj", "."}) {
        const std::string what = messageOf([&] { kit::ObjLoader(kit::loadFile(path)); });
        EXPECT_NE(what.find("\"" + std::string(path) + "\""), std::string::npos) << what;
    }
}

// These files sit at the edges of the checks above. They cover relative and forward references,
// signed zeros and a value that underflows, extra per-vertex colours, comments, tabs and trailing
// spaces, short vt and l records, and a face with exactly kMaxFaceCorners corners. Each must load
// with the given vertex count.
TEST(ObjLoaderTest, WellFormedFilesTheCheckMustNotRefuse) {
    struct Case {
        const char* file;
        std::string contents;
        size_t vertices;
    };
    const Case cases[] = {
        {"relative.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf -3 -2 -1\n", 3},
        {"forward.obj", "f 1 2 3\nv 0 0 0\nv 1 0 0\nv 1 1 0\n", 3},
        {"signs_and_tiny.obj", "v +0 0 0\nv 1.5e+0 -0 0\nv 1 1 1e-400\nf 1 2 3\n", 3},
        {"colours_and_comments.obj", "v 0 0 0 1 0 0\nv 1 0 0 0 1 0 # red, green\nv 1 1 0 0 0 1\n\tf 1 2 3 \n", 3},
        {"texcoords_only.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0\nvt 1 0 0\nf 1/1 2/2 3/2\nl 1 2\n", 3},
        // A face with as many corners as a face may have: a fan of 62 triangles over 64 vertices.
        {"most_corners.obj",
         (repeat("v 0 0 0\nv 1 0 0\n", kit::ObjLoader::kMaxFaceCorners / 2) + "f" +
          [] {
              // Builds " 1 2 ... 64", one index for each of the 64 vertex lines written above (32
              // pairs).
              std::string corners;
              for (size_t i = 1; i <= kit::ObjLoader::kMaxFaceCorners; ++i)
                  corners += " " + std::to_string(i);
              return corners;
          }() +
          "\n"),
         64},
    };
    for (const Case& c : cases) {
        Fixture file(c.file, c.contents);
        // Running the load inside messageOf means an unexpected throw shows up as its message in
        // the failure, rather than aborting the test; the text stays "(no exception)" when the
        // lambda completes.
        const std::string what = messageOf(
            [&] { EXPECT_EQ(kit::ObjLoader(kit::loadFile(file.path())).getNumVertices(), c.vertices) << c.file; });
        EXPECT_EQ(what, "(no exception)") << c.file;
    }
}

// Tests under this fixture draw and read the window back through gl().
class LoaderGlTest : public GlTest {};

// The quad spans 0 to 1 in x and y. Scale, then translate, maps it to x from 16 to 48 and y from
// 48 down to 16, so pixel (32, 32) is its middle.
TEST_F(LoaderGlTest, ObjMeshDrawsThroughABatchWithItsNormals) {
    Fixture bare("quad_batch.obj", kQuadPositionsOnly);
    kit::ObjLoader obj(kit::loadFile(bare.path()));
    auto batch = gl::Batch::create(obj, gl::getStockShader(gl::ShaderDef().lambert()));
    EXPECT_EQ(batch->getVboMesh()->getNumVertices(), 4u);
    gl::clear(kit::ColorA(0, 0, 0, 1));
    gl::pushMatrices();
    gl::translate(glm::vec3(16, 48, 0));
    gl::scale(glm::vec3(32, -32, 1)); // y up in the file, y down on the window
    batch->draw();
    gl::popMatrices();
    EXPECT_EQ(gl().readWindow().at(32, 32), glm::u8vec4(255, 255, 255, 255));
}

// Each case runs a load that must fail; the message must name the file, or say why it failed.
TEST_F(LoaderGlTest, UnreadableImagesAndShaderFilesThrowNamingTheFile) {
    Fixture notPng("not_an_image.png", "plain text"),
        vs("ok.vert", "#version 150\nin vec4 ciPosition;\n"
                      "void main() { gl_Position = ciPosition; }\n"),
        fs("broken.frag", "#version 150\nout vec4 oColor;\nvoid main() { oColor = nothing; }\n");
    struct Case {
        std::function<void()> load;
        std::string mentions;
    };
    const Case cases[] = {
        // Run inside the checkout, the program's data/ is the checkout's, named in full.
        {[] { kit::loadImage("data/missing.png"); }, "data/missing.png\""},
        {[&] { kit::loadImage(notPng.path()); }, "\"not_an_image.png\""},
        {[&] { gl::Texture2d::create(kit::loadImage(notPng.path())); }, "cannot decode"},
        {[&] { gl::GlslProg::create(kit::loadFile(vs.path()), kit::loadFile("missing.frag")); }, "\"missing.frag\""},
        {[&] { gl::GlslProg::create(kit::loadFile(vs.path()), kit::loadFile(fs.path())); },
         "fragment shader \"broken.frag\" failed to compile"},
    };
    for (const Case& c : cases) {
        const std::string what = messageOf(c.load);
        EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
    }
}

// Worked fits into 1280 x 720. 1024 x 512 scales by min(1280/1024, 720/512) = 1.25 to 1280 x 640,
// centred at y 40. 640 x 360 expanded doubles to fill the window; without expand it keeps its size
// at (320, 180). Without expand, 2560 x 720 still shrinks by 0.5 to 1280 x 360 at y 180, so expand
// only governs enlarging. 360 x 720 scales by 1 and is centred at x (1280 - 360) / 2 = 460.
TEST(RectTest, CenteredFitKeepsProportionsAndCentres) {
    struct Case {
        Rectf image;
        bool expand;
        Rectf expected;
    };
    const Rectf window(0, 0, 1280, 720);
    const Case cases[] = {
        {Rectf(0, 0, 1024, 512), true, Rectf(0, 40, 1280, 680)},
        {Rectf(0, 0, 640, 360), true, Rectf(0, 0, 1280, 720)},
        {Rectf(0, 0, 640, 360), false, Rectf(320, 180, 960, 540)},
        {Rectf(0, 0, 2560, 720), false, Rectf(0, 180, 1280, 540)},
        {Rectf(0, 0, 360, 720), true, Rectf(460, 0, 820, 720)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.image.getCenteredFit(window, c.expand), c.expected)
            << c.image.x2 << " x " << c.image.y2 << " expand " << c.expand;
    // Converting an integer Area keeps the same four values in the same order.
    EXPECT_EQ(Rectf(kit::Area(1, 2, 3, 4)), Rectf(1, 2, 3, 4));
}

// The same seed must replay the same sequence, and every value must lie in [min, max): -5 is
// allowed, 5 never is.
TEST(RandTest, GlobalGeneratorIsFixedAndStaysInItsRange) {
    kit::Rand::randSeed(kit::Rand::kDefaultSeed);
    std::vector<float> first;
    for (int i = 0; i < 1000; ++i) {
        const float v = kit::Rand::randFloat(-5.0f, 5.0f);
        EXPECT_GE(v, -5.0f);
        EXPECT_LT(v, 5.0f);
        first.push_back(v);
    }
    kit::Rand::randSeed(kit::Rand::kDefaultSeed);
    for (float v : first)
        EXPECT_EQ(kit::Rand::randFloat(-5.0f, 5.0f), v);
    // The value is the generator's top 24 bits scaled into the range, independent of the standard library:
    // the 10000th output of std::mt19937 with the default seed 5489 is 4123659995 (fixed by the standard).
    kit::Rand::randSeed(5489);
    float v = 0.0f;
    for (int i = 0; i < 10000; ++i)
        v = kit::Rand::randFloat();
    // Shifting right by 8 keeps the top 24 bits, and dividing by 2^24 = 16777216 gives a value in
    // [0, 1). 24 bits fit exactly in a float's significand, so the comparison can be exact.
    EXPECT_EQ(v, static_cast<float>(4123659995u >> 8) / 16777216.0f);
    // Reseeds with the default, so the global generator is not left 10000 outputs into the 5489
    // sequence.
    kit::Rand::randSeed(kit::Rand::kDefaultSeed);
}
