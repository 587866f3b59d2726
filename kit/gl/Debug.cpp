// OpenGL debug output: counts and prints driver-reported errors. See Debug.h.
#include "kit/gl/Debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kit::gl {

namespace {

int gErrorCount = 0;
bool gDebugOutput = false;
bool gHasLabels = false;

void GLAPIENTRY onDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                               const GLchar* message, const void* userParam) {
    (void)id;
    (void)length;
    (void)userParam;
    // Compiler messages about a shader's source reach the caller as kit::Exception instead.
    if (type == GL_DEBUG_TYPE_ERROR && source != GL_DEBUG_SOURCE_SHADER_COMPILER) {
        ++gErrorCount;
        std::fprintf(stderr, "kit::gl: OpenGL error: %s\n", message);
    } else if (severity == GL_DEBUG_SEVERITY_HIGH && source != GL_DEBUG_SOURCE_SHADER_COMPILER) {
        std::fprintf(stderr, "kit::gl: OpenGL: %s\n", message);
    }
}

bool debugWanted() {
#ifndef NDEBUG
    return true;
#else
    const char* env = std::getenv("KIT_GL_DEBUG");
    return env != nullptr && std::strcmp(env, "0") != 0 && env[0] != '\0';
#endif
}

} // namespace

int getErrorCount() {
    // Errors the callback already counted also sit in the error queue; count the queue only without it.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        if (!gDebugOutput) {
            ++gErrorCount;
            std::fprintf(stderr, "kit::gl: glGetError 0x%04x\n", e);
        }
    }
    return gErrorCount;
}

namespace detail {

void setupDebugOutput() {
    gHasLabels = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug");
    gDebugOutput = false;
    if (gHasLabels && debugWanted()) {
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(onDebugMessage, nullptr);
        glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
        gDebugOutput = true;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    gErrorCount = 0;
}

void objectLabel(GLenum identifier, GLuint name, const char* label) {
    if (gHasLabels && label != nullptr && label[0] != '\0')
        glObjectLabel(identifier, name, -1, label);
}

} // namespace detail

} // namespace kit::gl
