#version 150
// Environment map, vertex stage: hands the eye-space position and normal to the fragment stage,
// which reflects the view ray there. Reads only the framework's standard attributes and matrices.

uniform mat4 ciModelViewProjection;
uniform mat4 ciModelView;
uniform mat3 ciNormalMatrix;

in vec4 ciPosition;
in vec3 ciNormal;
in vec4 ciColor;

out vec3 vEyePosition;
out vec3 vEyeNormal;
out vec4 vColor;

void main()
{
    vEyePosition = (ciModelView * ciPosition).xyz;
    vEyeNormal = ciNormalMatrix * ciNormal;
    vColor = ciColor;
    gl_Position = ciModelViewProjection * ciPosition;
}
