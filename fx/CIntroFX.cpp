// The intro effect: init, update (pillar and floor textures, particles, cube map) and draw (scene and glow
// layers). It leaves the composite, the overlay and program point size to the framework and the logo part.
#include "fx/CIntroFX.h"

#include "ds/Music.h"
#include "ds/SharedData.h"
#include "kit/app/App.h"
#include "kit/sys/Rand.h"

#include <cmath>
#include <string>

using namespace kit;

namespace {

// Degrees to radians in single precision, as every angle of the hall is turned.
constexpr float kRadiansPerDegree = 0.017453292f;
// The same in double precision, for the angles that follow the music's time.
constexpr double kRadiansPerDegreeExact = 3.141592653589793 / 180.0;
constexpr float kQuarterTurn = 1.5707964f;

const ColorA kFogColor(0.0125f, 0.025f, 0.1f, 1.0f);
const glm::vec4 kPalette[5] = {{0.796f, 0.631f, 0.537f, 0.5f},
                               {0.791f, 0.759f, 0.553f, 0.5f},
                               {0.522f, 0.741f, 0.796f, 0.5f},
                               {0.662f, 0.557f, 0.744f, 0.5f},
                               {0.551f, 0.752f, 0.625f, 0.5f}};

// The eye from which the cube map sees the hall: on its axis, at the height of the ring of icosahedra.
const glm::vec3 kCubeMapEye(0.0f, 10.0f, 0.0f);

// The fog program. The distance is taken from the eye to the clip-space position over all four
// components, and normals go through the model-view matrix itself: the hall's look depends on both.
const char* const kFogVertexSource = R"(#version 150
uniform mat4 ciModelViewProjection;
uniform mat4 ciModelView;
uniform int lighting;
uniform vec3 LightPos;
uniform vec3 LightColor;
in vec4 ciPosition;
in vec4 ciColor;
in vec3 ciNormal;
in vec2 ciTexCoord0;
out VertexData {
    vec4 mVertex;
    vec4 mColor;
    vec2 mTexCoord;
} VertexOut;
void main() {
    gl_Position = ciModelViewProjection * ciPosition;
    VertexOut.mVertex = gl_Position;
    VertexOut.mTexCoord = ciTexCoord0;
    if (lighting == 1) {
        vec3 p = (ciModelView * ciPosition).xyz;
        vec3 n = normalize((ciModelView * vec4(ciNormal, 0.0)).xyz);
        vec3 L = normalize(LightPos - p);
        float diff = max(dot(n, L), 0.0);
        VertexOut.mColor = vec4(diff * LightColor, 1.0) * ciColor;
    } else {
        VertexOut.mColor = ciColor;
    }
}
)";

const char* const kFogFragmentSource = R"(#version 150
uniform sampler2D tex;
uniform int addTex;
uniform vec4 CameraEye;
uniform vec4 FogColor;
in VertexData {
    vec4 mVertex;
    vec4 mColor;
    vec2 mTexCoord;
} VertexIn;
out vec4 oColor;
const float FogMin = 150.0;
const float FogMax = 210.0;
float getFogFactor(float d) {
    if (d >= FogMax) return 1.0;
    if (d <= FogMin) return 0.0;
    return 1.0 - (FogMax - d) / (FogMax - FogMin);
}
void main() {
    float f = getFogFactor(distance(CameraEye, VertexIn.mVertex));
    vec4 base = VertexIn.mColor;
    if (addTex == 1) {
        base *= texture(tex, VertexIn.mTexCoord);
    }
    oColor = mix(base, FogColor, f);
}
)";

// An image as a texture named by what it shows and where it came from.
gl::Texture2dRef loadTexture(const std::string& path, const std::string& what) {
    return gl::Texture2d::create(loadImage(path), gl::Texture2d::Format().label(what + " (" + path + ")"));
}

gl::BatchRef labelled(const gl::BatchRef& batch, const std::string& label) {
    batch->setLabel(label);
    return batch;
}

} // namespace

CIntroFX::CIntroFX() : mParticleCount(500) {}

CIntroFX::~CIntroFX() = default;

void CIntroFX::init() {
    mHexTex = loadTexture("data/hex.png", "hall hex");
    mCubeMapFbo = gl::FboCubeMap::create(1024, 1024, gl::FboCubeMap::Format().label("hall cube map"));
    mFloorFbo = gl::Fbo::create(512, 512, gl::Fbo::Format().label("hall floor pattern"));
    mFogShader = gl::GlslProg::create(
        gl::GlslProg::Format().vertex(kFogVertexSource).fragment(kFogFragmentSource).label("fog program"));
    mSpriteTex = loadTexture("data/ps.png", "hall sprite");
    mIcosaBatch = labelled(gl::Batch::create(geom::Icosahedron(), mFogShader), "hall icosahedron");
    mMeshFogBatch = labelled(gl::Batch::create(gDravelMesh, mFogShader), "hall fogged mesh");
    mMeshEnvBatch = labelled(gl::Batch::create(gDravelMesh, gEnvMapShader), "hall environment-mapped mesh");
    mPillarBatch = labelled(gl::Batch::create(geom::Cube(), mFogShader), "hall pillar");
    mFloorBatch = labelled(gl::Batch::create(geom::Rect(Rectf(0.0f, 0.0f, 256.0f, 256.0f)), mFogShader), "hall floor");
    {
        const ObjLoader pedestal(loadFile("data/tpl.obj"), true, true, true);
        mPedestalBatch = labelled(gl::Batch::create(pedestal, gl::getStockShader(gl::ShaderDef().texture().lambert())),
                                  "hall pedestal");
    }
    mPedestalTex = loadTexture("data/tech_pedestal_COL.png", "hall pedestal");
    mPillarFbo = gl::Fbo::create(64, 256, gl::Fbo::Format().label("hall pillar pattern"));

    // Four draws per particle in this order; the logo part's draws follow them in both sequences.
    for (int i = 0; i < mParticleCount; ++i) {
        const float radius = Rand::randFloat(-5.0f, 5.0f);
        const float height = Rand::randFloat(0.0f, 10.0f);
        mPositions.emplace_back(0.0f, height, 0.0f, 1.0f);
        mOrbitRadii.push_back(radius);
        const int k = sys::rand() % 250;
        mSizes.push_back(static_cast<float>(k) * 0.1f + 5.0f);
        mColors.push_back(kPalette[sys::rand() % 5]);
    }

    // Positions alone in a buffer rewritten every update; colours and sizes share one written once.
    const std::vector<gl::VboMesh::Layout> layouts = {
        gl::VboMesh::Layout().usage(GL_DYNAMIC_DRAW).interleave(true).attrib(geom::POSITION, 4),
        gl::VboMesh::Layout().usage(GL_STATIC_DRAW).interleave(true).attrib(geom::COLOR, 4).attrib(geom::CUSTOM_0, 1)};
    const gl::VboMeshRef mesh = gl::VboMesh::create(static_cast<uint32_t>(mParticleCount), GL_POINTS, layouts, 0,
                                                    GL_UNSIGNED_SHORT, gl::VboRef());
    mesh->bufferAttrib(geom::POSITION, mPositions.size() * sizeof(glm::vec4), mPositions.data());
    mesh->bufferAttrib(geom::COLOR, mColors.size() * sizeof(glm::vec4), mColors.data());
    mesh->bufferAttrib(geom::CUSTOM_0, mSizes.size() * sizeof(float), mSizes.data());
    mParticleBatch =
        labelled(gl::Batch::create(mesh, gPointSpriteShader, {{geom::CUSTOM_0, "vSize"}}), "hall particles");
}

// --- objects drawn both into the cube map and into the layers

void CIntroFX::drawFloorAndCeiling() {
    mFloorFbo->getColorTexture()->bind(0);
    for (const float height : {-9.5f, 30.0f}) {
        gl::pushMatrices();
        gl::translate(-128.0f, height, -128.0f);
        gl::rotate(kQuarterTurn, glm::vec3(1.0f, 0.0f, 0.0f));
        mFloorBatch->draw();
        gl::popMatrices();
    }
    mFloorFbo->getColorTexture()->unbind(0);
}

void CIntroFX::drawPillars() {
    for (int d = 0; d < 360; d += 30) {
        const float a = static_cast<float>(d) * kRadiansPerDegree;
        gl::pushMatrices();
        gl::translate(80.0f * std::sin(a), 10.0f, 80.0f * std::cos(a));
        gl::rotate(a, glm::vec3(0.0f, 1.0f, 0.0f));
        gl::scale(5.0f, 40.0f, 5.0f);
        mPillarBatch->draw();
        gl::popMatrices();
    }
}

void CIntroFX::drawIcosahedra() {
    const float n = static_cast<float>(app::getElapsedFrames());
    for (int i = 0; i < 12; ++i) {
        const float orbit = (0.5f * n + 30.0f * static_cast<float>(i)) * kRadiansPerDegree;
        const float tumble = (0.5f * n + 10.0f * static_cast<float>(i)) * kRadiansPerDegree;
        gl::pushMatrices();
        gl::translate(20.0f * std::sin(orbit), 10.0f, 20.0f * std::cos(orbit));
        gl::rotate(tumble, glm::vec3(1.0f, 0.0f, 0.0f));
        gl::rotate(tumble, glm::vec3(0.0f, 1.0f, 0.0f));
        gl::rotate(tumble, glm::vec3(0.0f, 0.0f, 1.0f));
        gl::scale(2.0f, 2.0f, 2.0f);
        gl::color(i % 2 == 0 ? ColorA(0.5f, 0.25f, 1.0f, 1.0f) : ColorA(0.25f, 0.5f, 1.0f, 1.0f));
        mIcosaBatch->draw();
        gl::popMatrices();
    }
}

void CIntroFX::drawBars() {
    gl::lineWidth(5.0f);
    gl::color(ColorA(1.0f, 0.0f, 0.0f, 1.0f));
    // Two bars, the lower first, halfway between each pair of neighbouring pillars.
    for (int d = 15; d < 375; d += 30) {
        const float a = static_cast<float>(d) * kRadiansPerDegree;
        for (const float y : {10.0f, 15.0f}) {
            gl::pushMatrices();
            gl::translate(80.0f * std::sin(a), y, 80.0f * std::cos(a));
            gl::rotate(a, glm::vec3(0.0f, 1.0f, 0.0f));
            gl::drawLine(glm::vec2(-15.0f, 0.0f), glm::vec2(15.0f, 0.0f));
            gl::popMatrices();
        }
    }
    gl::lineWidth(1.0f);
}

// --- update

void CIntroFX::update() {
    static float sSquareHalf = 8.0f;
    static bool sBeatArmed = true;
    static int32_t sCubeMapSkip = 0;

    const double t = ds::getTime();
    const float pulse = std::fabs(std::sin(static_cast<float>(10.0 * t) * kRadiansPerDegree)) * 0.5f + 0.5f;

    // One camera serves both two-dimensional passes.
    CameraOrtho camera;
    drawPillarTexture(camera, pulse);
    drawFloorTexture(camera, sSquareHalf, sBeatArmed);
    moveParticles();
    if (sCubeMapSkip == 0) {
        drawCubeMap();
    }
    sCubeMapSkip = 1 - sCubeMapSkip;
}

void CIntroFX::drawPillarTexture(CameraOrtho& camera, float pulse) {
    mPillarFbo->bindFramebuffer(GL_FRAMEBUFFER);
    gl::viewport(glm::ivec2(0), mPillarFbo->getSize());
    gl::clear(ColorA(0.2f, 0.2f, 0.3f, 1.0f), true);
    const float w = static_cast<float>(mPillarFbo->getWidth()), h = static_cast<float>(mPillarFbo->getHeight());
    camera.lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
    camera.setOrtho(0.0f, w, h, 0.0f, 0.0f, 1.0f);
    gl::pushMatrices();
    gl::setMatrices(camera);
    gl::disableDepthRead();
    gl::disableDepthWrite();

    // A wide pale frame (a spine and two rungs) with a thin line pulsing inside it.
    const ColorA frameColors[2] = {ColorA(0.5f, 0.5f, 1.0f, 1.0f), ColorA(pulse, pulse, 1.0f, 1.0f)};
    const float frameWidths[2] = {8.0f, 2.0f};
    for (int pass = 0; pass < 2; ++pass) {
        gl::lineWidth(frameWidths[pass]);
        gl::color(frameColors[pass]);
        gl::drawLine(glm::vec2(32.0f, 16.0f), glm::vec2(32.0f, 240.0f));
        gl::drawLine(glm::vec2(0.0f, 16.0f), glm::vec2(64.0f, 16.0f));
        gl::drawLine(glm::vec2(0.0f, 240.0f), glm::vec2(64.0f, 240.0f));
    }

    gl::enableAdditiveBlending();
    gl::color(ColorA(pulse, pulse, 1.0f, 1.0f));
    for (int i = 0; i < 3; ++i) {
        const float top = 16.0f * static_cast<float>(i - 1) + 128.0f;
        gl::draw(mSpriteTex, Rectf(16.0f, top, 48.0f, top + 16.0f));
    }
    gl::enableBlending(false);

    gl::lineWidth(4.0f);
    gl::color(Color(0.25f, 1.0f, 0.5f));
    gl::drawLine(glm::vec2(8.0f, 32.0f), glm::vec2(8.0f, 224.0f));
    gl::drawLine(glm::vec2(56.0f, 32.0f), glm::vec2(56.0f, 224.0f));
    gl::popMatrices();
    gl::Fbo::unbindFramebuffer();
}

void CIntroFX::drawFloorTexture(CameraOrtho& camera, float& squareHalf, bool& beatArmed) {
    mFloorFbo->bindFramebuffer(GL_FRAMEBUFFER);
    const float w = static_cast<float>(mFloorFbo->getWidth()), h = static_cast<float>(mFloorFbo->getHeight());
    camera.lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
    camera.setOrtho(0.0f, w, h, 0.0f, 0.0f, 1.0f);
    gl::viewport(glm::ivec2(0), mFloorFbo->getSize());
    gl::pushMatrices();
    gl::setMatrices(camera);
    gl::clear(ColorA(0.1f, 0.1f, 0.2f, 1.0f), true);
    gl::disableDepthRead();
    gl::disableDepthWrite();

    // Past the centre the corners swap and the same squares are outlined again, smallest first.
    for (int c = 16; c < 512; c += 16) {
        const float f = static_cast<float>(c);
        const Rectf square(f, f, 512.0f - f, 512.0f - f);
        gl::color(ColorA(0.15f, 0.25f, 0.75f, 1.0f));
        gl::drawStrokedRect(square, 4.0f);
        gl::color(ColorA(0.5f, 0.5f, 1.0f, 1.0f));
        gl::drawStrokedRect(square, 2.0f);
    }

    // The square steps once per four rows, and only after a row of remainder 3 was seen since.
    const int r = ds::getRow() % 4;
    if (r == 0 && beatArmed) {
        squareHalf = squareHalf < 248.0f ? squareHalf + 16.0f : 8.0f;
        beatArmed = false;
    } else if (r == 3) {
        beatArmed = true;
    }
    gl::color(ColorA(1.0f, 1.0f, 1.0f, 1.0f));
    const float s = squareHalf;
    gl::drawStrokedRect(Rectf(256.0f - s, 256.0f - s, 256.0f + s, 256.0f + s), 4.0f);
    gl::popMatrices();
    gl::Fbo::unbindFramebuffer();
}

void CIntroFX::moveParticles() {
    const float a = static_cast<float>(ds::getTime() * 25.0 * kRadiansPerDegreeExact);
    const float rise = static_cast<float>(ds::getDeltaTime()) * 0.5f;
    const gl::VboMeshRef& mesh = mParticleBatch->getVboMesh();
    for (uint32_t j = 0; j < mesh->getNumVertices(); ++j) {
        glm::vec4& p = mPositions[j];
        const float phase = a + static_cast<float>(j);
        p.x = std::sin(phase) * mOrbitRadii[j];
        p.z = std::cos(phase) * mOrbitRadii[j];
        p.y += rise;
        if (p.y >= 12.0f) {
            p.y = 0.0f;
        }
    }
    mesh->bufferAttrib(geom::POSITION, mPositions.size() * sizeof(glm::vec4), mPositions.data());
}

void CIntroFX::drawCubeMap() {
    gl::viewport(glm::ivec2(0), mCubeMapFbo->getSize());
    gl::pushMatrices();
    gl::context()->pushFramebuffer(GL_FRAMEBUFFER);
    // The transforms below build on the model matrix current when the update began.
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
        const CameraPersp faceCamera(mCubeMapFbo->getWidth(), mCubeMapFbo->getHeight(), 90.0f, 1.0f, 1000.0f);
        gl::setProjectionMatrix(faceCamera.getProjectionMatrix());
        gl::setViewMatrix(gl::FboCubeMap::calcViewMatrix(face, kCubeMapEye));
        mCubeMapFbo->bindFramebufferFace(face, 0, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
        gl::clear(kFogColor, true);
        gl::color(ColorA(1.0f, 1.0f, 1.0f, 1.0f));
        mFogShader->uniform("addTex", 1);
        mFogShader->uniform("lighting", 0);
        drawFloorAndCeiling();
        gl::enableDepthRead();
        gl::enableDepthWrite();
        mFogShader->uniform("addTex", 0);
        mFogShader->uniform("lighting", 1);
        drawIcosahedra();
    }

    // The pillars and the bars land in the face drawn last (-Z) only.
    mPillarFbo->getColorTexture()->bind(0);
    mFogShader->uniform("lighting", 1);
    mFogShader->uniform("addTex", 1);
    gl::color(ColorA(0.5f, 0.75f, 1.0f, 1.0f));
    drawPillars();
    mPillarFbo->getColorTexture()->unbind(0);
    drawBars();

    gl::context()->popFramebuffer(GL_FRAMEBUFFER);
    gl::popMatrices();
}

// --- draw

void CIntroFX::draw() {
    static float sSpin = 0.0f;

    const double t = ds::getTime();
    const float x = static_cast<float>(25.0 * std::sin(t * 14.0 * kRadiansPerDegreeExact));
    const float z = static_cast<float>(26.0 * std::cos(t * 12.0 * kRadiansPerDegreeExact));
    mCamera.setPerspective(
        60.0f, static_cast<float>(app::getWindowWidth()) / static_cast<float>(app::getWindowHeight()), 0.1f, 1000.0f);
    mCamera.setEyePoint(glm::vec3(x, 15.0f, z));
    mCamera.lookAt(glm::vec3(-x, 10.0f, -z));

    // The light sits at the camera: LightPos is taken in eye space.
    mFogShader->uniform("CameraEye", glm::vec4(x, 15.0f, z, 1.0f));
    mFogShader->uniform("FogColor", glm::vec4(kFogColor));
    mFogShader->uniform("LightPos", glm::vec3(0.0f));
    mFogShader->uniform("LightColor", glm::vec3(1.0f));

    // Both layers are seen through the same camera.
    gl::pushMatrices();
    gl::setMatrices(mCamera);
    drawSceneLayer();
    drawGlowLayer(sSpin);
    gl::popMatrices();

    sSpin += static_cast<float>(ds::getDeltaTime()) * 0.25f;
}

void CIntroFX::drawSceneLayer() {
    gFbo[0]->bindFramebuffer(GL_FRAMEBUFFER);
    gl::viewport(0, 0, app::getWindowWidth(), app::getWindowHeight());
    gl::clear(kFogColor, true);
    gl::enableDepthRead();
    gl::enableDepthWrite();

    gl::color(ColorA(1.0f, 1.0f, 1.0f, 1.0f));
    mFogShader->uniform("addTex", 1);
    mFogShader->uniform("lighting", 0);
    drawFloorAndCeiling();

    mPillarFbo->getColorTexture()->bind(0);
    mFogShader->uniform("lighting", 1);
    gl::color(ColorA(0.15f, 0.5f, 1.0f, 1.0f));
    drawPillars();
    mPillarFbo->getColorTexture()->unbind(0);

    mFogShader->uniform("addTex", 0);
    for (int i = 0; i < 5; ++i) {
        const float s = 2.5f * static_cast<float>(i) + 2.5f;
        gl::pushMatrices();
        gl::translate(0.0f, -s, 0.0f);
        gl::scale(s + 5.0f, s * 0.5f, s + 5.0f);
        gl::color(i % 2 == 0 ? ColorA(0.25f, 0.55f, 0.75f, 1.0f) : ColorA(0.05f, 0.25f, 0.55f, 1.0f));
        mMeshFogBatch->draw();
        gl::popMatrices();
    }

    // No colour of its own: the stock program makes of the current one what it makes of it.
    mPedestalTex->bind(0);
    gl::pushMatrices();
    gl::scale(0.5f, 0.5f, 0.5f);
    mPedestalBatch->draw();
    gl::popMatrices();
    mPedestalTex->unbind(0);

    gl::disableDepthWrite();
    gl::enableAdditiveBlending();
    mSpriteTex->bind(0);
    mParticleBatch->draw();
    mSpriteTex->unbind(0);
    gl::disableBlending();
    gl::enableDepthWrite();

    gl::Fbo::unbindFramebuffer();
}

void CIntroFX::drawGlowLayer(float spin) {
    gFbo[1]->bindFramebuffer(GL_FRAMEBUFFER);
    gl::clear(ColorA(0.0f, 0.0f, 0.0f, 0.0f), true);
    drawBars();
    drawIcosahedra();

    auto turn = [spin](float scale) {
        gl::translate(0.0f, 10.0f, 0.0f);
        gl::rotate(spin, glm::vec3(1.0f, 0.0f, 0.0f));
        gl::rotate(spin, glm::vec3(0.0f, 1.0f, 0.0f));
        gl::rotate(spin, glm::vec3(0.0f, 0.0f, 1.0f));
        gl::scale(scale, scale, scale);
    };
    mCubeMapFbo->bindTexture(0, GL_COLOR_ATTACHMENT0);
    gl::pushMatrices();
    turn(3.0f);
    gl::color(ColorA(1.0f, 1.0f, 1.0f, 0.5f));
    mMeshEnvBatch->draw();
    gl::popMatrices();
    mCubeMapFbo->unbindTexture(0, GL_COLOR_ATTACHMENT0);

    // The rainbow shell: the same mesh a hair larger, in the same place and turn.
    gl::enableAdditiveBlending();
    mFogShader->uniform("addTex", 1);
    gRainbowTex->bind(0);
    gl::pushMatrices();
    turn(3.01f);
    gl::color(ColorA(0.5f, 0.5f, 0.5f, 1.0f));
    mMeshFogBatch->draw();
    gl::popMatrices();
    gRainbowTex->unbind(0);
    gl::disableBlending();

    gl::Fbo::unbindFramebuffer();
}

// --- warm-up

void CIntroFX::warmUp() {
    const int order = ds::gOrder, row = ds::gRow;
    const double time = ds::gTime, deltaTime = ds::gDeltaTime;
    const std::vector<glm::vec4> positions = mPositions;
    const CameraPersp camera = mCamera;
    // Row 1 neither steps nor arms the beat square, and with no time passing no particle rises and the spin
    // stays; two updates draw the cube map once and leave its cadence where it was. The draw comes last, as
    // in a frame, so that the composite after it meets a frame's state: with an update's viewport left, the
    // scene copy would not go as the frames' blit and that blit's variant would compile on the first frame.
    ds::gOrder = 5;
    ds::gRow = 1;
    ds::gDeltaTime = 0.0;
    update();
    update();
    draw();
    ds::gOrder = order;
    ds::gRow = row;
    ds::gTime = time;
    ds::gDeltaTime = deltaTime;
    mPositions = positions;
    mParticleBatch->getVboMesh()->bufferAttrib(geom::POSITION, mPositions.size() * sizeof(glm::vec4),
                                               mPositions.data());
    mCamera = camera;
    // As after linking: the first cube-map pass draws with every uniform at 0.
    mFogShader->uniform("addTex", 0);
    mFogShader->uniform("lighting", 0);
    mFogShader->uniform("CameraEye", glm::vec4(0.0f));
    mFogShader->uniform("FogColor", glm::vec4(0.0f));
    mFogShader->uniform("LightPos", glm::vec3(0.0f));
    mFogShader->uniform("LightColor", glm::vec3(0.0f));
}
