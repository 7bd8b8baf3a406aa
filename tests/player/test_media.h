#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Songs made for a test by ffmpeg's generated sources: sine tones (ffmpeg's
// `sine` source, amplitude 1/8 of full scale) in the containers a venue has.
// Each file is dated an hour back, as a venue's songs copied long ago are (the
// player takes a file written just before it started once it has settled).
namespace testmedia {

// The amplitude of every generated tone, as a fraction of full scale.
constexpr double kToneAmplitude = 1.0 / 8;

// A 48 kHz tone of seconds; video adds a small coloured picture.
void Mono(const std::filesystem::path& file, int frequency, int seconds);
void Stereo(const std::filesystem::path& file, int leftFrequency, int rightFrequency, int seconds,
            bool video = false);
// A stereo 48 kHz tone of seconds, decibels above (or below) the others.
void LouderStereo(const std::filesystem::path& file, int frequency, int seconds, double decibels);
// Two audio tracks, each a mono tone: the first with the guide vocal, the
// second without.
void TwoTracks(const std::filesystem::path& file, int firstFrequency, int secondFrequency,
               int seconds, bool video = false);
// A stereo song of tones one after the other, each secondsEach long, the
// same on both channels: where a part of the sound comes from in the song
// shows in its frequency.
void Steps(const std::filesystem::path& file, const std::vector<int>& frequencies, int secondsEach);
// A time-coded song: a tone rising from kTimeCodeHz by kTimeCodeRise Hz a
// second, so that the second of the song a sound comes from shows in its
// frequency. twoTracks: two mono tracks, the first (with the guide vocal) at
// amplitude 1/8 and the second at 1/16; otherwise stereo, the left channel
// (the music) at 1/16 and the right (the guide vocal) at 1/8.
constexpr double kTimeCodeHz = 300;
constexpr double kTimeCodeRise = 100;
void TimeCoded(const std::filesystem::path& file, int seconds, bool twoTracks);
// A stereo MP3 of a tone, and blank CD+G graphics of seconds: karaoke's MP3+G
// pair when they share a name.
void Mp3(const std::filesystem::path& file, int frequency, int seconds);
void CdGraphics(const std::filesystem::path& file, int seconds);
// An M3U playlist that names song, in a file named like a song.
void PlaylistNaming(const std::filesystem::path& file, const std::filesystem::path& song);
// A file with a song's name that no player can open.
void Broken(const std::filesystem::path& file);

}  // namespace testmedia
