// Reads one data file the way the demo reads its kind, for the bad-file table while the effect that reads
// it has not landed: an image (.png) through loadImage into a texture on a hidden OpenGL context, a mesh
// (.obj) through the OBJ loader with normals, texture coordinates and optimisation. Like the program, it
// prints kit's message and exits with 1 when the file is refused, and exits 0 when it loads.
//   load_data_file <path>
#include "kit/gl/gl.h"
#include "tests/support/GlTestContext.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: load_data_file <file.png|file.obj>\n");
        return 2;
    }
    const std::string path = argv[1];
    try {
        if (endsWith(path, ".png")) {
            kit::test::GlTestContext context;
            kit::gl::Texture2d::create(kit::loadImage(path));
            return kit::gl::getErrorCount() == 0 ? 0 : 1;
        }
        if (endsWith(path, ".obj")) {
            kit::ObjLoader mesh(kit::loadFile(path), true, true, true);
            return 0;
        }
        std::fprintf(stderr, "load_data_file: no loader for \"%s\"\n", path.c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "load_data_file: %s\n", e.what());
        return 1;
    }
}
