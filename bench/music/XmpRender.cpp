// See XmpRender.h.
#include "bench/music/XmpRender.h"

#ifdef MUSIC_WITH_XMP
#include <xmp.h>
#endif

namespace music {

// Cleared first, so a module that fails to load leaves out empty.
bool renderXmp(const std::vector<uint8_t>& module, Stereo& out) {
    out.clear();
#ifdef MUSIC_WITH_XMP
    xmp_context context = xmp_create_context();
    // libxmp's memory loader takes a non-const pointer but only reads through it.
    if (xmp_load_module_from_memory(context, const_cast<uint8_t*>(module.data()), static_cast<long>(module.size())) !=
        0) {
        xmp_free_context(context);
        return false;
    }
    bool ok = xmp_start_player(context, kRate, 0) == 0;
    std::vector<int16_t> buffer(2 * 1024);
    // Each pass fills 1024 interleaved stereo frames of 16-bit samples. The loop count of 1 makes
    // the call fail once the song reaches its end, which stops the rendering. Samples are scaled
    // by 1/32768 into [-1, 1).
    while (ok && xmp_play_buffer(context, buffer.data(), static_cast<int>(buffer.size() * sizeof(int16_t)), 1) == 0)
        for (int16_t v : buffer)
            out.push_back(static_cast<float>(v) / 32768.0f);
    if (ok)
        xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
    return ok && !out.empty();
#else
    (void)module;
    return false;
#endif
}

} // namespace music
