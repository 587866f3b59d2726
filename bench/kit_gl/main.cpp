// Measures the CPU cost of kit::gl's per-frame paths with a 1 x 1 framebuffer on llvmpipe (so that
// rasterisation costs next to nothing): one Batch::draw with the standard matrix uniforms and the current
// colour, the same inside the push/translate/rotate/scale/pop the effects wrap around each draw, one
// immediate-mode line of a 180-line overlay, and one drawLine. Also counts heap allocations in those
// loops, which should be none. Prints the figures; it checks nothing.
#include "kit/gl/gl.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>

namespace {

// Counts every call to the replaced global operator new, from any thread of the process; measure
// takes the difference across a timed loop, so an allocation made by another thread during that
// loop is counted too.
std::atomic<long> gAllocations{0};

} // namespace

// Replaces the global allocator so each heap allocation made through operator new is counted. A
// request of 0 bytes asks malloc for 1, so a distinct non-null pointer still comes back. A failed
// malloc throws std::bad_alloc rather than returning null.
void* operator new(std::size_t size) {
    ++gAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
// Memory from the replaced new comes from malloc, so both the plain and the sized deletes below
// must hand it back to free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

namespace gl = kit::gl;
namespace geom = kit::geom;

// With the uniform lighting at 1, the colour is scaled by the view-space normal's z clamped at 0;
// any other value passes the vertex colour through.
const char* kFogLikeVs = R"(#version 150
uniform mat4 ciModelViewProjection;
uniform mat4 ciModelView;
uniform int lighting;
in vec4 ciPosition;
in vec4 ciColor;
in vec3 ciNormal;
out vec4 vColor;
void main() {
    gl_Position = ciModelViewProjection * ciPosition;
    vec3 n = normalize((ciModelView * vec4(ciNormal, 0.0)).xyz);
    vColor = lighting == 1 ? vec4(vec3(max(n.z, 0.0)), 1.0) * ciColor : ciColor;
})";
const char* kFogLikeFs = R"(#version 150
in vec4 vColor;
out vec4 oColor;
void main() { oColor = vColor; })";

// Runs `body` `count` times after a warm-up; returns nanoseconds per run and the allocations made.
std::pair<double, long> measure(int count, const std::function<void()>& body) {
    // A warm-up of a tenth of the count runs first; with 20000 that is 2000 untimed runs, and with
    // 1000 it is 100.
    for (int i = 0; i < count / 10; ++i)
        body();
    // Waits for the warm-up's queued GPU work so it is not billed to the timed loop.
    glFinish();
    const long allocationsBefore = gAllocations;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        body();
    // Waits again so the timed span also includes the driver finishing the work the loop
    // submitted.
    glFinish();
    const auto end = std::chrono::steady_clock::now();
    // The result is the average per run: for example, 40 ms over 20000 runs gives 2000 ns.
    const double ns = std::chrono::duration<double, std::nano>(end - start).count() / count;
    return {ns, gAllocations - allocationsBefore};
}

} // namespace

int main() {
    // The last argument 0 keeps a video driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        std::fprintf(stderr, "no OpenGL context: %s\n", SDL_GetError());
        return 1;
    }
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    {
        gl::setupContext();
        // A 1 x 1 target keeps rasterisation nearly free, so the figures are mostly CPU cost.
        auto target = gl::Fbo::create(1, 1);
        target->bindFramebuffer();
        gl::viewport(0, 0, 1, 1);
        gl::setMatricesWindow(1, 1);

        auto prog = gl::GlslProg::create(gl::GlslProg::Format().vertex(kFogLikeVs).fragment(kFogLikeFs));
        prog->uniform("lighting", 1);
        auto cube = gl::Batch::create(geom::Cube(), prog);
        kit::CameraPersp camera;
        camera.setPerspective(60.0f, 1.0f, 0.1f, 1000.0f);
        camera.setEyePoint(glm::vec3(20, 15, 20));
        camera.lookAt(glm::vec3(0, 10, 0));
        // Saves the 1 x 1 window matrices before the camera replaces them. The pop after the
        // uniform loop restores them for the overlay, line, rectangle and point draws that follow.
        gl::pushMatrices();
        gl::setMatrices(camera);

        const int n = 20000;
        const auto draw = measure(n, [&] { cube->draw(); });
        // The angle grows by 0.01 each run, so every run builds a different transform.
        float angle = 0.0f;
        const auto transformed = measure(n, [&] {
            gl::pushMatrices();
            gl::translate(glm::vec3(20 * std::sin(angle), 10, 20 * std::cos(angle)));
            gl::rotate(angle, glm::vec3(1, 0, 0));
            gl::rotate(angle, glm::vec3(0, 1, 0));
            gl::scale(glm::vec3(2, 2, 2));
            gl::color(0.5f, 0.25f, 1.0f, 1.0f);
            cube->draw();
            gl::popMatrices();
            angle += 0.01f;
        });
        // Sets the same value on each run, so this shows the cost of the call itself.
        const auto uniformSet = measure(n, [&] { prog->uniform("lighting", 1); });
        gl::popMatrices();

        const int lines = 180;
        // With 20000 as the base count this runs 1000 overlays. Each overlay is 180 lines four
        // units apart (y from 0 to 716), with k switching between the two colours on every line.
        const auto overlay = measure(n / 20, [&] {
            gl::enableAlphaBlending();
            gl::lineWidth(4.0f);
            gl::begin(GL_LINES);
            for (int y = 0, k = 0; y < 4 * lines; y += 4, k = 1 - k) {
                gl::color(k == 0 ? kit::ColorA(0.15f, 0.15f, 0.15f, 0.25f) : kit::ColorA(0.25f, 0.25f, 0.25f, 0.25f));
                gl::vertex(glm::vec2(0.0f, static_cast<float>(y)));
                gl::vertex(glm::vec2(1.0f, static_cast<float>(y)));
            }
            gl::end();
            gl::disableBlending();
        });
        const auto drawLine = measure(n, [&] { gl::drawLine(glm::vec2(0, 0.5f), glm::vec2(1, 0.5f)); });
        const auto strokedRect = measure(n, [&] { gl::drawStrokedRect(kit::Rectf(0, 0, 1, 1), 2.0f); });

        // The sprite bands' per-frame upload: 100 positions into a mesh drawn in the frame before.
        auto stock = gl::getStockShader(gl::ShaderDef().color());
        // A 100-point mesh with dynamic usage and 4-component positions. The positions vector
        // matches it in size.
        auto points = gl::VboMesh::create(100, GL_POINTS,
                                          {gl::VboMesh::Layout().usage(GL_DYNAMIC_DRAW).attrib(geom::POSITION, 4)});
        std::vector<glm::vec4> positions(100, glm::vec4(0.5f, 0.5f, 0.0f, 1.0f));
        auto pointBatch = gl::Batch::create(points, stock);
        // Each run draws the mesh, so the next run's bufferAttrib writes into a buffer drawn just
        // before. uploadOnly shows the same upload without the draw.
        const auto upload = measure(n / 20, [&] {
            points->bufferAttrib(geom::POSITION, positions);
            pointBatch->draw();
        });
        const auto uploadOnly = measure(n / 20, [&] { points->bufferAttrib(geom::POSITION, positions); });

        std::printf("Batch::draw (cube, standard uniforms, current colour)      %8.0f ns  %ld allocations\n",
                    draw.first, draw.second);
        std::printf("  with push, translate, 2 x rotate, scale, colour, pop      %8.0f ns  %ld allocations\n",
                    transformed.first, transformed.second);
        std::printf("GlslProg::uniform(\"lighting\", int)                         %8.0f ns  %ld allocations\n",
                    uniformSet.first, uniformSet.second);
        // overlay.first is nanoseconds per whole overlay. Divided by 180 it gives the cost per
        // line, and divided by 1000 it gives microseconds: 90000 ns is 500 ns per line and 90 us
        // per overlay.
        std::printf("immediate mode, per line of a %d-line begin/end overlay    %8.0f ns  (%.0f us per overlay, "
                    "%ld allocations)\n",
                    lines, overlay.first / lines, overlay.first / 1000.0, overlay.second);
        std::printf("drawLine                                                   %8.0f ns  %ld allocations\n",
                    drawLine.first, drawLine.second);
        std::printf("drawStrokedRect                                            %8.0f ns  %ld allocations\n",
                    strokedRect.first, strokedRect.second);
        std::printf("bufferAttrib of 100 positions + draw (buffer in use)       %8.0f ns  %ld allocations\n",
                    upload.first, upload.second);
        std::printf("bufferAttrib of 100 positions alone                        %8.0f ns  %ld allocations\n",
                    uploadOnly.first, uploadOnly.second);
        std::printf("OpenGL errors: %d\n", gl::getErrorCount());
        // The framebuffer is unbound and every GL object is dropped before releaseContext and
        // SDL_GL_DeleteContext, while the context still exists.
        gl::Fbo::unbindFramebuffer();
        target.reset();
        cube.reset();
        prog.reset();
        pointBatch.reset();
        points.reset();
        stock.reset();
        gl::releaseContext();
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
