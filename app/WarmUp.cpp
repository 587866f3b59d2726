// Setup's warm-up. See WarmUp.h.
#include "app/WarmUp.h"

#include "ds/Music.h"
#include "ds/SharedData.h"
#include "fx/CIntroFX.h"
#include "fx/CLogoFX.h"
#include "kit/gl/gl.h"

using namespace kit;

void warmUp(CIntroFX& intro, CLogoFX& logo, const std::function<void()>& composeAndOverlay) {
    const gl::ScopedState state;
    const int order = ds::gOrder, row = ds::gRow;
    const double time = ds::gTime, deltaTime = ds::gDeltaTime;
    // Stand-ins of the same size and format: until the intro effect first draws, the composite shows the
    // shared framebuffers as they were made.
    const gl::FboRef shared[2] = {gFbo[0], gFbo[1]};
    for (int i = 0; i < 2; ++i) {
        gFbo[i] = gl::Fbo::create(shared[i]->getWidth(), shared[i]->getHeight(),
                                  gl::Fbo::Format().label("warm-up stand-in " + std::to_string(i)));
    }

    // With no time passing, the logo effect's draw moves none of its fades and the mesh stays where it is.
    // Its passes differ by order: the logo alone at order 0, the mesh and the title from 1 on, the mesh
    // blended at 4.
    ds::gDeltaTime = 0.0;
    for (const int o : {0, 1, 4}) {
        ds::gOrder = o;
        gl::Fbo::unbindFramebuffer();
        logo.draw();
        composeAndOverlay();
    }
    intro.warmUp();
    ds::gOrder = 5;
    gl::Fbo::unbindFramebuffer();
    composeAndOverlay();

    // Nothing of it may reach the screen, also not through a frame that draws nothing.
    gl::Fbo::unbindFramebuffer();
    gl::clear(ColorA(0.0f, 0.0f, 0.0f, 1.0f), true);
    gFbo[0] = shared[0];
    gFbo[1] = shared[1];
    ds::gOrder = order;
    ds::gRow = row;
    ds::gTime = time;
    ds::gDeltaTime = deltaTime;
}
