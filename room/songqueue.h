#pragma once

#include <deque>
#include <map>

#include "room/songsource.h"

// The room playlist kept in memory. Songs it has never been told about get a
// plausible length that depends only on their id, so runs are repeatable, and
// no title or artist.
class TSongQueue final : public ISongSource {
public:
    void Add(TSong song);
    size_t Size() const { return FQueue.size(); }
    // The song ids of the playlist in play order.
    std::vector<int> SongIds() const;

    std::vector<TPlaylistEntry> FirstEntries(int count) override;
    bool Remove(int64_t key) override;
    std::optional<TSong> PeekNext(const TPlayable& playable = {}, int count = 1) override;
    TSong Describe(int songId) override;

private:
    std::deque<TPlaylistEntry> FQueue;
    std::map<int, TSong> FKnown;
    int64_t FLastKey = 0;
};
