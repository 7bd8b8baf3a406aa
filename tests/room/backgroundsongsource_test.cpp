// The song list read on a thread of its own, against a playlist that a test
// takes away or holds: calls come back while the playlist does not answer, an
// entry that has started never comes back, and the list is read again once it
// answers. The real database behind it is in roomplaylist_away_test.cpp.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#include "room/backgroundsongsource.h"

namespace {

// What the test does to the playlist behind the source.
struct TPlaylistState {
    std::mutex lock;
    std::condition_variable released;
    // Calls fail as with a server out of reach.
    bool away = false;
    // Calls wait until released, as with a server that never answers.
    bool hung = false;
    std::vector<TPlaylistEntry> entries;
    std::vector<int64_t> removed;
};

class TTestPlaylist final : public ISongSource {
public:
    explicit TTestPlaylist(TPlaylistState& state) : FState(state) {}

    std::vector<TPlaylistEntry> FirstEntries(int count) override {
        std::unique_lock lock = Enter();
        if (!FReached) {
            return {};
        }
        auto end = FState.entries.begin() + std::min<size_t>(count, FState.entries.size());
        return {FState.entries.begin(), end};
    }
    bool Remove(int64_t key) override {
        std::unique_lock lock = Enter();
        if (!FReached) {
            return false;
        }
        FState.removed.push_back(key);
        return std::erase_if(FState.entries, [key](const auto& entry) { return entry.key == key; });
    }
    std::optional<TSong> PeekNext(const TPlayable&, int) override { return std::nullopt; }
    TSong Describe(int songId) override {
        std::unique_lock lock = Enter();
        return {songId, FReached ? 200 : 1, "catalogue", ""};
    }
    bool Reached() const override { return FReached; }

private:
    std::unique_lock<std::mutex> Enter() {
        std::unique_lock lock(FState.lock);
        FState.released.wait(lock, [this] { return !FState.hung; });
        FReached = !FState.away;
        return lock;
    }

    TPlaylistState& FState;
    bool FReached = true;
};

TPlaylistEntry Entry(int64_t key, int songId) {
    return {key, songId, TSong{songId, 200, "catalogue", ""}};
}

std::vector<int64_t> Keys(const std::vector<TPlaylistEntry>& entries) {
    std::vector<int64_t> keys;
    for (const TPlaylistEntry& entry : entries) {
        keys.push_back(entry.key);
    }
    return keys;
}

class BackgroundSongSource : public ::testing::Test {
protected:
    void Set(bool TPlaylistState::*what, bool value) {
        {
            std::lock_guard lock(state.lock);
            state.*what = value;
        }
        state.released.notify_all();
    }

    // Waits for the source to read the playlist again; false when it never does.
    bool WaitUntilAvailable() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (source.Unavailable()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    void TearDown() override { Set(&TPlaylistState::hung, false); }

    TPlaylistState state{.entries = {Entry(1, 10), Entry(2, 11), Entry(3, 12)}};
    std::ostringstream log;
    TBackgroundSongSource source{
        [this](std::ostream&) { return std::make_unique<TTestPlaylist>(state); }, log};
};

TEST_F(BackgroundSongSource, AnswersFreshWhileThePlaylistAnswers) {
    EXPECT_EQ(Keys(source.FirstEntries(5)), (std::vector<int64_t>{1, 2, 3}));
    {
        std::lock_guard lock(state.lock);
        state.entries.erase(state.entries.begin());  // a console took the first off
    }
    EXPECT_EQ(Keys(source.FirstEntries(1)), std::vector<int64_t>{2}) << "read again, not kept";
    EXPECT_TRUE(source.Remove(2));
    EXPECT_FALSE(source.Remove(2)) << "gone already";
    EXPECT_EQ(source.Describe(12).lengthSeconds, 200);
    EXPECT_EQ(source.PeekNext()->id, 12);
    EXPECT_FALSE(source.Unavailable());
}

TEST_F(BackgroundSongSource, AnEntryThatStartedWhileThePlaylistWentAwayNeverComesBack) {
    ASSERT_EQ(Keys(source.FirstEntries(5)), (std::vector<int64_t>{1, 2, 3}));
    Set(&TPlaylistState::away, true);
    EXPECT_FALSE(source.Remove(1)) << "not removed yet";
    EXPECT_TRUE(source.Unavailable());
    EXPECT_TRUE(source.FirstEntries(5).empty()) << "nothing to take";
    EXPECT_EQ(source.PeekNext()->id, 11) << "the next song, the started one left out";
    EXPECT_EQ(source.Describe(12), TSongQueue().Describe(12)) << "a guess, at once";

    Set(&TPlaylistState::away, false);
    ASSERT_TRUE(WaitUntilAvailable());
    EXPECT_EQ(Keys(source.FirstEntries(5)), (std::vector<int64_t>{2, 3}));
    std::lock_guard lock(state.lock);
    EXPECT_EQ(state.removed, std::vector<int64_t>{1}) << "removed once the playlist answered";
    EXPECT_NE(log.str().find("the song list cannot be read"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("the song list can be read again"), std::string::npos) << log.str();
}

TEST_F(BackgroundSongSource, APlaylistThatNeverAnswersHoldsNoCallBeyondItsWait) {
    Set(&TPlaylistState::hung, true);
    // Each call comes back on its own, the first after its wait, the others at once.
    EXPECT_TRUE(source.FirstEntries(5).empty());
    EXPECT_TRUE(source.Unavailable());
    EXPECT_TRUE(source.FirstEntries(5).empty());
    EXPECT_EQ(source.Describe(12), TSongQueue().Describe(12));
    source.Reread();

    Set(&TPlaylistState::hung, false);
    ASSERT_TRUE(WaitUntilAvailable());
    EXPECT_EQ(Keys(source.FirstEntries(5)), (std::vector<int64_t>{1, 2, 3}));
}

}  // namespace
