#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "room/roomplayback.h"

// A playback that plays nothing and records what the room tells it; a test
// says which songs cannot be played, when the song playing ends and where it is.
class TRecordingPlayback final : public IRoomPlayback {
public:
    bool Playing() const override { return FSong.has_value(); }
    const TSong& Song() const override { return *FSong; }
    bool Paused() const override { return false; }
    int ElapsedSeconds() const override { return FSong ? elapsed : 0; }

    bool Start(TSong song) override {
        started.push_back(song.id);
        if (unplayable.count(song.id) > 0 || !mediaFault.empty()) {
            FSong.reset();
            return false;
        }
        FSong = song;
        elapsed = 0;
        return true;
    }
    void Stop() override { FSong.reset(); }
    void TogglePause() override {}
    void Seek(int seconds) override { elapsed = seconds; }
    std::string MediaFault() const override { return mediaFault; }
    bool HasMedia(const TSong& song) const override {
        return unplayable.count(song.id) == 0 && mediaFault.empty();
    }
    bool CatchUp(const std::function<bool()>& startNext) override {
        if (!FSong || !songEnded) {
            return false;
        }
        songEnded = false;
        FSong.reset();
        startNext();
        return true;
    }

    bool FollowsOn() const override { return followsOn; }
    // Each song the room says follows, 0 for none.
    void Follow(const std::optional<TSong>& next) override {
        follows.push_back(next ? next->id : 0);
    }

    void SetVolume(int level) override { volumes.push_back(level); }
    void SetKey(int semitones) override { keys.push_back(semitones); }
    void SetVocalGuide(bool on) override { guides.push_back(on); }
    void SetSoundMode(int mode) override { modes.push_back(mode); }

    std::set<int> unplayable;
    // What the playback says when no song can be played at all.
    std::string mediaFault;
    // Where the song playing is; a test moves it on.
    int elapsed = 0;
    bool songEnded = false;
    // Whether the playback says it can go on to the next song by itself.
    bool followsOn = false;
    std::vector<int> started, follows, volumes, keys, modes;
    std::vector<bool> guides;

private:
    std::optional<TSong> FSong;
};
