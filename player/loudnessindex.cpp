/*
 * Remembers, for each song file, the size and write time it had when measured and its loudness,
 * keyed by its path relative to the index file's folder. The constructor loads the tab-separated
 * index. Current answers only while the file on disk still has that size and time. Put replaces an
 * entry, and Save rewrites the whole index through a ".part" file renamed over it. One mutex
 * guards the map for lookups, Put and Save's copy.
 */
#include "player/loudnessindex.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

#include "room/logline.h"

namespace fs = std::filesystem;

namespace {

// Bounds of the gain in dB. With a target of -16 LUFS, a song at -30 asks for +14 and gets +12,
// while one at -10 gets -6, within them.
constexpr double kMostCutDb = -24;
constexpr double kMostLiftDb = 12;

// A line of the index: size, time, loudness ("-" when not measurable) and the
// file's name in the folder, tab-separated, the name last.
std::optional<std::pair<std::string, TLoudnessIndex::TEntry>> ParseLine(const std::string& line) {
    std::istringstream fields(line);
    std::string size;
    std::string modified;
    std::string lufs;
    std::string name;
    // The name is read to the end of the line, so tabs within it stay part of it; fewer than four
    // fields, or an empty name, make the line unreadable.
    if (!std::getline(fields, size, '\t') || !std::getline(fields, modified, '\t') ||
        !std::getline(fields, lufs, '\t') || !std::getline(fields, name) || name.empty()) {
        return std::nullopt;
    }
    TLoudnessIndex::TEntry entry;
    // A field counts only if from_chars takes all of it: "12x", an empty field or a value out of
    // range fails.
    const auto number = [](const std::string& text, auto& value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size();
    };
    if (!number(size, entry.size) || !number(modified, entry.modified)) {
        return std::nullopt;
    }
    // A "-" leaves lufs empty: the file was tried and could not be measured, and is not tried
    // again.
    if (lufs != "-") {
        double value = 0;
        if (!number(lufs, value)) {
            return std::nullopt;
        }
        entry.lufs = value;
    }
    return std::pair(name, entry);
}

}  // namespace

TLoudnessIndex::TLoudnessIndex(fs::path indexFile, std::ostream& log)
    : FFile(std::move(indexFile)), FLog(log) {
    std::ifstream in(FFile);
    if (!in) {
        return;  // nothing measured yet
    }
    std::string line;
    int unreadable = 0;
    while (std::getline(in, line)) {
        if (auto entry = ParseLine(line)) {
            FEntries.insert(std::move(*entry));
        } else {
            // Unreadable lines are dropped; their files then count as unknown and are measured
            // again.
            ++unreadable;
        }
    }
    if (unreadable > 0) {
        LogLine(FLog, "loudness: ", unreadable, " lines of ", FFile.string(),
                " could not be read; their songs are measured again");
    }
}

std::optional<TLoudnessIndex::TEntry> TLoudnessIndex::Current(const fs::path& file) const {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) {
        return std::nullopt;
    }
    // Raw ticks of the file clock, compared with ticks Put stored the same way, so any change of
    // size or time makes the entry stale.
    const std::int64_t modified = fs::last_write_time(file, error).time_since_epoch().count();
    if (error) {
        return std::nullopt;
    }
    std::lock_guard lock(FMutex);
    const auto found = FEntries.find(file.lexically_relative(FFile.parent_path()).string());
    if (found == FEntries.end() || found->second.size != size ||
        found->second.modified != modified) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<double> TLoudnessIndex::Lufs(const fs::path& file) const {
    const std::optional<TEntry> entry = Current(file);
    // An entry for a file that could not be measured gives nothing, as no entry does; Knows tells
    // the two apart.
    return entry ? entry->lufs : std::nullopt;
}

bool TLoudnessIndex::Knows(const fs::path& file) const {
    return Current(file).has_value();
}

void TLoudnessIndex::Put(const fs::path& file, std::optional<double> lufs) {
    std::error_code error;
    TEntry entry;
    entry.size = fs::file_size(file, error);
    if (error) {
        return;  // gone meanwhile
    }
    entry.modified = fs::last_write_time(file, error).time_since_epoch().count();
    if (error) {
        return;
    }
    entry.lufs = lufs;
    std::lock_guard lock(FMutex);
    FEntries[file.lexically_relative(FFile.parent_path()).string()] = entry;
}

bool TLoudnessIndex::Save() {
    std::ostringstream text;
    {
        std::lock_guard lock(FMutex);
        for (const auto& [name, entry] : FEntries) {
            text << entry.size << '\t' << entry.modified << '\t';
            if (entry.lufs) {
                // Written at the stream's default precision of six significant digits: -23.45678
                // is stored as -23.4568.
                text << *entry.lufs;
            } else {
                text << '-';
            }
            text << '\t' << name << '\n';
        }
    }
    const fs::path part = FFile.parent_path() / (FFile.filename().string() + ".part");
    {
        std::ofstream out(part, std::ios::trunc);
        out << text.str();
        // close flushes, so a failed write shows on out before the rename is tried; the old index
        // stays whole until the rename replaces it.
        out.close();
        std::error_code error;
        if (out) {
            fs::rename(part, FFile, error);
        }
        if (!out || error) {
            fs::remove(part, error);
            // Logged only on the first of a run of failures; a success clears FSaveFailed, so a
            // later failure is logged again.
            if (!FSaveFailed) {
                LogLine(FLog, "loudness: cannot write ", FFile.string(),
                        "; the songs measured are measured again after a restart");
            }
            FSaveFailed = true;
            return false;
        }
    }
    FSaveFailed = false;
    return true;
}

double SongGainDb(std::optional<double> lufs, double targetLufs) {
    if (!lufs) {
        return 0;
    }
    return std::clamp(targetLufs - *lufs, kMostCutDb, kMostLiftDb);
}
