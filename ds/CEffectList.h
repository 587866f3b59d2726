// The demo's effects in the order they were added. Adding an effect initialises it; sync
// switches effects on and off when the music reaches their spans' exact positions; the list
// releases every effect when it is destroyed but never deletes one.
#pragma once

#include "ds/CEffect.h"

#include <list>

namespace ds {

class CEffectList {
public:
    CEffectList() = default;
    ~CEffectList();
    CEffectList(const CEffectList&) = delete;
    CEffectList& operator=(const CEffectList&) = delete;

    // Appends the effect and calls its init; a null pointer is ignored.
    void add(CEffect* effect);
    // Switches effects by the position heard now (a read of its own); nothing while paused.
    void sync();
    // A copy of the effects that are on, in list order.
    std::list<CEffect*> getActiveEffects();

private:
    std::list<CEffect*> mEffects;
};

} // namespace ds
