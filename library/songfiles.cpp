/*
 * Keeps the song extensions in rank order and derives a file's extension and rank from its name.
 * The rank is the extension's index in the list, so a lower number means a better file.
 */
#include "library/songfiles.h"

#include <QFileInfo>

namespace songfiles {

const QStringList& Extensions() {
    static const QStringList ranking = {
        ".mp4", ".mkv",  ".webm", ".mov",  ".m4v", ".avi", ".mpg", ".mpeg", ".vob",
        ".ts",  ".m2ts", ".mts",  ".wmv",  ".flv", ".cdg", ".mka", ".flac", ".wav",
        ".m4a", ".ogg",  ".oga",  ".opus", ".mp3", ".aac", ".wma",
    };
    return ranking;
}

QString ExtensionOf(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0) {  // no dot, or a hidden file's leading one
        return {};
    }
    return name.mid(dot).toLower();
}

std::optional<int> RankOf(const QString& fileName) {
    // Example: "Song.MP3" gives ".mp3" and rank 22; "notes.txt" gives nothing.
    const qsizetype rank = Extensions().indexOf(ExtensionOf(fileName));
    if (rank < 0) {
        return std::nullopt;
    }
    return static_cast<int>(rank);
}

}  // namespace songfiles
