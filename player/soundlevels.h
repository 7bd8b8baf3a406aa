#pragma once

#include <string>
#include <vector>

// How the room's levels become mpv's settings.

// The music volume 0..100 goes to mpv's `volume` as it is. mpv turns it into a
// cubic gain, (level / 100)^3: 0 is silent, 100 is the file's own level, 50 is
// an eighth of the amplitude (about -18 dB), 80 about -5.8 dB. A cubic curve
// spreads the console's volume steps evenly over what a listener hears.
double MpvVolume(int level);
// The gain in amplitude that level gives.
double VolumeGain(int level);

// A key shift of n semitones scales every frequency by 2^(n/12), the tempo
// unchanged.
double PitchScale(int semitones);

// Which channel of a stereo file carries the guide vocal. With the guide on
// the file plays as it is; off, the other channel plays on both speakers.
enum class TVocalChannel { Left, Right };

// The audio of a song as mpv found it on opening the file.
struct TAudioLayout {
    int tracks = 0;
    int channels = 0;        // of the first audio track
    int secondChannels = 0;  // of the second, when there is one
};

// Where a song's guide vocal is: on a track of its own (track 1 with the
// guide, track 2 without), on one channel of a stereo file, or nowhere (a mono
// file, a file of more channels: it plays as it is, guide on or off).
enum class TGuideSource { None, Channel, Track };
TGuideSource GuideSource(const TAudioLayout& layout);

// The one filter graph a song plays through, built when its file opens and
// never rebuilt while it plays: the vocal guide, the sound mode and the key
// are live parameters of fixed filters, changed by commands to the running
// filters (mpv's `af-command`), so a change is heard without a break, without
// a decoder restarting and without the song losing its place.
//
//   lavfi-complex  two tracks only: both decoded all the time, each made
//                  stereo, merged into four channels (guide track first).
//   @guide         two tracks or a stereo file with the guide on a channel:
//                  the sound with the guide, plus a share (0 guide on, 1 off)
//                  of the sound without it minus the sound with it. The share
//                  is the text's own plus a `volume` that commands move,
//                  smoothed sample by sample by a low-pass filter, so a switch
//                  fades over about 30 ms without a click, however mpv
//                  happens to cut the sound into frames.
//   @eq80 ... @eq10000
//                  one peaking equaliser per band the modes use, one octave
//                  wide (a tone at its centre changes by exactly its gain);
//                  gain 0 when the mode does not use it.
//   @echo          the sound with copies delayed 50 and 90 ms, mixed by
//                  `amix` weights: "1 0 0" without the echo.
//   @limit         a limiter just under full scale in the modes that raise a
//                  band, so a loud file does not clip; at full scale (only
//                  what would clip anyway) in mode 1.
//   @key           mpv's `rubberband`, its pitch scale set live.
//
// The five sound modes of the console:
//   1 karaoke  the file as it is
//   2 studio   a clear voice: -3 dB at 200 Hz (less boom), +3 dB at 3 kHz (presence)
//   3 concert  a hall: echoes after 50 and 90 ms at 30 % and 20 %
//   4 pro      a "smile": +3 dB at 100 Hz and at 10 kHz
//   5 dance    the beat: +6 dB at 80 Hz
//
// A seek starts every filter afresh from its text (mpv resets the chain), so
// the player sets the chain's text to the sound as it is before each seek;
// the filters mpv finds unchanged are kept. The price of the fixed pitch
// filter: it keeps back its last 4,000 samples (83 ms at 48 kHz) of every
// song, which a karaoke track spends in silence.
struct TSoundChain {
    int semitones = 0;
    int mode = 1;
    bool guideOn = true;
    TGuideSource guide = TGuideSource::None;
    TVocalChannel vocalChannel = TVocalChannel::Right;
    // The song's fixed gain to the venue's loudness; 0: none.
    double gainDb = 0;
};

// mpv's `lavfi-complex` for a song: empty unless it has two audio tracks.
std::string ComplexFilter(const TAudioLayout& layout);
// mpv's `af` for a song with the room's sound as it is now.
std::string AudioFilters(const TSoundChain& chain);

// One command to a running filter: mpv's `af-command LABEL COMMAND ARGUMENT`.
struct TFilterCommand {
    std::string label;
    std::string command;
    std::string argument;
    bool operator==(const TFilterCommand&) const = default;
};

// The commands that set the fixed filters to a sound mode (1..5).
std::vector<TFilterCommand> SoundModeCommands(int mode);
// The guide's share of the sound without it: 0 with the guide on, 1 off.
double GuideShare(bool on);
// The command that turns the guide on or off in a chain whose text was made
// with the share textShare.
TFilterCommand GuideCommand(bool on, double textShare);
