#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "link/peerfilter.h"

namespace httplib {
class Server;
}

// The server's side of the library copy that every playback PC keeps: the
// files of the library folder (<idlagu>.<ext>) with their size, time and
// SHA-256, and the files themselves over HTTP with range requests, so that a
// download cut off part-way goes on where it stopped.

struct TLibraryFile {
    QString name;  // <idlagu>.<ext>
    qint64 size = 0;
    qint64 modified = 0;  // milliseconds since the epoch
    QString sha256;       // lower-case hex
};

// The library folder's files as the copies see them. A checksum is computed
// once per file (and again only when its size or time change) and kept in a
// cache file, so that a library of thousands of songs is read in full only
// the first time.
class TLibraryShare {
public:
    // folder: the library folder; cacheFile: where the checksums are kept
    // (written whole each time, never half).
    TLibraryShare(QString folder, QString cacheFile);

    // Reads the folder again and computes the checksums of new or changed
    // files. Takes long the first time on a large library: a server calls it
    // on a thread of its own while the manifest answers with what it has.
    // A file still being written (its size or time change while it is read)
    // waits for the next refresh. A folder that cannot be read leaves the
    // files as they were. Returns the number of checksums computed.
    int Refresh();

    // The files whose checksum is known, by name. Safe from any thread.
    std::vector<TLibraryFile> Files() const;
    std::optional<TLibraryFile> File(const QString& name) const;
    QString Folder() const { return folder_; }

    // The manifest as the copies read it: {"files":[{"name","size","modified","sha256"}]}.
    QByteArray ManifestJson() const;

private:
    void LoadCache();
    void SaveCache() const;

    QString folder_;
    QString cacheFile_;
    mutable std::mutex mutex_;
    std::map<QString, TLibraryFile> files_;
};

// A song file's name in the library: <positive number>.<letters and digits>.
bool IsLibraryFileName(const QString& name);

// The file's SHA-256 in lower-case hex; empty when it cannot be read.
QString Sha256OfFile(const QString& path);

// Serves the share read-only on an HTTP server: GET /library/manifest and
// GET /library/files/<name> (range requests answered with 206). allowFrom:
// the playback PCs' addresses or networks; anyone else gets 403. Nothing:
// every peer.
void ServeLibrary(httplib::Server& server, const TLibraryShare& share,
                  std::optional<TPeerFilter> allowFrom);
