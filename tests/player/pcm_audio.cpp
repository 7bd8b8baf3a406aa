/*
 * Turns a raw PCM file into interleaved 16-bit stereo samples and takes measurements on them. Load
 * decodes the bytes, and Slice cuts the sound by time into a new TPcmAudio. Frequency and Level
 * both work over the middle half of whatever sound they are given. LongestSilence walks the sound
 * in 5 ms slices and calls Level on each one, so every one of its windows is itself cut down to
 * its middle half.
 */
#include "pcm_audio.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

TPcmAudio TPcmAudio::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TPcmAudio audio;
    // Four bytes make one stereo frame, so only whole frames are kept; for example, 10 bytes give
    // 2 frames, which is 4 samples, and the trailing 2 bytes are dropped.
    audio.FSamples.resize(bytes.size() / 4 * 2);
    for (size_t i = 0; i < audio.FSamples.size(); ++i) {
        auto low = static_cast<uint8_t>(bytes[2 * i]);
        auto high = static_cast<uint8_t>(bytes[2 * i + 1]);
        // Little-endian: the low byte comes first. Casting to int16_t restores the sign, so low
        // 0x00 with high 0x80 gives -32768.
        audio.FSamples[i] = static_cast<int16_t>(low | (high << 8));
    }
    return audio;
}

namespace {

// The power of one frequency in samples (Goertzel's recurrence).
double PowerAt(const std::vector<double>& samples, double frequency, int sampleRate) {
    // Goertzel's recurrence runs with coefficient 2cos(2πf/rate), so each sample costs one
    // multiply per frequency tried.
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / sampleRate);
    double previous = 0, beforePrevious = 0;
    for (double sample : samples) {
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    // The squared magnitude at the frequency, computed from the last two states of the recurrence
    // alone.
    return previous * previous + beforePrevious * beforePrevious -
           coefficient * previous * beforePrevious;
}

}  // namespace

double TPcmAudio::Frequency(int channel, int sampleRate) const {
    // The strongest frequency between 100 Hz and 2 kHz: a 1 Hz scan, then a
    // finer one around its peak. Counting zero crossings would be thrown off by
    // the small ripples a pitch shifter leaves near zero.
    std::vector<double> samples;
    // Frames are interleaved, so frame n of a channel sits at 2n + channel; only the middle half
    // of the frames, from a quarter to three quarters, is scanned.
    for (size_t frame = Frames() / 4; frame < Frames() * 3 / 4; ++frame) {
        samples.push_back(FSamples[2 * frame + channel] / 32768.0);
    }
    auto strongest = [&](double from, double to, double step) {
        double best = from, bestPower = -1;
        for (double frequency = from; frequency <= to; frequency += step) {
            const double power = PowerAt(samples, frequency, sampleRate);
            if (power > bestPower) {
                best = frequency;
                bestPower = power;
            }
        }
        return best;
    };
    const double coarse = strongest(100, 2000, 1);
    // A 1 Hz scan from 100 to 2000 Hz, then a 0.05 Hz scan within 1 Hz of its peak; a coarse peak
    // of 440 is refined over 439..441 in 41 steps.
    return strongest(coarse - 1, coarse + 1, 0.05);
}

double TPcmAudio::Level(int channel) const {
    const size_t first = Frames() / 4, last = Frames() * 3 / 4;
    // With fewer than two frames, the first and last bounds meet, and 0 is returned instead of
    // dividing by zero.
    if (last <= first) {
        return 0;
    }
    double sum = 0;
    for (size_t frame = first; frame < last; ++frame) {
        double sample = FSamples[2 * frame + channel] / 32768.0;
        sum += sample * sample;
    }
    return std::sqrt(sum / static_cast<double>(last - first));
}

TPcmAudio TPcmAudio::Slice(double fromSecond, double toSecond, int sampleRate) const {
    auto frameAt = [&](double second) {
        // Times are clamped into [0, Frames()] and truncated to whole frames, so a time past the
        // end cuts at the end.
        return std::min(Frames(), static_cast<size_t>(std::max(0.0, second) * sampleRate));
    };
    TPcmAudio slice;
    slice.FSamples.assign(FSamples.begin() + 2 * frameAt(fromSecond),
                          FSamples.begin() + 2 * frameAt(toSecond));
    return slice;
}

double TPcmAudio::LongestSilence(int channel, int sampleRate) const {
    constexpr double kWindow = 0.005;
    const double seconds = Seconds(sampleRate);
    double longest = 0, run = 0;
    // The first 0.1 s and the last 0.15 s are skipped. A loud window resets the current run to
    // zero, and the longest run is kept. At 48000 Hz a window is 240 frames, of which Level
    // measures the middle 120.
    for (double from = 0.1; from + kWindow <= seconds - 0.15; from += kWindow) {
        const bool silent = Slice(from, from + kWindow, sampleRate).Level(channel) < 0.01;
        run = silent ? run + kWindow : 0;
        longest = std::max(longest, run);
    }
    return longest;
}
