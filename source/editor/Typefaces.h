#pragma once

// Text is drawn in the default sans-serif and monospaced typefaces. JUCE picks them from
// whatever fonts are installed, so a new font package could change every picture; this pins
// them to DejaVu Sans and DejaVu Sans Mono (installed with the build) wherever Mirvane draws.
// Idempotent and cheap after the first call; message thread only.
void useDejaVuTypefaces();
