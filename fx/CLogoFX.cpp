// The opening part. The layout and the noise come from the run-time rand replica and the framework's
// global generator in a fixed order, so every run shows the same picture; motion follows the measured
// frame time, the music order and the frame count. See CLogoFX.h.
#include "fx/CLogoFX.h"

#include "ds/Music.h"
#include "ds/SharedData.h"
#include "kit/app/App.h"
#include "kit/sys/Rand.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace kit;

namespace {

constexpr int kNoiseSize = 256;
constexpr int kSprites = 100;

// x moved towards `target` at `rate` per second over `dt`, in double precision, kept as single.
float approach(float x, double target, double rate, double dt) {
    return static_cast<float>((1.0 - rate * dt) * x + rate * dt * target);
}

// An image as a texture named by what it shows and where it came from.
gl::Texture2dRef loadTexture(const std::string& path, const std::string& what, gl::Texture2d::Format format) {
    return gl::Texture2d::create(loadImage(path), format.label(what + " (" + path + ")"));
}

} // namespace

// The fading values, one each for the process; never reset.
static float sNoiseAlphaB = 255.0f;
static float sLogoAlpha = 0.0f;
static float sTitleAlpha = 0.0f;
static float sShellAlpha = 1.0f;
static float sRainbowAlpha = 1.0f;
static float sMeshZ = -14.0f;

CLogoFX::CLogoFX() : mNoiseBuffer(nullptr), mNoiseBufferSize(0) {}

// The pixel buffer is given back by release, not here.
CLogoFX::~CLogoFX() = default;

void CLogoFX::init() {
    mLogoTex = loadTexture("data/vexa.png", "logo", gl::Texture2d::Format());
    mTitleTex = loadTexture("data/zudo.png", "title", gl::Texture2d::Format());

    mNoiseBufferSize = kNoiseSize * kNoiseSize * 4;
    mNoiseBuffer = static_cast<uint8_t*>(std::malloc(mNoiseBufferSize));
    if (mNoiseBuffer == nullptr) {
        throw Exception("Logo FX: no memory for the noise buffer");
    }
    std::memset(mNoiseBuffer, 0, mNoiseBufferSize);
    // Default formats; the labels only name them in the driver's messages.
    mNoiseTexA = gl::Texture2d::create(mNoiseBuffer, GL_RGBA, kNoiseSize, kNoiseSize,
                                       gl::Texture2d::Format().label("logo background noise"));
    mNoiseTexB = gl::Texture2d::create(mNoiseBuffer, GL_RGBA, kNoiseSize, kNoiseSize,
                                       gl::Texture2d::Format().label("logo shell noise"));

    // Point sprites sample with the origin at the upper-left, so their images are stored top row first.
    gl::Texture2d::Format spriteFormat;
    spriteFormat.loadTopDown(true);
    mSpriteTex0 = loadTexture("data/0.png", "logo upper sprite", spriteFormat);
    mSpriteTex1 = loadTexture("data/1.png", "logo lower sprite", spriteFormat);

    mMeshBatch = gl::Batch::create(gDravelMesh, gl::getStockShader(gl::ShaderDef().lambert().texture()),
                                   gl::Batch::AttributeMapping());
    mMeshBatch->setLabel("logo mesh");

    // Each value is drawn into its own variable first: the order of the draws is the layout. H / 6 is
    // an integer quotient, so the bands sit on whole pixels.
    for (int i = 0; i < kSprites; ++i) {
        const int r1 = sys::rand();
        const int r2 = sys::rand();
        mPositions1.emplace_back(static_cast<float>(r1 % app::getWindowWidth()),
                                 static_cast<float>(app::getWindowHeight() / 6 - 32 + r2 % 64), 0.0f, 1.0f);
        const int r3 = sys::rand();
        const int r4 = sys::rand();
        mPositions2.emplace_back(static_cast<float>(r3 % app::getWindowWidth() - 64),
                                 static_cast<float>(app::getWindowHeight() - app::getWindowHeight() / 6 - 32 + r4 % 64),
                                 0.0f, 1.0f);
        const int r5 = sys::rand();
        const float g = static_cast<float>(r5 % 191 + 64) * 0.00390625f;
        mColors.emplace_back(g, g, g, 0.0f);
        mSizes.push_back(Rand::randFloat(1.0f, 20.0f) + 20.0f);
    }

    // Positions and colours change every frame, the sizes never: one buffer each.
    auto makeBand = [this](const std::vector<glm::vec4>& positions) {
        const std::vector<gl::VboMesh::Layout> layouts = {
            gl::VboMesh::Layout().usage(GL_DYNAMIC_DRAW).attrib(geom::POSITION, 4),
            gl::VboMesh::Layout().usage(GL_DYNAMIC_DRAW).attrib(geom::COLOR, 4),
            gl::VboMesh::Layout().usage(GL_STATIC_DRAW).attrib(geom::CUSTOM_0, 1),
        };
        gl::VboMeshRef mesh = gl::VboMesh::create(kSprites, GL_POINTS, layouts, 0, GL_UNSIGNED_SHORT, nullptr);
        mesh->bufferAttrib(geom::POSITION, positions.size() * sizeof(glm::vec4), positions.data());
        mesh->bufferAttrib(geom::COLOR, mColors.size() * sizeof(glm::vec4), mColors.data());
        mesh->bufferAttrib(geom::CUSTOM_0, mSizes.size() * sizeof(float), mSizes.data());
        return mesh;
    };
    const gl::VboMeshRef upperBand = makeBand(mPositions1);
    const gl::VboMeshRef lowerBand = makeBand(mPositions2);
    mParticleBatch1 = gl::Batch::create(upperBand, gPointSpriteShader, {{geom::CUSTOM_0, "vSize"}});
    mParticleBatch2 = gl::Batch::create(lowerBand, gPointSpriteShader, {{geom::CUSTOM_0, "vSize"}});
    mParticleBatch1->setLabel("logo upper sprite band");
    mParticleBatch2->setLabel("logo lower sprite band");

    // Point sizes come from the programs from now on; the hall's sprites rely on it too.
    gl::enable(GL_PROGRAM_POINT_SIZE, true);
}

void CLogoFX::release() {
    std::free(mNoiseBuffer);
    mNoiseBuffer = nullptr;
}

void CLogoFX::update() {
    const double dt = ds::getDeltaTime();

    // Background noise, bluish and opaque; one rand per pixel.
    for (size_t i = 0; i < mNoiseBufferSize; i += 4) {
        const int a = sys::rand() % 112 + 16;
        mNoiseBuffer[i] = static_cast<uint8_t>(a);
        mNoiseBuffer[i + 1] = static_cast<uint8_t>(a);
        mNoiseBuffer[i + 2] = static_cast<uint8_t>(static_cast<int>(static_cast<float>(a) * 1.5f));
        mNoiseBuffer[i + 3] = 255;
    }
    mNoiseTexA->update(mNoiseBuffer, GL_RGBA, GL_UNSIGNED_BYTE, 0, kNoiseSize, kNoiseSize, glm::ivec2(0, 0));

    // The shell's grey noise, the same buffer refilled; its alpha keeps the low byte of the truncated value.
    const uint8_t alphaB = static_cast<uint8_t>(static_cast<int32_t>(sNoiseAlphaB));
    for (size_t i = 0; i < mNoiseBufferSize; i += 4) {
        const uint8_t a = static_cast<uint8_t>(sys::rand() % 127 + 31);
        mNoiseBuffer[i] = a;
        mNoiseBuffer[i + 1] = a;
        mNoiseBuffer[i + 2] = a;
        mNoiseBuffer[i + 3] = alphaB;
    }
    mNoiseTexB->update(mNoiseBuffer, GL_RGBA, GL_UNSIGNED_BYTE, 0, kNoiseSize, kNoiseSize, glm::ivec2(0, 0));

    // Texture B is written already, so the decay shows from the next update on.
    if (ds::getOrder() == 3) {
        sNoiseAlphaB = approach(sNoiseAlphaB, 0.0, 0.5, dt);
    }

    // The step is dt plus 1.5 g, not times: the bands run faster at higher frame rates, brighter sprites
    // faster than darker ones.
    const uint32_t count = mParticleBatch1->getVboMesh()->getNumVertices();
    for (uint32_t i = 0; i < count; ++i) {
        const float step = static_cast<float>(dt + static_cast<double>(mColors[i].r * 1.5f));
        float& upperX = mPositions1[i].x;
        upperX = upperX - step;
        if (upperX <= -5.0f) {
            upperX = (static_cast<float>(app::getWindowWidth()) + 10.0f) + upperX;
        }
        float& lowerX = mPositions2[i].x;
        lowerX = step + lowerX;
        if (lowerX >= static_cast<float>(app::getWindowWidth() + 5)) {
            lowerX = lowerX - (static_cast<float>(app::getWindowWidth()) + 10.0f);
        }
        if (ds::getOrder() == 0) {
            mColors[i].a = approach(mColors[i].a, 1.0, 0.25, dt);
        }
        if (ds::getOrder() == 4) {
            mColors[i].a = approach(mColors[i].a, 0.0, 1.0, dt);
        }
    }

    const gl::VboMeshRef& upperBand = mParticleBatch1->getVboMesh();
    upperBand->bufferAttrib(geom::POSITION, mPositions1.size() * sizeof(glm::vec4), mPositions1.data());
    upperBand->bufferAttrib(geom::COLOR, mColors.size() * sizeof(glm::vec4), mColors.data());
    const gl::VboMeshRef& lowerBand = mParticleBatch2->getVboMesh();
    lowerBand->bufferAttrib(geom::POSITION, mPositions2.size() * sizeof(glm::vec4), mPositions2.data());
    lowerBand->bufferAttrib(geom::COLOR, mColors.size() * sizeof(glm::vec4), mColors.data());
}

void CLogoFX::draw() {
    const double dt = ds::getDeltaTime();

    drawBackground();
    drawLogo();
    drawSpriteBands();
    if (ds::getOrder() >= 1) {
        drawMesh(dt);
    }
    if (ds::getOrder() >= 1) {
        drawTitle();
    }
    // After the drawing, so each frame shows the values the previous one reached.
    advanceFades(dt);
}

void CLogoFX::drawBackground() {
    gl::clear(ColorA(0.0f, 0.0f, 0.0f, 1.0f), true);
    gl::viewport(glm::ivec2(0, 0), glm::ivec2(app::getWindowWidth(), app::getWindowHeight()));
    gl::disableDepthRead();
    gl::disableDepthWrite();

    gl::color(ColorA(1.0f, 1.0f, 1.0f, 1.0f));
    gl::draw(mNoiseTexA, Rectf(Area(0, 0, app::getWindowWidth(), app::getWindowHeight())));
}

void CLogoFX::drawLogo() {
    // A pixel camera looking down -Z from the origin: aimed first, then moved, as the framework allows.
    gl::pushMatrices();
    CameraOrtho pixelCamera;
    pixelCamera.lookAt(glm::vec3(0.0f, 0.0f, -1.0f));
    pixelCamera.setEyePoint(glm::vec3(0.0f, 0.0f, 0.0f));
    pixelCamera.setOrtho(0.0f, static_cast<float>(app::getWindowWidth()), static_cast<float>(app::getWindowHeight()),
                         0.0f, 0.0f, 1.0f);
    gl::setMatrices(pixelCamera);
    if (ds::getOrder() < 2) {
        gl::enableAlphaBlending();
        // The differences are integers, halved as floats: an odd one puts the logo on a half pixel.
        const float x = static_cast<float>(app::getWindowWidth() - mLogoTex->getWidth()) * 0.5f;
        const float y = static_cast<float>(app::getWindowHeight() - mLogoTex->getHeight()) * 0.5f;
        gl::pushMatrices();
        gl::translate(glm::vec3(x, y, 0.0f));
        gl::color(ColorA(sLogoAlpha, sLogoAlpha, sLogoAlpha, sLogoAlpha));
        gl::draw(mLogoTex, glm::vec2(0.0f, 0.0f));
        gl::popMatrices();
        gl::disableBlending();
    }
    gl::popMatrices();
}

void CLogoFX::drawSpriteBands() {
    gl::enableAdditiveBlending();
    mSpriteTex0->bind(0);
    mParticleBatch1->draw();
    mSpriteTex0->unbind(0);
    mSpriteTex1->bind(0);
    mParticleBatch2->draw();
    mSpriteTex1->unbind(0);
    gl::disableBlending();
}

void CLogoFX::drawMesh(double dt) {
    CameraPersp camera;
    camera.setEyePoint(glm::vec3(0.0f, 0.0f, 0.0f));
    camera.setPerspective(60.0f, static_cast<float>(app::getWindowWidth()) / static_cast<float>(app::getWindowHeight()),
                          0.1f, 1000.0f);
    camera.lookAt(glm::vec3(0.0f, 0.0f, -100.0f));

    gl::enableDepthWrite(true);
    gl::enableDepthRead(true);

    // Adds nothing to the picture but writes the depth of z = -10: the mesh shows only where it has
    // come nearer than that.
    gl::enableAdditiveBlending();
    gl::color(ColorA(0.0f, 0.0f, 0.0f, 0.0f));
    gl::pushMatrices();
    gl::setMatrices(camera);
    gl::translate(glm::vec3(0.0f, 0.0f, -10.0f));
    gl::drawSolidRect(Rectf(-20.0f, -20.0f, 20.0f, 20.0f), glm::vec2(0.0f, 1.0f), glm::vec2(1.0f, 0.0f));
    gl::popMatrices();
    gl::disableBlending();

    if (ds::getOrder() == 4) {
        gl::enableAlphaBlending();
    }

    // Half a degree per frame of the framework's count, which runs on while the demo is paused.
    const float angle = static_cast<float>(app::getElapsedFrames()) * 0.5f * 0.017453292f;
    auto placeMesh = [&](float scale) {
        gl::setMatrices(camera);
        gl::translate(glm::vec3(0.0f, 0.0f, sMeshZ));
        gl::rotate(angle, glm::vec3(1.0f, 0.0f, 0.0f));
        gl::rotate(angle, glm::vec3(0.0f, 1.0f, 0.0f));
        gl::rotate(angle, glm::vec3(0.0f, 0.0f, 1.0f));
        gl::scale(glm::vec3(scale, scale, scale));
    };

    gl::color(ColorA(sRainbowAlpha, sRainbowAlpha, sRainbowAlpha, sRainbowAlpha));
    gRainbowTex->bind(0);
    gl::pushMatrices();
    placeMesh(2.0f);
    mMeshBatch->draw();
    gl::popMatrices();
    gRainbowTex->unbind(0);

    // The shell: the same mesh 1 % larger in the current noise B, whose alpha the update lowers.
    gl::enableAlphaBlending();
    gl::color(ColorA(1.0f, 1.0f, 1.0f, sShellAlpha));
    mNoiseTexB->bind(0);
    gl::pushMatrices();
    placeMesh(2.02f);
    mMeshBatch->draw();
    gl::popMatrices();
    mNoiseTexB->unbind(0);
    gl::disableBlending();

    sMeshZ = approach(sMeshZ, -4.0, static_cast<double>(0.05f), dt);
}

void CLogoFX::drawTitle() {
    gl::enableAlphaBlending();
    gl::pushMatrices();
    gl::color(ColorA(sTitleAlpha, sTitleAlpha, sTitleAlpha, sTitleAlpha));
    const Rectf title = Rectf(Area(0, 0, mTitleTex->getWidth(), mTitleTex->getHeight()));
    const Rectf window = Rectf(Area(0, 0, app::getWindowWidth(), app::getWindowHeight()));
    gl::draw(mTitleTex, title.getCenteredFit(window, true));
    gl::popMatrices();
    gl::disableBlending();
}

void CLogoFX::advanceFades(double dt) {
    if (ds::getOrder() == 0) {
        sLogoAlpha = approach(sLogoAlpha, 1.0, 0.5, dt);
    } else if (ds::getOrder() == 1) {
        sLogoAlpha = approach(sLogoAlpha, 0.0, 1.0, dt);
        sTitleAlpha = approach(sTitleAlpha, 1.0, 0.5, dt);
    } else if (ds::getOrder() == 2) {
        sTitleAlpha = approach(sTitleAlpha, 0.0, 1.0, dt);
    } else if (ds::getOrder() == 3) {
        sShellAlpha = approach(sShellAlpha, 0.0, 1.0, dt);
    } else if (ds::getOrder() == 4) {
        sRainbowAlpha = approach(sRainbowAlpha, 0.0, 5.0, dt);
    }
}

CLogoFX::Statics CLogoFX::getStatics() {
    return {sNoiseAlphaB, sLogoAlpha, sTitleAlpha, sShellAlpha, sRainbowAlpha, sMeshZ};
}

void CLogoFX::setStatics(const Statics& values) {
    sNoiseAlphaB = values.noiseAlphaB;
    sLogoAlpha = values.logoAlpha;
    sTitleAlpha = values.titleAlpha;
    sShellAlpha = values.shellAlpha;
    sRainbowAlpha = values.rainbowAlpha;
    sMeshZ = values.meshZ;
}
