#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "link/peerfilter.h"
#include "player/soundlevels.h"

// The playback PC's own keys, section [RoomPlayer] of the settings file (the
// console's setting.ini format), all optional:
//   VocalChannel=right        left|right: the channel of the guide vocal
//   Screen=0                  the screen the window fills (mpv screen, fs-screen)
//   AudioDevice=auto          mpv audio-device, e.g. alsa/hdmi:CARD=PCH,DEV=0
//   MicrophoneCard=default    the ALSA card whose mixer holds the microphone
//   MicrophoneControl=        the ALSA simple mixer control of the microphone
//   AllowFrom=                the consoles answered: addresses or networks,
//                             comma or space separated; empty: every peer
//   Volume=60                 the music volume every booking starts at, 0..100
//   Microphone=5              the microphone level every booking starts at, 0..10
//   LibraryFrom=              http://HOST:PORT of the venue's library server
//                             (lyrabox-desk): the media folder is kept a copy of
//                             its song library; empty: the folder is left as it is
//   LibraryRate=              the most KiB a second the copy downloads; empty
//                             or 0: as fast as the network goes
//   Loudness=-18              the loudness (LUFS) every song plays at, by a
//                             fixed gain from its measure; off: each at its own
struct TPlayerSettings {
    TVocalChannel vocalChannel = TVocalChannel::Right;
    // mpv options the keys stand for, set before the command line's own so
    // that an `--mpv` option given there wins.
    std::vector<std::pair<std::string, std::string>> mpvOptions;
    std::string microphoneCard = "default";
    std::string microphoneControl;
    // The peers answered on the link; nothing: every peer.
    std::optional<TPeerFilter> allowFrom;
    // The room's sound at the start of every booking.
    int volume = 60;
    int microphone = 5;
    // The library server the media folder is kept in step with; empty: none.
    std::string libraryFrom;
    // The copy's most KiB a second; 0: no limit.
    int libraryRateKiB = 0;
    // The loudness songs are brought to; nothing: each plays at its own.
    std::optional<double> loudnessTarget = -18;
};

// Reads [RoomPlayer] of the settings file. A value that makes no sense is one
// line on log and the key's default; it never stops the player. AllowFrom is
// the exception, as it guards the room: an item that is neither an address
// nor a network is one line and left out, and a list left empty allows no one.
TPlayerSettings ReadPlayerSettings(const std::string& settingsPath, std::ostream& log);
