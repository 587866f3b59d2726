// The committed files in data/ are exactly what the generator makes: it is run into a fresh
// folder and every file is compared byte for byte. A bad output folder is refused cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The exact set the generator must write; the first test compares a fresh folder's listing with
// it, so an extra or missing file fails too.
const char* const kGenerated[] = {
    "dravel.obj", "tpl.obj", "tech_pedestal_COL.png", "rainbow.png", "vexa.png", "zudo.png", "0.png", "1.png",
    "ps.png",     "hex.png"};

// Binary mode keeps bytes untranslated; a file that cannot be opened reads as an empty string.
std::string readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

int runGenerator(const std::string& folder) {
    std::string command = std::string("'") + DATAGEN_PATH + "' '" + folder + "' >/dev/null 2>&1";
    int status = std::system(command.c_str());
    // A run ended by a signal reports -1, so it cannot pass as exit code 0 or 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TempFolder {
public:
    TempFolder() {
        char name[] = "/tmp/datagen-test-XXXXXX";
        // mkdtemp fills in the XXXXXX and creates the folder; on failure the path stays empty,
        // which the test asserts against.
        mPath = mkdtemp(name) ? name : "";
    }
    ~TempFolder() {
        for (const std::string& f : files()) {
            std::remove((mPath + "/" + f).c_str());
        }
        rmdir(mPath.c_str());
    }
    const std::string& path() const { return mPath; }
    std::set<std::string> files() const {
        std::set<std::string> names;
        if (DIR* d = opendir(mPath.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n != "." && n != "..") {
                    names.insert(n);
                }
            }
            closedir(d);
        }
        return names;
    }

private:
    std::string mPath;
};

TEST(Generator, ReproducesTheCommittedFilesExactly) {
    TempFolder out;
    ASSERT_FALSE(out.path().empty());
    ASSERT_EQ(runGenerator(out.path()), 0);
    std::set<std::string> expected(std::begin(kGenerated), std::end(kGenerated));
    EXPECT_EQ(out.files(), expected);
    for (const char* name : kGenerated) {
        std::string made = readBytes(out.path() + "/" + name);
        std::string committed = readBytes(std::string(DATA_DIR) + "/" + name);
        // Needed because a file missing from both places reads as empty on each side and would
        // compare equal.
        EXPECT_FALSE(made.empty()) << name;
        EXPECT_TRUE(made == committed) << name << " differs from data/ (run the generate_data target)";
    }
}

TEST(Generator, RefusesAMissingOutputFolder) {
    // The parent folder does not exist; the generator must end with code 1 rather than succeed or
    // die by a signal.
    EXPECT_EQ(runGenerator("/tmp/datagen-test-no-such-folder/inner"), 1);
}

} // namespace
