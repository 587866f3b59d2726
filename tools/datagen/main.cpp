// datagen: writes the demo's generated data files (images and meshes) into one folder.
// Usage: datagen <output folder>. The shader files in data/ are written by hand, not here.
#include "tools/datagen/Generators.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <sys/stat.h>

int main(int argc, char** argv) {
    // Exactly one argument is accepted; exit code 2 marks misuse, and 1 marks a failure while
    // running.
    if (argc != 2) {
        std::fprintf(stderr, "usage: datagen <output folder>\n");
        return 2;
    }
    std::string dir = argv[1];
    struct stat st;
    // stat fails on a missing path and S_ISDIR rejects plain files, so the folder must already
    // exist; nothing here creates it.
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "datagen: %s is not a folder\n", dir.c_str());
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    // Each entry pairs a file name with a writer that builds its asset and saves it to the full
    // path, so assets are generated one at a time as the loop reaches them.
    const std::pair<const char*, std::function<void(const std::string&)>> files[] = {
        {"dravel.obj",
         [](const std::string& p) { makeEmblemMesh().saveObj(p, "dravel: six-pointed star gem emblem"); }},
        {"tpl.obj", [](const std::string& p) { makePedestalMesh().saveObj(p, "tpl: technical pedestal"); }},
        {"tech_pedestal_COL.png", [](const std::string& p) { makePedestalTexture().savePng(p, false); }},
        {"rainbow.png", [](const std::string& p) { makeRainbowTexture().savePng(p, false); }},
        {"vexa.png", [](const std::string& p) { makeLogo().savePng(p, true); }},
        {"zudo.png", [](const std::string& p) { makeTitle().savePng(p, true); }},
        {"0.png", [](const std::string& p) { makeSparkleSprite().savePng(p, true); }},
        {"1.png", [](const std::string& p) { makeHaloSprite().savePng(p, true); }},
        {"ps.png", [](const std::string& p) { makeGlowSprite().savePng(p, true); }},
        {"hex.png", [](const std::string& p) { makeHexTexture().savePng(p, false); }},
    };
    try {
        // Files are written in table order; the first exception ends the loop, so earlier files
        // stay written and later ones are skipped.
        for (const auto& [name, write] : files) {
            write(dir + "/" + name);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "datagen: %s\n", e.what());
        return 1;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The count is the table length, ten here, which holds because every writer must succeed to
    // reach this line.
    std::printf("datagen: wrote %zu files to %s in %.2f s\n", sizeof(files) / sizeof(files[0]), dir.c_str(), seconds);
    return 0;
}
