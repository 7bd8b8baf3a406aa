#pragma once

#include <functional>
#include <optional>
#include <string>

#include "room/songsource.h"

// What the room plays its songs through: the simulator's clock, or a media
// backend that really plays them. The room keeps its rules (statuses, the
// playlist, the levels it reports) and tells the playback what to do.
class IRoomPlayback {
public:
    virtual ~IRoomPlayback() = default;

    virtual bool Playing() const = 0;
    virtual const TSong& Song() const = 0;
    virtual bool Paused() const = 0;
    virtual int ElapsedSeconds() const = 0;

    // Starts the song from second 0, playing. False when it cannot be played
    // (no media for it): nothing plays then, and the room passes it over.
    virtual bool Start(TSong song) = 0;
    // Why no song can be played at all now (the media folder missing,
    // unreadable or empty), as the room's TV shows it; empty when songs can be.
    virtual std::string MediaFault() const { return {}; }
    // Whether song has media to play from now (the TV's next song is the
    // first that has).
    virtual bool HasMedia(const TSong& /*song*/) const { return true; }
    virtual void Stop() = 0;
    virtual void TogglePause() = 0;
    virtual void Seek(int seconds) = 0;
    // Lets playback catch up with what happened since the room last looked:
    // a song that has ended gives way to the next, which startNext starts
    // through this playback by the room's rules (false: nothing plays now).
    // True when the song playing changed.
    virtual bool CatchUp(const std::function<bool()>& startNext) = 0;

    // A playback that can open the next song ahead and go on to it the moment
    // the song playing ends, with no gap and without closing the sound device,
    // says so: the room then reads ahead and tells it the song to follow.
    virtual bool FollowsOn() const { return false; }
    // The song the room would start when the one playing ends, as the room
    // last read its playlist; nothing: none. Told again whenever that changes.
    // The room still starts that song by Start once the song playing has
    // ended (so that it leaves the playlist as it starts): a playback that
    // has gone on to it already takes it as started.
    virtual void Follow(const std::optional<TSong>& /*next*/) {}

    // The room's sound, told whenever the room changes it. The clock has no
    // sound, so these do nothing unless a backend plays.
    virtual void SetVolume(int /*level*/) {}
    virtual void SetKey(int /*semitones*/) {}
    virtual void SetVocalGuide(bool /*on*/) {}
    virtual void SetSoundMode(int /*mode*/) {}
    // The microphone level 0..10, for a mixer on the playback PC.
    virtual void SetMicrophone(int /*level*/) {}
};
