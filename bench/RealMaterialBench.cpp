// Our pitch shifter on real recordings, next to Rubber Band R3 offline (its best), at every
// shift and at several phases of our frame grid: bursts (peak over the input's), attacks
// (share of the first 10 ms) and level (both against what of the input the shift can keep),
// held partials (share of partial-frames lost, warble),
// voices (frames kept periodic) and the low end at +24 (the 110-180 Hz balance against the
// ideally warped input). Each figure is printed beside Rubber Band's and beside its limit. The
// recordings are made on first use with fluidsynth, espeak-ng and sox (RealMaterial.h). Run by hand:
//   build/test/bench/mirvane-material-bench [--phases <n>] [--material <name>] [--shift <semitones>] [--write <folder>]
// --write keeps each output (ours at the first phase, and Rubber Band's) as a WAV file to listen to.
#include "RealMaterial.h"
#include "ShiftMeasures.h"
#include "ShiftersCompared.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using compared::Signal;

constexpr double sampleRate = 48000.0;
const int shifts[] = { -24, -12, -5, 7, 12, 24 };
std::string writeFolder;

void write (const std::string& name, const Signal& x)
{
    if (writeFolder.empty())
        return;
    juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (writeFolder).getChildFile (name + ".wav"));
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), sampleRate, 1, 24, {}, 0));
    if (writer == nullptr)
        return;
    const float* channels[] = { x.data() };
    writer->writeFromFloatArrays (channels, 1, (int) x.size());
}

struct Figures
{
    double peakDb = 0.0, attackDb = 0.0, levelDb = 0.0;
    measures::Partials partials;
    double voicedPercent = 0.0, lowBandDb = 0.0;
};

// The shifter's output for `input`, aligned with it: silence is played after the input for the
// shifter's latency and a little more, and the latency is taken off the front.
Signal shifted (compared::Shifter& shifter, const Signal& input)
{
    const auto latency = (size_t) shifter.reportedLatency();
    Signal padded (input);
    padded.resize (input.size() + latency + (size_t) (0.1 * sampleRate), 0.0f);
    const auto out = shifter.run (padded);
    return Signal (out.begin() + (long) latency, out.begin() + (long) (latency + input.size()));
}

// `kept` is what of the input the shift can keep (measures::keptBand).
Figures measure (const material::Recording& r, const Signal& kept, const Signal& out, double factor)
{
    Figures f;
    f.peakDb = measures::peakGainDb (r.samples, out);
    f.attackDb = measures::attackShareChangeDb (kept, out, sampleRate);
    f.levelDb = measures::levelDb (kept, out);
    if (! r.notes.empty())
        f.partials = measures::followPartials (r.samples, out, r.notes, factor, sampleRate);
    if (r.speech && factor < 1.0)
        f.voicedPercent = measures::voicedKeptPercent (r.samples, out, factor, sampleRate);
    f.lowBandDb = measures::lowBandBalanceDb (r.samples, out, factor, sampleRate);
    return f;
}

double medianOf (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Over the frame phases: the worst peak, the median of the rest.
Figures combine (const std::vector<Figures>& runs)
{
    Figures f;
    const auto mid = [&] (auto field) {
        std::vector<double> values;
        for (const auto& r : runs)
            values.push_back (field (r));
        return medianOf (values);
    };
    f.peakDb = runs.front().peakDb;
    for (const auto& r : runs)
        f.peakDb = std::max (f.peakDb, r.peakDb);
    f.attackDb = mid ([] (const Figures& r) { return r.attackDb; });
    f.levelDb = mid ([] (const Figures& r) { return r.levelDb; });
    f.partials.lostPercent = mid ([] (const Figures& r) { return r.partials.lostPercent; });
    f.partials.warbleDb = mid ([] (const Figures& r) { return r.partials.warbleDb; });
    f.partials.inputWarbleDb = runs.front().partials.inputWarbleDb;
    f.partials.count = runs.front().partials.count;
    f.voicedPercent = mid ([] (const Figures& r) { return r.voicedPercent; });
    f.lowBandDb = mid ([] (const Figures& r) { return r.lowBandDb; });
    return f;
}

const char* mark (bool holds)
{
    return holds ? "ok" : "MISS";
}

struct Means
{
    double lost = 0.0, warble = 0.0, reference = 0.0, referenceWarble = 0.0;
    int count = 0;
};

void report (const material::Recording& r, int phases, int onlyShift, Means& means, double& voicedAt12)
{
    std::printf ("\n%s (%.1f s)%s\n", r.name.c_str(), (double) r.samples.size() / sampleRate,
                 r.notes.empty() ? "" : ", partials followed from the notes played");
    std::printf ("  shift | peak dB (R3) <=+3 | attack dB (R3) |d|<=1.5 | level dB (R3) |d|<=0.5 |");
    if (! r.notes.empty())
        std::printf (" lost %% (R3) aim | warble dB (R3) aim |");
    if (r.speech)
        std::printf (" voiced %% (R3) aim |");
    std::printf (" low band dB (R3)\n");
    int followed = 0;
    double inputWarble = 0.0;
    for (const int semitones : shifts)
    {
        if (onlyShift != 0 && semitones != onlyShift)
            continue;
        const double factor = std::pow (2.0, semitones / 12.0);
        const auto kept = measures::keptBand (r.samples, factor, sampleRate);
        std::vector<Figures> runs;
        for (int p = 0; p < phases; ++p)
        {
            compared::OurShifter ours (sampleRate, factor, p * (int) (0.015 * sampleRate) / phases);
            const auto out = shifted (ours, r.samples);
            if (p == 0)
                write (r.name + std::to_string (semitones) + "-ours", out);
            runs.push_back (measure (r, kept, out, factor));
        }
        const auto f = combine (runs);
        compared::RubberBandOfflineShifter reference (sampleRate, factor);
        const auto referenceOut = shifted (reference, r.samples);
        write (r.name + std::to_string (semitones) + "-r3", referenceOut);
        const auto g = measure (r, kept, referenceOut, factor);

        std::printf ("  %+4d  | %+6.2f (%+6.2f) %-4s | %+5.2f (%+5.2f) %-4s | %+5.2f (%+5.2f) %-4s |", semitones, f.peakDb, g.peakDb,
                     mark (f.peakDb <= 3.0), f.attackDb, g.attackDb, mark (std::abs (f.attackDb) <= 1.5), f.levelDb, g.levelDb,
                     mark (std::abs (f.levelDb) <= 0.5));
        if (! r.notes.empty())
        {
            std::printf (" %5.1f (%5.1f) %-4s | %4.2f (%4.2f) %-4s |", f.partials.lostPercent, g.partials.lostPercent,
                         mark (f.partials.lostPercent <= g.partials.lostPercent + 3.0), f.partials.warbleDb, g.partials.warbleDb,
                         mark (f.partials.warbleDb <= std::max (0.6, g.partials.warbleDb + 0.3)));
            followed = f.partials.count;
            inputWarble = f.partials.inputWarbleDb;
            means.lost += f.partials.lostPercent;
            means.warble += f.partials.warbleDb;
            means.reference += g.partials.lostPercent;
            means.referenceWarble += g.partials.warbleDb;
            ++means.count;
        }
        if (r.speech)
        {
            if (semitones < 0)
            {
                const double aim = semitones == -12 ? 95.0 : semitones == -24 ? 70.0 : 0.0;
                std::printf (" %5.1f (%5.1f) %-4s |", f.voicedPercent, g.voicedPercent, mark (f.voicedPercent >= aim));
                voicedAt12 = semitones == -12 ? f.voicedPercent : voicedAt12;
            }
            else
                std::printf ("        -          |");
        }
        std::printf (" %+6.1f (%+6.1f)%s\n", f.lowBandDb, g.lowBandDb,
                     semitones == 24 ? (std::abs (f.lowBandDb) <= 6.0 ? " ok (aim |d|<=6)" : " MISS (aim |d|<=6)") : "");
    }
    if (! r.notes.empty())
        std::printf ("  %d partials followed (at the last shift); the input's own warble %.2f dB\n", followed, inputWarble);
}
} // namespace

int main (int argc, char** argv)
{
    int phases = 4, onlyShift = 0;
    std::string only, folder = "bench-material";
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--phases") == 0)
            phases = std::max (1, std::atoi (argv[i + 1]));
        else if (std::strcmp (argv[i], "--material") == 0)
            only = argv[i + 1];
        else if (std::strcmp (argv[i], "--shift") == 0)
            onlyShift = std::atoi (argv[i + 1]);
        else if (std::strcmp (argv[i], "--folder") == 0)
            folder = argv[i + 1];
        else if (std::strcmp (argv[i], "--write") == 0)
            writeFolder = argv[i + 1];
    }
    const auto recordings = material::makeRecordings (folder, sampleRate);
    if (recordings.empty())
        return 1;
    std::printf ("Real material through one shifter, %d frame phases (peak: the worst; the rest: the median); R3 is Rubber Band R3 offline\n",
                 phases);
    std::vector<std::pair<std::string, Means>> means;
    double voicedAt12 = 0.0;
    for (const auto& r : recordings)
        if (only.empty() || only == r.name)
        {
            Means m;
            report (r, phases, onlyShift, m, voicedAt12);
            if (m.count > 0)
                means.push_back ({ r.name, m });
        }
    // The bars are what the shifter before the frequency-domain one (stretch and resample,
    // commit 27ffbbd) measured on this bench, as means over the shifts: no worse than it. The
    // speech bar is its figure on the recording made without dither (67.6 to 67.0 % on three
    // makings that differed only in their dither).
    constexpr double voicedBar = 67.0;
    std::printf ("\nMeans over the shifts, against the stretch-and-resample shifter's\n");
    for (const auto& [name, m] : means)
    {
        const double lostBar = name == "piano" ? 5.1 : 7.3, warbleBar = name == "piano" ? 1.11 : 3.76;
        std::printf ("  %-7s lost %5.1f %% (R3 %5.1f) %s <= %.1f | warble %.2f dB (R3 %.2f) %s <= %.2f\n", name.c_str(), m.lost / m.count,
                     m.reference / m.count, mark (m.lost / m.count <= lostBar), lostBar, m.warble / m.count, m.referenceWarble / m.count,
                     mark (m.warble / m.count <= warbleBar), warbleBar);
    }
    if (only.empty() || only == "speech")
        std::printf ("  speech  voiced frames kept at -12: %.1f %% %s >= %.1f\n", voicedAt12, mark (voicedAt12 >= voicedBar), voicedBar);
    return 0;
}
