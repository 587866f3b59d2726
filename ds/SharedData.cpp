#include "ds/SharedData.h"

#include "kit/app/App.h"
#include "kit/sys/MessageBox.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace kit;

namespace {

// The shared mesh is parsed before main, before any window or dialog. Without it the demo
// cannot run, so a file that cannot be read ends the program here, saying why in the error box
// and on standard error.
ObjLoader loadSharedMesh(const char* path) {
    try {
        return ObjLoader(loadFile(path), true, true, true);
    } catch (const std::exception& e) {
        kit::sys::messageBox(e.what(), "Error");
        std::exit(1);
    }
}

// Where the glow layer holds nothing within the blur's reach, its 22 taps sum to (0, 0, 0, 0) and blending
// leaves the scene as it is: the blur's rasterisation is limited to the window box of what was drawn into
// the glow layer since its clear, grown by the reach. False (the whole quad) whenever kit cannot tell what
// the layer holds or where it lands on the window.
bool scissorToGlow() {
    Area drawn;
    if (!gFbo[1]->getDrawnArea(drawn) || glm::vec4(gFbo[1]->getClearColor()) != glm::vec4(0.0f)) {
        return false;
    }
    if (drawn.x1 >= drawn.x2 || drawn.y1 >= drawn.y2) {
        gl::scissor(0, 0, 0, 0);
        gl::enable(GL_SCISSOR_TEST);
        return true;
    }
    // The taps reach 5/200 of the texture each way; linear filtering blends one texel further.
    const float w = static_cast<float>(gFbo[1]->getWidth()), h = static_cast<float>(gFbo[1]->getHeight());
    const float reachX = std::ceil(5.0f * w / 200.0f) + 2.0f, reachY = std::ceil(5.0f * h / 200.0f) + 2.0f;
    // Texture pixels to the quad's coordinates: the quad spans the texture, its top edge at t = 1.
    const float left = static_cast<float>(drawn.x1) - reachX, right = static_cast<float>(drawn.x2) + reachX;
    const float bottom = static_cast<float>(drawn.y1) - reachY, top = static_cast<float>(drawn.y2) + reachY;
    const glm::vec4 corners[4] = {{left, h - top, 0.0f, 1.0f},
                                  {right, h - top, 0.0f, 1.0f},
                                  {left, h - bottom, 0.0f, 1.0f},
                                  {right, h - bottom, 0.0f, 1.0f}};
    Area window;
    if (!gl::context()->coveredArea(GL_TRIANGLES, corners, 4, window)) {
        return false;
    }
    gl::scissor(window.x1, window.y1, window.getWidth(), window.getHeight());
    gl::enable(GL_SCISSOR_TEST);
    return true;
}

} // namespace

gl::FboRef gFbo[2];
gl::GlslProgRef gBlurShader;
gl::GlslProgRef gPointSpriteShader;
gl::BatchRef gBlurQuad;
gl::GlslProgRef gSmShader;
gl::GlslProgRef gEnvMapShader;
gl::Texture2dRef gRainbowTex;
ObjLoader gDravelMesh = loadSharedMesh("data/dravel.obj");

namespace ds {

const char* const kBlurVertexSource = R"(#version 150
uniform mat4 ciModelViewProjection;
in vec4 ciPosition;
in vec4 ciColor;
in vec2 ciTexCoord0;
out VertexData {
    vec4 mVertex;
    vec4 mColor;
    vec2 mTexCoord;
} VertexOut;
void main() {
    gl_Position = ciModelViewProjection * ciPosition;
    VertexOut.mVertex = gl_Position;
    VertexOut.mColor = ciColor;
    VertexOut.mTexCoord = ciTexCoord0;
}
)";

// A cross of 11 taps across and 11 down, one texel step being 1/200 of the texture; the weights
// add up to 1.8, so the glow comes out brighter than it was drawn.
const char* const kBlurFragmentSource = R"(#version 150
uniform sampler2D tex;
in VertexData {
    vec4 mVertex;
    vec4 mColor;
    vec2 mTexCoord;
} VertexIn;
out vec4 oColor;
const float blurSize = 1.0 / 200.0;
void main() {
    vec2 uv = VertexIn.mTexCoord;
    vec4 sum = vec4(0.0);
    sum += texture(tex, vec2(uv.x - 5.0 * blurSize, uv.y)) * 0.025;
    sum += texture(tex, vec2(uv.x - 4.0 * blurSize, uv.y)) * 0.05;
    sum += texture(tex, vec2(uv.x - 3.0 * blurSize, uv.y)) * 0.075;
    sum += texture(tex, vec2(uv.x - 2.0 * blurSize, uv.y)) * 0.1;
    sum += texture(tex, vec2(uv.x - 1.0 * blurSize, uv.y)) * 0.125;
    sum += texture(tex, vec2(uv.x, uv.y)) * 0.15;
    sum += texture(tex, vec2(uv.x + 1.0 * blurSize, uv.y)) * 0.125;
    sum += texture(tex, vec2(uv.x + 2.0 * blurSize, uv.y)) * 0.1;
    sum += texture(tex, vec2(uv.x + 3.0 * blurSize, uv.y)) * 0.075;
    sum += texture(tex, vec2(uv.x + 4.0 * blurSize, uv.y)) * 0.05;
    sum += texture(tex, vec2(uv.x + 5.0 * blurSize, uv.y)) * 0.025;
    sum += texture(tex, vec2(uv.x, uv.y - 5.0 * blurSize)) * 0.025;
    sum += texture(tex, vec2(uv.x, uv.y - 4.0 * blurSize)) * 0.05;
    sum += texture(tex, vec2(uv.x, uv.y - 3.0 * blurSize)) * 0.075;
    sum += texture(tex, vec2(uv.x, uv.y - 2.0 * blurSize)) * 0.1;
    sum += texture(tex, vec2(uv.x, uv.y - 1.0 * blurSize)) * 0.125;
    sum += texture(tex, vec2(uv.x, uv.y)) * 0.15;
    sum += texture(tex, vec2(uv.x, uv.y + 1.0 * blurSize)) * 0.125;
    sum += texture(tex, vec2(uv.x, uv.y + 2.0 * blurSize)) * 0.1;
    sum += texture(tex, vec2(uv.x, uv.y + 3.0 * blurSize)) * 0.075;
    sum += texture(tex, vec2(uv.x, uv.y + 4.0 * blurSize)) * 0.05;
    sum += texture(tex, vec2(uv.x, uv.y + 5.0 * blurSize)) * 0.025;
    oColor = sum;
}
)";

const char* const kPointSpriteVertexSource = R"(#version 150
uniform mat4 ciModelViewProjection;
in vec4 ciPosition;
in vec4 ciColor;
in float vSize;
out vec4 color;
void main() {
    gl_Position = ciModelViewProjection * ciPosition;
    gl_PointSize = vSize;
    color = ciColor;
}
)";

const char* const kPointSpriteFragmentSource = R"(#version 150
uniform sampler2D uTexture;
in vec4 color;
out vec4 oColor;
void main() {
    oColor = color * texture(uTexture, gl_PointCoord);
}
)";

} // namespace ds

bool initSharedData() {
    const int width = app::getWindowWidth();
    const int height = app::getWindowHeight();
    gFbo[0] = gl::Fbo::create(width, height, gl::Fbo::Format().label("scene layer"));
    gFbo[1] = gl::Fbo::create(width, height, gl::Fbo::Format().label("glow layer"));
    gBlurShader = gl::GlslProg::create(
        gl::GlslProg::Format().vertex(ds::kBlurVertexSource).fragment(ds::kBlurFragmentSource).label("blur program"));
    gPointSpriteShader = gl::GlslProg::create(gl::GlslProg::Format()
                                                  .vertex(ds::kPointSpriteVertexSource)
                                                  .fragment(ds::kPointSpriteFragmentSource)
                                                  .label("point-sprite program"));
    const Rectf window(0.0f, 0.0f, static_cast<float>(app::getWindowWidth()),
                       static_cast<float>(app::getWindowHeight()));
    gBlurQuad = gl::Batch::create(geom::Rect(window), gBlurShader, gl::Batch::AttributeMapping());
    gBlurQuad->setLabel("blur quad");
    gSmShader = gl::GlslProg::create(
        gl::GlslProg::Format().vertex(loadFile("data/sm.vert")).fragment(loadFile("data/sm.frag")).label("sm program"));
    gEnvMapShader = gl::GlslProg::create(gl::GlslProg::Format()
                                             .vertex(loadFile("data/env_map.vert"))
                                             .fragment(loadFile("data/env_map.frag"))
                                             .label("environment-map program"));
    gRainbowTex = gl::Texture2d::create(loadImage("data/rainbow.png"),
                                        gl::Texture2d::Format().label("rainbow (data/rainbow.png)"));
    return true;
}

void drawLayerComposite() {
    // The texture draw multiplies by the current colour: white keeps the scene's colours.
    gl::color(ColorA(1.0f, 1.0f, 1.0f, 1.0f));
    gl::draw(gFbo[0]->getColorTexture(), glm::vec2(0.0f, 0.0f));
    gl::enableAlphaBlending();
    gFbo[1]->getColorTexture()->bind(0);
    const bool scissored = scissorToGlow();
    gBlurQuad->draw();
    if (scissored) {
        gl::disable(GL_SCISSOR_TEST);
    }
    gFbo[1]->getColorTexture()->unbind(0);
    gl::disableBlending();
}
