#version 150
// Shadow map, fragment stage: writes the fragment's depth; a colour copy of it goes to the
// colour attachment, for framebuffers that have one.

out vec4 oColor;

void main()
{
    oColor = vec4(vec3(gl_FragCoord.z), 1.0);
}
