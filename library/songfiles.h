#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Which files are songs, as the room player plays them: the extensions in the
// player's order (video, then CD+G graphics with their MP3, then sound alone;
// player/mediafolder.cpp ranks the same list). Subtitles, lyrics and pictures
// never are.
namespace songfiles {

// The song extensions, lower case with their dot, best first.
const QStringList& Extensions();
// The lower-case extension of a file name, with its dot (".mp4"); empty
// when the name has none.
QString ExtensionOf(const QString& fileName);
// Where a file stands in the ranking; nothing for a file that is no song.
std::optional<int> RankOf(const QString& fileName);

// The graphics of karaoke's MP3+G pairs, and the sound that goes with them:
// "x.cdg" plays with "x.mp3" beside it (any case of the extensions).
inline constexpr char kCdg[] = ".cdg";
inline constexpr char kCdgAudio[] = ".mp3";

}  // namespace songfiles
