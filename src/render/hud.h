// SPDX-License-Identifier: MIT
// Lives, score and the mute tag along the top edge of the view.
#pragma once

// Three hearts centred on viewWidth / 2, the score line below them and, while
// muted, "MUTE" in the top-left corner. Reads nothing but its arguments.
void drawHud(float viewWidth, int lives, int score, bool muted);
