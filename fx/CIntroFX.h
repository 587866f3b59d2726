// The main part of the demo: a fogged hall (floor, ceiling and twelve pillars whose textures are drawn
// every frame, a stack of five copies of the shared mesh, a pedestal, 500 orbiting point sprites) seen by
// a swinging camera, rendered into the shared scene framebuffer, and a glow layer (red bars, tumbling
// icosahedra, the shared mesh reflecting a live cube map inside a rainbow shell) rendered into the shared
// glow framebuffer. It never draws on the window and never composes its layers: the framework does that.
#pragma once

#include "ds/CEffect.h"
#include "kit/gl/gl.h"

#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

class CIntroFX : public ds::CEffect {
public:
    CIntroFX();
    ~CIntroFX() override;

    // Creates every GPU object and the particles; needs the shared resources (gDravelMesh,
    // gEnvMapShader, gPointSpriteShader). A missing file or a program that does not build throws.
    void init() override;
    // The pillar and floor textures, the particles' motion and, on every other update, the cube map.
    void update() override;
    // The scene layer into gFbo[0] and the glow layer into gFbo[1].
    void draw() override;
    // Before the first frame: an update that draws the cube map, a draw and an update that does not, so that
    // every shader variant they use is compiled; then what they changed is put back (the clock, the particles,
    // the camera, the fog program's uniforms). Its statics come out as they were. The caller points gFbo at
    // stand-ins.
    void warmUp();

private:
    friend struct CIntroFXProbe; // tests look at the members through it

    // Shared by the cube-map pass and the draw: the same objects at the same places.
    void drawFloorAndCeiling();
    void drawPillars();
    void drawIcosahedra();
    void drawBars();
    // The passes of update and draw, in the order they run.
    void drawPillarTexture(kit::CameraOrtho& camera, float pulse);
    void drawFloorTexture(kit::CameraOrtho& camera, float& squareHalf, bool& beatArmed);
    void moveParticles();
    void drawCubeMap();
    void drawSceneLayer();
    void drawGlowLayer(float spin);

    kit::CameraPersp mCamera;
    kit::gl::BatchRef mPillarBatch;
    kit::gl::BatchRef mMeshFogBatch;
    kit::gl::BatchRef mMeshEnvBatch;
    kit::gl::Texture2dRef mHexTex;
    kit::gl::BatchRef mIcosaBatch;
    kit::gl::GlslProgRef mFogShader;
    kit::gl::BatchRef mPedestalBatch;
    kit::gl::Texture2dRef mPedestalTex;
    kit::gl::BatchRef mFloorBatch;
    kit::gl::FboRef mFloorFbo;
    kit::gl::FboRef mPillarFbo;
    kit::gl::Texture2dRef mSpriteTex;
    kit::gl::BatchRef mParticleBatch;
    std::vector<glm::vec4> mPositions;
    std::vector<glm::vec4> mColors;
    std::vector<float> mSizes;
    std::vector<float> mOrbitRadii;
    int32_t mParticleCount;
    kit::gl::FboCubeMapRef mCubeMapFbo;
};
