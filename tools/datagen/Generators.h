// The demo's data files, one function each. Every function is deterministic: same output, bit for
// bit, on every run.
#pragma once

#include "tools/datagen/Image.h"
#include "tools/datagen/Mesh.h"

// The shared emblem: a six-pointed star gem, radius 1 about the origin, flat side down (y is
// its short axis); u runs round the y axis, v from the lower pole to the upper.
CMesh makeEmblemMesh();
// The pedestal: an octagonal technical column standing on y = 0, top at y = 12, radius 6.
CMesh makePedestalMesh();
// The pedestal's texture atlas, laid out for makePedestalMesh's texture coordinates.
CImage makePedestalTexture();
// A rainbow that tiles in u (one hue cycle round the emblem) with bands of light along v.
CImage makeRainbowTexture();
// "HELMARA" lettering with transparency.
CImage makeLogo();
// "TORVIK" title, 1024 x 512, with transparency.
CImage makeTitle();
// Sprite of the upper band: a blue-white four-pointed sparkle, 64 x 64.
CImage makeSparkleSprite();
// Sprite of the lower band: a violet halo ring, 64 x 64.
CImage makeHaloSprite();
// The hall's particle: a soft white round glow, 64 x 64.
CImage makeGlowSprite();
// A tiling pattern of hexagons with lit edges.
CImage makeHexTexture();
