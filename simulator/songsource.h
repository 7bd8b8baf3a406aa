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
};
