/*
 * Holds the demo's effects as raw pointers in the order they were added. add initialises each one,
 * sync switches effects on or off at exact music positions, getActiveEffects filters by the active
 * flag, and destruction calls release on each without deleting any.
 */
#include "ds/CEffectList.h"

#include "ds/Music.h"
#include "kit/audio/Audio.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace ds {

CEffectList::~CEffectList() {
    for (CEffect* effect : mEffects) {
        if (effect != nullptr) {
            effect->release();
        }
    }
}

void CEffectList::add(CEffect* effect) {
    if (effect == nullptr) {
        return;
    }
    mEffects.push_back(effect);
#if defined(__SANITIZE_ADDRESS__)
    // Effects are never deleted: each lives, with what it holds, until the process ends. Not a leak.
    __lsan_ignore_object(effect);
#endif
    effect->init();
}

void CEffectList::sync() {
    if (gPaused) {
        return;
    }
    // Only a sync that runs on the very start or end row switches an effect; a row that is skipped
    // leaves its flag as it was.
    const uint64_t position = kit::audio::channelGetPosition(gMusic, kit::audio::POS_MUSIC_ORDER);
    const int order = positionOrder(position);
    const int row = positionRow(position);
    for (CEffect* effect : mEffects) {
        const Span& span = effect->mSpan;
        if (order == span.startOrder && row == span.startRow) {
            effect->mActive = true;
        }
        // Checked after the start, so a span that starts and ends on the same row leaves the
        // effect off.
        if (order == span.endOrder && row == span.endRow) {
            effect->mActive = false;
        }
    }
}

std::list<CEffect*> CEffectList::getActiveEffects() {
    static std::list<CEffect*> sActiveEffects;
    sActiveEffects.clear();
    for (CEffect* effect : mEffects) {
        if (effect->mActive) {
            sActiveEffects.push_back(effect);
        }
    }
    return sActiveEffects;
}

} // namespace ds
