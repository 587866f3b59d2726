// RAII guards for state that kit's helpers must put back: the current program.
#pragma once

#include "kit/gl/Context.h"
#include "kit/gl/GlslProg.h"

namespace kit::gl {

// Binds a program for the guard's lifetime and makes the previous one current again afterwards.
class ScopedGlslProg {
public:
    explicit ScopedGlslProg(const GlslProg& prog) : mPrevious(context()->getBoundProgram()) {
        context()->bindProgram(prog.getHandle());
    }
    explicit ScopedGlslProg(const GlslProgRef& prog) : ScopedGlslProg(*prog) {}
    ~ScopedGlslProg() { context()->bindProgram(mPrevious); }
    ScopedGlslProg(const ScopedGlslProg&) = delete;
    ScopedGlslProg& operator=(const ScopedGlslProg&) = delete;

private:
    GLuint mPrevious;
};

} // namespace kit::gl
