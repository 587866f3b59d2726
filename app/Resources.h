// What is linked into the program: the music module.
#pragma once

extern "C" {
extern const unsigned char gMusicModule[];
extern const unsigned int gMusicModule_size;
}
