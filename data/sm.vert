#version 150
// Shadow map, vertex stage: positions only, as seen from the light's camera.

uniform mat4 ciModelViewProjection;

in vec4 ciPosition;

void main()
{
    gl_Position = ciModelViewProjection * ciPosition;
}
