#include "ds/SharedData.h"

#include "kit/app/App.h"

#include <cstdio>
#include <cstdlib>

using namespace kit;

namespace {

// The shared mesh is parsed before main, before any window or dialog. Without it the demo
// cannot run, so a file that cannot be read ends the program here, saying why.
ObjLoader loadSharedMesh(const char* path) {
    try {
        return ObjLoader(loadFile(path), true, true, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "DemoApp: %s\n", e.what());
        std::exit(1);
    }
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
    gBlurQuad->draw();
    gFbo[1]->getColorTexture()->unbind(0);
    gl::disableBlending();
}
