/*
 * Keeps the playlist as a deque of entries in play order, each keyed by a counter that only grows,
 * plus a map from song id to the song last added with it. Reads such as FirstEntries and PeekNext
 * leave entries in place; Remove takes one out by key.
 */
#include "room/songqueue.h"

#include <algorithm>

void TSongQueue::Add(TSong song) {
    // A later Add with the same id replaces what Describe answers for it.
    FKnown[song.id] = song;
    FQueue.push_back({++FLastKey, song.id, song});
}

std::vector<int> TSongQueue::SongIds() const {
    std::vector<int> ids;
    for (const TPlaylistEntry& entry : FQueue) {
        ids.push_back(entry.songId);
    }
    return ids;
}

std::vector<TPlaylistEntry> TSongQueue::FirstEntries(int count) {
    // A negative count takes nothing; a count past the end takes the whole queue.
    const auto taken = std::min<size_t>(FQueue.size(), static_cast<size_t>(std::max(count, 0)));
    return {FQueue.begin(), FQueue.begin() + static_cast<std::ptrdiff_t>(taken)};
}

bool TSongQueue::Remove(int64_t key) {
    // Keys come from ++FLastKey, so at most one entry matches; false when none does.
    return std::erase_if(FQueue, [key](const TPlaylistEntry& entry) { return entry.key == key; }) >
           0;
}

std::optional<TSong> TSongQueue::PeekNext(const TPlayable& playable, int count) {
    for (const TPlaylistEntry& entry : FirstEntries(count)) {
        // Entries without a song are skipped, and an empty playable accepts any song.
        if (entry.song && (!playable || playable(*entry.song))) {
            return entry.song;
        }
    }
    return std::nullopt;
}

TSong TSongQueue::Describe(int songId) {
    auto known = FKnown.find(songId);
    if (known != FKnown.end()) {
        return known->second;
    }
    // Between two and a half and five minutes, like most karaoke tracks.
    return {songId, 150 + (songId * 37) % 150};
}
