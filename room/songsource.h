#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TSong {
    int id = 0;
    int lengthSeconds = 0;
    // As the catalogue names them; empty where the source knows no names.
    std::string title = {};
    std::string artist = {};

    bool operator==(const TSong&) const = default;
};

// One entry of the room playlist: its key in the playlist, the song it asks for.
struct TPlaylistEntry {
    int64_t key = 0;
    int songId = 0;
    // Nothing when the catalogue does not know the song: it cannot be played.
    std::optional<TSong> song;
};

// Where the room player's songs come from: the room playlist for what plays
// next, the catalogue for a song picked by its id. The simulator keeps a queue
// in memory; reading the room playlist from the songs database plugs in here.
//
// An entry leaves the playlist only once its song has started: the room looks
// at the first entries, starts the first it can play and then removes that one.
class ISongSource {
public:
    virtual ~ISongSource() = default;
    // The first count entries of the playlist in play order, left on it; none
    // when it is empty or cannot be read.
    virtual std::vector<TPlaylistEntry> FirstEntries(int count) = 0;
    // Removes an entry whose song has started; false when it was gone already
    // (a console removed it) or could not be removed.
    virtual bool Remove(int64_t key) = 0;
    // The song that would play next, left on the playlist: the first of the
    // first count entries that the catalogue has and that playable accepts
    // (without playable, any); nothing when there is none. A source may answer
    // from the database: ask when it may have changed, not on every poll.
    using TPlayable = std::function<bool(const TSong&)>;
    virtual std::optional<TSong> PeekNext(const TPlayable& playable = {}, int count = 1) = 0;
    // The catalogue song with this id, as the room player would load it.
    virtual TSong Describe(int songId) = 0;

    // For a source that reads the playlist on a thread of its own, so that a
    // slow or absent database holds up no answer to a console:
    // The playlist may have changed (a song started, a console saved it, a
    // while has passed): read it again. A source that reads it at every call
    // has nothing to do.
    virtual void Reread() {}
    // Changes whenever the source has read the playlist anew, so that what
    // PeekNext answers may differ.
    virtual uint64_t Generation() const { return 0; }
    // True while the playlist cannot be read (its database does not answer):
    // FirstEntries reads as empty then, and the room waits for the song list.
    virtual bool Unavailable() const { return false; }
    // Whether the last call reached the playlist; false when its database did
    // not answer and the call answered as if empty or from a guess.
    virtual bool Reached() const { return true; }
};
