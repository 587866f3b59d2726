// Vertex stage shared by the kit tests that draw point sprites: position and colour under the
// standard names, the point size from the `vSize` attribute.
#pragma once

namespace kit::test {

inline const char* const kPointSizeVertexSource = R"(#version 150
uniform mat4 ciModelViewProjection;
in vec4 ciPosition;
in vec4 ciColor;
in float vSize;
out vec4 color;
void main() {
    gl_Position = ciModelViewProjection * ciPosition;
    gl_PointSize = vSize;
    color = ciColor;
})";

} // namespace kit::test
