#pragma once

// Old projects stored a feedback percentage per side ("feedbackL", "feedbackR"); this gives
// the repeat count that rings for as long as that feedback took to fall to -60 dB (1 to 64).
int repeatsFromLegacyFeedback (double percent);
