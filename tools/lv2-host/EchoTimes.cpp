// Reads a two-channel 16-bit WAV recorded from a host (channel 1: the clicks sent in, channel
// 0: what Mirvane played) and checks the echoes: after every click, one echo at each multiple of
// the delay, up to the repeat count, each within a millisecond. Prints the echo times it found
// and "echoes on time" when all held; exit code 1 otherwise.
//   mirvane-echo-times FILE DELAY_MS REPEATS
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
// At 48 kHz this is 1440 samples. Echoes spaced 30 ms or less would run together into one onset,
// so the delay under test has to be longer.
constexpr double quietMs = 30.0;      // an onset follows at least this much quiet
// Equals 131.07 steps of a 16-bit sample, so a magnitude of 132 is the first that counts as loud.
constexpr double threshold = 0.004;   // of full scale
constexpr double toleranceMs = 1.0;

struct Recording
{
    double rate = 0.0;
    std::vector<float> channel[2];
};

bool read (const char* path, Recording& recording)
{
    std::ifstream in (path, std::ios::binary);
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened yields no bytes and fails the size test here, so it is reported
    // like a file of the wrong format.
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    // Little-endian reads. The cast through uint8_t keeps a byte such as 0x80 from being
    // sign-extended over the higher bits.
    const auto u16 = [&] (size_t at) { return (uint32_t) (uint8_t) bytes[at] | (uint32_t) (uint8_t) bytes[at + 1] << 8; };
    const auto u32 = [&] (size_t at) { return u16 (at) | u16 (at + 2) << 16; };
    int channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = u32 (at + 4);
        if (std::memcmp (bytes.data() + at, "fmt ", 4) == 0)
        {
            // The chunk's body starts at at + 8; channel count, sample rate and bit depth sit 2, 4
            // and 14 bytes into it.
            channels = (int) u16 (at + 10);
            recording.rate = (double) u32 (at + 12);
            bits = (int) u16 (at + 22);
        }
        else if (std::memcmp (bytes.data() + at, "data", 4) == 0 && channels == 2 && bits == 16)
        {
            // The declared size is capped at the bytes left, so a recording cut short is still
            // read. A frame is two samples of 2 bytes; the division drops an incomplete last one.
            const size_t frames = std::min<size_t> (size, bytes.size() - at - 8) / 4;
            for (size_t f = 0; f < frames; ++f)
                for (int c = 0; c < 2; ++c)
                    recording.channel[c].push_back ((float) (int16_t) u16 (at + 8 + 4 * f + 2 * (size_t) c) / 32768.0f);
            return true;
        }
        // Chunks are padded to an even length: a body of 5 bytes advances by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return false;
}

std::vector<double> onsetsMs (const std::vector<float>& samples, double rate)
{
    std::vector<double> onsets;
    const auto quiet = (size_t) (quietMs * rate / 1000.0);
    size_t lastLoud = 0;
    bool anyLoud = false;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        if (std::abs (samples[i]) < threshold)
            continue;
        // The first loud sample counts even when the recording starts with it and no quiet came
        // before.
        if (! anyLoud || i - lastLoud > quiet)
            onsets.push_back (1000.0 * (double) i / rate);
        // Moves with each loud sample, so quiet is measured from the end of a sound and a long
        // ring stays one onset.
        lastLoud = i;
        anyLoud = true;
    }
    return onsets;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: mirvane-echo-times FILE DELAY_MS REPEATS\n");
        return 2;
    }
    Recording recording;
    if (! read (argv[1], recording))
    {
        std::printf ("FAILED: %s is no two-channel 16-bit WAV\n", argv[1]);
        return 1;
    }
    const double delayMs = std::atof (argv[2]);
    const int repeats = std::atoi (argv[3]);
    const auto clicks = onsetsMs (recording.channel[1], recording.rate);
    const auto played = onsetsMs (recording.channel[0], recording.rate);
    const double endMs = 1000.0 * (double) recording.channel[0].size() / recording.rate;

    int failures = 0, checked = 0;
    for (const double click : clicks)
        for (int k = 1; k <= repeats; ++k)
        {
            const double due = click + k * delayMs;
            // An echo due in the last 20 ms, or after the end, may be cut off and is not judged.
            if (due + 20.0 > endMs)
                continue;
            // Far from any due time; if nothing was played it stays and the echo fails. With a
            // click at 1000 ms and a delay of 375 ms, echo 2 is due at 1750 and passes from 1749
            // to 1751.
            double nearest = 1.0e9;
            for (const double onset : played)
                if (std::abs (onset - due) < std::abs (nearest - due))
                    nearest = onset;
            const bool onTime = std::abs (nearest - due) <= toleranceMs;
            std::printf ("click at %8.2f ms: echo %d at %8.2f ms after it (due %.0f)%s\n", click, k, nearest - click, k * delayMs,
                         onTime ? "" : "  FAILED");
            failures += onTime ? 0 : 1;
            ++checked;
        }
    // Zero failures would otherwise pass a recording without clicks, or a REPEATS argument that
    // atoi turns into 0.
    if (checked == 0)
    {
        std::printf ("FAILED: no click with its echoes in the recording (%zu clicks, %zu onsets)\n", clicks.size(), played.size());
        return 1;
    }
    if (failures == 0)
        std::printf ("echoes on time\n");
    return failures == 0 ? 0 : 1;
}
