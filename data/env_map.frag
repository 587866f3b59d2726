#version 150
// Environment map, fragment stage: reflects the view ray about the normal in eye space, turns the
// reflection back into world space (the cube map's faces are world-aligned) and reads the cube
// map on texture unit 0. A rim term brightens grazing angles like a Fresnel reflection. The
// result is tinted by the vertex colour, whose alpha it keeps.

uniform samplerCube uCubeMap; // never set: texture unit 0
uniform mat4 ciViewMatrixInverse;

in vec3 vEyePosition;
in vec3 vEyeNormal;
in vec4 vColor;

out vec4 oColor;

void main()
{
    vec3 n = normalize(vEyeNormal);
    vec3 view = normalize(vEyePosition);
    vec3 reflected = mat3(ciViewMatrixInverse) * reflect(view, n);
    vec3 env = texture(uCubeMap, reflected).rgb;

    float rim = pow(1.0 - clamp(dot(-view, n), 0.0, 1.0), 3.0);
    vec3 colour = env * (0.8 + 0.6 * rim) + vec3(0.55, 0.75, 1.0) * (0.3 * rim);
    oColor = vec4(colour, 1.0) * vColor;
}
