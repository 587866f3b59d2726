// Setup's last drawing: every pass that the demo's frames draw, drawn once before the first frame, so that
// llvmpipe compiles each shader variant the frames use during setup instead of on the frame that first
// needs it (on a machine's first showing the hall's first frame stood still for most of a second, on the
// downbeat). Nothing of it is ever shown, and nothing the frames read changes.
#pragma once

#include <functional>

class CIntroFX;
class CLogoFX;

// The logo effect's draw at the orders where its passes differ and the intro effect's warm-up, each followed
// by `composeAndOverlay` (the end of DemoApp::draw), as in the frames. The intro effect's layers go to stand-ins of the
// shared framebuffers; the window's passes go to its back buffer, which is cleared afterwards and never presented with
// them. The clock, the OpenGL state kit sets and the effects' state are as they were afterwards.
void warmUp(CIntroFX& intro, CLogoFX& logo, const std::function<void()>& composeAndOverlay);
