/*
 * Copies the stored atomics into a plain snapshot, choosing for each channel which stored one to
 * read. Values are taken as they stand, without clamping.
 */
#include "ShapeSnapshot.h"

ShapeSnapshot readLinkedShapes (const StoredCurves& curves, const StoredPitches& pitches, const StoredLanes& pans,
                                const StoredLanes& tones, bool linked) noexcept
{
    ShapeSnapshot snapshot;

    for (int channel = 0; channel < 2; ++channel)
    {
        // Linked, both passes read channel 0; the stored right channel is only skipped, not
        // overwritten.
        const int source = linked ? 0 : channel;
        for (int i = 0; i < curvePointCount; ++i)
            snapshot.curve[channel][(std::size_t) i] = curves[source][i].load();
        for (int i = 0; i < pitchSlotCount; ++i)
        {
            snapshot.pitch[channel][(std::size_t) i] = pitches[source][i].load();
            snapshot.pan[channel][(std::size_t) i] = pans[source][i].load();
            snapshot.tone[channel][(std::size_t) i] = tones[source][i].load();
        }
    }

    return snapshot;
}
