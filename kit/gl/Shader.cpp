// Stock program sources, generated from the shader definition's flags. See Shader.h.
#include "kit/gl/Shader.h"

#include "kit/gl/Context.h"

#include <string>

namespace kit::gl {

// The key is the OR of the flags, so the order in which color(), texture() and lambert() were
// called makes no difference. Definitions with the same flags get the same key and share one
// program.
GlslProgRef getStockShader(const ShaderDef& def) {
    return context()->getStockProgram(def.getKey());
}

namespace detail {

// Each flag adds a vertex input, a varying and one factor to the fragment result, which starts
// from white. For key 3 (color and texture) the result line is "oColor = vec4(1.0) *
// texture(uTex0, vTexCoord) * vColor".
GlslProgRef buildStockProgram(uint32_t key) {
    const bool color = key & ShaderDef::kColor, texture = key & ShaderDef::kTexture,
               lambert = key & ShaderDef::kLambert;

    std::string vs = "#version 150\n"
                     "uniform mat4 ciModelViewProjection;\n"
                     "in vec4 ciPosition;\n";
    std::string vsMain = "void main() {\n"
                         "    gl_Position = ciModelViewProjection * ciPosition;\n";
    std::string fs = "#version 150\n"
                     "out vec4 oColor;\n";
    std::string fsMain = "void main() {\n";
    std::string result = "    oColor = vec4(1.0)";
    if (color) {
        vs += "in vec4 ciColor;\nout vec4 vColor;\n";
        vsMain += "    vColor = ciColor;\n";
        fs += "in vec4 vColor;\n";
    }
    if (texture) {
        vs += "in vec2 ciTexCoord0;\nout vec2 vTexCoord;\n";
        vsMain += "    vTexCoord = ciTexCoord0;\n";
        fs += "uniform sampler2D uTex0;\nin vec2 vTexCoord;\n";
        result += " * texture(uTex0, vTexCoord)";
    }
    if (color)
        result += " * vColor";
    if (lambert) {
        vs += "uniform mat3 ciNormalMatrix;\nin vec3 ciNormal;\nout vec3 vNormal;\n";
        vsMain += "    vNormal = ciNormalMatrix * ciNormal;\n";
        fs += "in vec3 vNormal;\n";
        // The lambert line goes into fsMain before the result line is appended, so it is declared
        // before use. Normals facing away from +z give 0; alpha stays 1.
        fsMain += "    float lambert = max(0.0, dot(normalize(vNormal), vec3(0.0, 0.0, 1.0)));\n";
        result += " * vec4(vec3(lambert), 1.0)";
    }
    vs += vsMain + "}\n";
    fs += fsMain + result + ";\n}\n";

    std::string label = "stock";
    label += color ? " color" : "";
    label += texture ? " texture" : "";
    label += lambert ? " lambert" : "";
    // All four locations are bound even when a name is absent from the shader. This keeps
    // ciPosition, ciColor and ciTexCoord0 on the locations StreamBuffer's vertex array uses. The
    // label lists the flags, for example "stock color texture".
    return GlslProg::create(GlslProg::Format()
                                .vertex(vs)
                                .fragment(fs)
                                .attribLocation("ciPosition", 0)
                                .attribLocation("ciColor", 1)
                                .attribLocation("ciTexCoord0", 2)
                                .attribLocation("ciNormal", 3)
                                .label(label));
}

} // namespace detail

} // namespace kit::gl
