#include "RealMaterial.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace material
{
namespace
{
constexpr const char* soundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr const char* sentence = "The quick brown fox jumps over the lazy dog. She sells sea shells by the sea shore, "
                                 "and the shells she sells are surely seashells.";
constexpr int ticksPerSecond = 960;  // 480 per quarter note at 120 BPM
constexpr int drumChannel = 9;

struct Part
{
    int program;  // General MIDI, from 0; ignored on the drum channel
    int channel;
    std::vector<Note> notes;
};

// A piano progression, F and G with their fifths below, then the held chord the bench listens
// to: C2 G2 C3 E3, whose lowest partials crowd an octave apart.
Part piano()
{
    Part p { 0, 0, {} };
    const std::vector<std::pair<double, std::vector<int>>> chords { { 0.0, { 41, 48, 53, 57 } }, { 1.5, { 43, 50, 55, 59 } } };
    for (const auto& [start, keys] : chords)
        for (const int key : keys)
            p.notes.push_back ({ start, start + 1.4, key });
    for (const int key : { 36, 43, 48, 52 })
        p.notes.push_back ({ 3.0, 8.0, key });
    return p;
}

// A nylon guitar picking C, Am, F and G, each string left to ring under the next.
Part guitar()
{
    Part p { 24, 0, {} };
    const std::vector<std::vector<int>> chords { { 48, 52, 55, 60, 64, 67 }, { 45, 52, 57, 60, 64, 69 },
                                                 { 41, 48, 53, 57, 60, 65 }, { 43, 50, 55, 59, 62, 67 } };
    double t = 0.0;
    for (const auto& keys : chords)
        for (const int key : keys)
        {
            p.notes.push_back ({ t, t + 1.4, key });
            t += 0.25;
        }
    return p;
}

// Two bars of a rock beat on the General MIDI kit: kick, snare, closed hi-hat, a crash.
Part drums()
{
    Part p { 0, drumChannel, {} };
    for (int bar = 0; bar < 3; ++bar)
        for (int eighth = 0; eighth < 8; ++eighth)
        {
            const double t = 2.0 * bar + 0.25 * eighth;
            p.notes.push_back ({ t, t + 0.1, 42 });
            if (eighth == 0 || eighth == 5)
                p.notes.push_back ({ t, t + 0.1, 36 });
            if (eighth == 2 || eighth == 6)
                p.notes.push_back ({ t, t + 0.1, 38 });
        }
    p.notes.push_back ({ 6.0, 6.1, 49 });
    return p;
}

void putVariable (std::vector<unsigned char>& out, unsigned value)
{
    unsigned char bytes[5];
    int count = 0;
    do
    {
        bytes[count++] = (unsigned char) (value & 0x7f);
        value >>= 7;
    } while (value != 0);
    while (count-- > 0)
        out.push_back ((unsigned char) (bytes[count] | (count > 0 ? 0x80 : 0)));
}

// A type 0 Standard MIDI File of the part, at 120 BPM.
bool writeMidi (const std::string& path, const Part& part)
{
    struct Event
    {
        int tick;
        unsigned char status, key, velocity;
    };
    std::vector<Event> events;
    for (const auto& n : part.notes)
    {
        events.push_back ({ (int) std::lround (n.start * ticksPerSecond), (unsigned char) (0x90 | part.channel), (unsigned char) n.key, 96 });
        events.push_back ({ (int) std::lround (n.end * ticksPerSecond), (unsigned char) (0x80 | part.channel), (unsigned char) n.key, 0 });
    }
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.tick < b.tick; });

    std::vector<unsigned char> track { 0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 };  // 500000 us a quarter
    track.insert (track.end(), { 0x00, (unsigned char) (0xc0 | part.channel), (unsigned char) part.program });
    int last = 0;
    for (const auto& e : events)
    {
        putVariable (track, (unsigned) (e.tick - last));
        last = e.tick;
        track.insert (track.end(), { e.status, e.key, e.velocity });
    }
    putVariable (track, (unsigned) ticksPerSecond);  // a second for the last notes to ring
    track.insert (track.end(), { 0xff, 0x2f, 0x00 });

    std::vector<unsigned char> file { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xe0, 'M', 'T', 'r', 'k' };
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back ((unsigned char) (track.size() >> shift));
    file.insert (file.end(), track.begin(), track.end());
    std::ofstream out (path, std::ios::binary);
    out.write (reinterpret_cast<const char*> (file.data()), (std::streamsize) file.size());
    return (bool) out;
}

bool run (const std::string& command)
{
    if (std::system ((command + " >/dev/null 2>&1").c_str()) == 0)
        return true;
    std::printf ("failed: %s\n", command.c_str());
    return false;
}

// The file's channels mixed to one, its peak brought to -6 dBFS.
std::vector<float> readMono (const std::string& path)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (juce::File (path).createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    std::vector<float> mono ((size_t) buffer.getNumSamples(), 0.0f);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] += buffer.getSample (c, (int) i) / (float) buffer.getNumChannels();
    float peak = 1.0e-9f;
    for (const float v : mono)
        peak = std::max (peak, std::abs (v));
    for (auto& v : mono)
        v *= 0.5f / peak;
    return mono;
}
} // namespace

std::vector<Recording> makeRecordings (const std::string& folder, double sampleRate)
{
    for (const char* program : { "fluidsynth", "espeak-ng", "sox" })
        if (! run (std::string ("command -v ") + program))
        {
            std::printf ("%s is missing: install fluidsynth, fluid-soundfont-gm, espeak-ng and sox\n", program);
            return {};
        }
    std::filesystem::create_directories (folder);
    const auto base = std::filesystem::absolute (folder).string();
    const auto rate = std::to_string ((int) sampleRate);
    std::vector<Recording> recordings;
    const std::vector<std::pair<std::string, Part>> parts { { "piano", piano() }, { "guitar", guitar() }, { "drums", drums() } };
    for (const auto& [name, part] : parts)
    {
        const auto wav = base + "/" + name + "-" + rate + ".wav";
        if (! std::filesystem::exists (wav))
        {
            const auto midi = base + "/" + name + ".mid";
            // No reverb or chorus: the partials the bench follows are the instrument's own.
            if (! writeMidi (midi, part)
                || ! run ("fluidsynth -ni -R 0 -C 0 -g 0.5 -r " + rate + " -F '" + wav + "' " + soundFont + " '" + midi + "'"))
                return {};
        }
        recordings.push_back ({ name, readMono (wav), part.channel == drumChannel ? std::vector<Note> {} : part.notes, false });
    }
    const auto speech = base + "/speech-" + rate + ".wav";
    // Without dither (-D): sox would add fresh random dither at every making, and the
    // recording, with every figure measured on it, would differ from machine to machine.
    if (! std::filesystem::exists (speech))
    {
        const auto spoken = base + "/speech-espeak.wav";
        if (! run (std::string ("espeak-ng -v en-us -s 150 -w '") + spoken + "' '" + sentence + "'")
            || ! run ("sox -D '" + spoken + "' -r " + rate + " '" + speech + "'"))
            return {};
    }
    recordings.push_back ({ "speech", readMono (speech), {}, true });
    for (const auto& r : recordings)
        if (r.samples.empty())
        {
            std::printf ("could not read the %s recording\n", r.name.c_str());
            return {};
        }
    return recordings;
}
} // namespace material
