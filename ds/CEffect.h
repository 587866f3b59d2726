// Base of every effect: a name, the span of music positions it plays in and an active flag.
// The operations do nothing here, so an effect overrides only what it needs.
#pragma once

#include "ds/Span.h"

#include <string>

namespace ds {

class CEffect {
public:
    CEffect() = default;
    virtual ~CEffect() = default;
    // Builds the effect's GPU objects and other resources; called once, by CEffectList::add.
    virtual void init() {}
    // Gives back what the effect holds outside its GPU objects; called once, at cleanup.
    virtual void release() {}
    // Per-frame simulation and off-screen passes, while the effect is on.
    virtual void update() {}
    // Per-frame drawing, while the effect is on.
    virtual void draw() {}

    void setName(std::string name) { mName = std::move(name); }
    void setActive(bool active) { mActive = active; }
    bool isActive() const { return mActive; }
    void setSpan(const Span& span) { mSpan = span; }

private:
    friend class CEffectList;

    std::string mName;
    // Every creator sets both before adding the effect; they start off and empty all the same.
    Span mSpan{};
    bool mActive = false;
};

} // namespace ds
