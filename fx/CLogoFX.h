// The opening part: a full-window noise background, two bands of drifting point sprites, the maker's
// logo, the shared mesh flying out of an invisible plane in a noise shell, and the title, with fades keyed
// to the music order. It draws straight into the window; it keeps no framebuffer of its own and never
// recreates a GPU object after init.
#pragma once

#include "ds/CEffect.h"
#include "kit/gl/gl.h"

#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

class CLogoFX : public ds::CEffect {
public:
    CLogoFX();
    ~CLogoFX() override;
    // Loads the four images, makes the noise textures, the mesh batch and the random sprite layout, and
    // switches program point size on. Needs the window, its context and the shared resources.
    void init() override;
    // Gives the noise pixel buffer back.
    void release() override;
    // New noise in both textures, the shell noise's decay, the sprite drift and fades, the uploads.
    void update() override;
    // The whole picture of the part, then the fades that follow the music order.
    void draw() override;

private:
    // Tests and the logo benchmark reach the members and the fading values through it; nothing else does.
    friend class LogoProbe;

    // The fading values, kept as statics of the source: one each for the process, never reset.
    struct Statics {
        float noiseAlphaB;
        float logoAlpha;
        float titleAlpha;
        float shellAlpha;
        float rainbowAlpha;
        float meshZ;
    };
    static Statics getStatics();
    static void setStatics(const Statics& values);

    // The passes of draw, in the order they run.
    void drawBackground();
    void drawLogo();
    void drawSpriteBands();
    void drawMesh(double dt);
    void drawTitle();
    void advanceFades(double dt);

    uint8_t* mNoiseBuffer;
    size_t mNoiseBufferSize;
    kit::gl::Texture2dRef mNoiseTexA;
    kit::gl::Texture2dRef mNoiseTexB;
    kit::gl::Texture2dRef mLogoTex;
    kit::gl::Texture2dRef mTitleTex;
    kit::gl::Texture2dRef mSpriteTex0;
    kit::gl::Texture2dRef mSpriteTex1;
    kit::gl::BatchRef mMeshBatch;
    kit::gl::BatchRef mParticleBatch1;
    kit::gl::BatchRef mParticleBatch2;
    std::vector<glm::vec4> mPositions1;
    std::vector<glm::vec4> mPositions2;
    std::vector<glm::vec4> mColors;
    std::vector<float> mSizes;
};
