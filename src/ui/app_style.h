#pragma once

// The program's light look: Fusion style, a light palette and one style sheet
// for every window. Safe to call more than once.
void ApplyHalvexStyle();
