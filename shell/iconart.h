// The program's icons: its own artwork, kept as SVG text (shell/icons) and drawn into the images
// the window layer takes.
#pragma once

#include <string>
#include <vector>

// Draws every icon (1 and 1002-1006) at its size and registers it with the window layer. Called
// once by the start-up (and by tests) before the first window is created.
void registerIcons();

// Draws one SVG picture into an XPM image of size x size pixels. Returns the XPM lines; the caller keeps them alive while the image is in
// use. Pixels more than half transparent are transparent, the others opaque.
std::vector<std::string> drawIconXpm(const char* svg, int size);
