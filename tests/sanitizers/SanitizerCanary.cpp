// A program that fails the way the demo fails on a bad data file (a message naming the file, exit code
// 1) and makes a sanitizer report on the way: a leak, or a signed overflow. Built only with the
// sanitizers, to show that such a report fails the test that expects the orderly failure.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The only pointer to the leaked block; cleared, so that nothing reaches the block at exit.
void* volatile gLost = nullptr;

int main(int argc, char** argv) {
    const char* what = argc > 1 ? argv[1] : "";
    std::fprintf(stderr, "Error: cannot read file \"data/canary.png\": it is not a PNG file\n");
    if (std::strcmp(what, "leak") == 0) {
        gLost = std::malloc(48);
        gLost = nullptr;
    } else if (std::strcmp(what, "overflow") == 0) {
        volatile int most = INT_MAX;
        std::printf("%d\n", most + 1);
    }
    return 1;
}
