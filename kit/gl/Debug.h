// OpenGL debug output and object labels. When debug output is on (debug builds, or KIT_GL_DEBUG=1 in the
// environment, which the tests set), every OpenGL error the driver reports is printed on standard error
// and counted. Labels go through glObjectLabel when the context has it, so the driver's messages name
// kit's objects. Nothing here changes what is drawn.
#pragma once

#include <epoxy/gl.h>

namespace kit::gl {

// Number of OpenGL errors seen since `setupContext`: debug-output errors, plus any glGetError
// still pending when debug output is off.
int getErrorCount();

namespace detail {
// Turns debug output on when this build or the environment asks for it; resets the error count.
void setupDebugOutput();
// Gives an OpenGL object a name for debug messages (no-op without KHR_debug).
void objectLabel(GLenum identifier, GLuint name, const char* label);
} // namespace detail

} // namespace kit::gl
