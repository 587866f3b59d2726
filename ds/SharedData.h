// GPU objects that more than one part of the picture needs, built once by initSharedData at the
// start of setup; the shared mesh is parsed earlier, with the program's static objects. Also the
// layer composite that lays the scene and the blurred glow over the window from order 5 on.
#pragma once

#include "kit/gl/gl.h"

// gFbo[0] is the scene, gFbo[1] the glow layer; both keep the window's size at setup.
extern kit::gl::FboRef gFbo[2];
extern kit::gl::GlslProgRef gBlurShader;
extern kit::gl::GlslProgRef gPointSpriteShader;
extern kit::gl::BatchRef gBlurQuad;
extern kit::gl::GlslProgRef gSmShader;
extern kit::gl::GlslProgRef gEnvMapShader;
extern kit::gl::Texture2dRef gRainbowTex;
extern kit::ObjLoader gDravelMesh;

// Builds every shared object but the mesh; failures leave as kit::Exception. Always true.
bool initSharedData();
// The scene framebuffer drawn over the window, then the glow framebuffer through the blur, rasterised only
// where the glow layer holds something within its reach (elsewhere the blur adds nothing).
void drawLayerComposite();

namespace ds {
// The embedded program sources, for tests that build the programs on their own.
extern const char* const kBlurVertexSource;
extern const char* const kBlurFragmentSource;
extern const char* const kPointSpriteVertexSource;
extern const char* const kPointSpriteFragmentSource;
} // namespace ds
