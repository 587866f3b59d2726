// What is linked into the program: the music module.
#pragma once

#include <cstdint>

// The module's length as the demo hands it to the player; a test holds it to the linked size.
constexpr uint32_t kMusicModuleLength = 662335;

extern "C" {
extern const unsigned char gMusicModule[];
extern const unsigned int gMusicModule_size;
}
