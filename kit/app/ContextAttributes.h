// The OpenGL context the demo draws with: 3.2 core (not forward compatible, so wide lines work),
// 8-bit RGBA, 24-bit depth, no stencil, no multisampling, double-buffered. The shell and the
// tests' contexts ask for it through this one function, so they cannot drift apart.
#pragma once

namespace kit::app {

// Sets SDL's attributes for the next context; call after SDL's video subsystem has started.
void requestContextAttributes();

} // namespace kit::app
