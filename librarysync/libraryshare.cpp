/*
 * Keeps the list of library files with their checksums and serves both the list and the files over
 * HTTP. The constructor fills files_ from the cache file. Refresh copies files_ under mutex_,
 * scans and hashes the folder without the lock, swaps the result in and rewrites the cache. Files,
 * File and ManifestJson read files_ under the same mutex. ServeLibrary's handlers hold a reference
 * to the share, so the share must outlive the server.
 */
#include "librarysync/libraryshare.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <memory>

namespace {

QJsonObject ToJson(const TLibraryFile& file) {
    return QJsonObject{{QStringLiteral("name"), file.name},
                       {QStringLiteral("size"), file.size},
                       {QStringLiteral("modified"), file.modified},
                       {QStringLiteral("sha256"), file.sha256}};
}

// The peer's text address is parsed as IPv4, then as IPv6, into a sockaddr whose family is set, so
// the filter can tell which kind it is given; the port stays zero. A text that is neither kind is
// refused.
bool Allowed(const std::optional<TPeerFilter>& allowFrom, const std::string& peer) {
    if (!allowFrom) {
        return true;
    }
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    if (inet_pton(AF_INET, peer.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        return allowFrom->Allows(reinterpret_cast<const sockaddr*>(&v4));
    }
    if (inet_pton(AF_INET6, peer.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        return allowFrom->Allows(reinterpret_cast<const sockaddr*>(&v6));
    }
    return false;
}

}  // namespace

// Example: "42.mp4" and "1234567890.webm" pass, while "042.mp4", "0.mp4", "42.tar.gz" and any name
// with a slash fail. Such a name therefore never leaves the folder it is joined to.
bool IsLibraryFileName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{0,9}\\.[A-Za-z0-9]{1,8}$"));
    return pattern.match(name).hasMatch();
}

QString Sha256OfFile(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        return {};
    }
    return QString::fromLatin1(hash.result().toHex());
}

TLibraryShare::TLibraryShare(QString folder, QString cacheFile)
    : folder_(std::move(folder)), cacheFile_(std::move(cacheFile)) {
    LoadCache();
}

void TLibraryShare::LoadCache() {
    QFile file(cacheFile_);
    if (!file.open(QIODevice::ReadOnly)) {
        return;  // none yet: every checksum is computed once
    }
    // A missing key or broken JSON gives an empty array, so a damaged cache costs only checksums
    // computed again.
    const QJsonArray files =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("files")).toArray();
    for (const QJsonValue& value : files) {
        const QJsonObject item = value.toObject();
        TLibraryFile entry{item.value(QStringLiteral("name")).toString(),
                           item.value(QStringLiteral("size")).toInteger(),
                           item.value(QStringLiteral("modified")).toInteger(),
                           item.value(QStringLiteral("sha256")).toString()};
        // Entries with an unexpected name, or with a checksum that is not 64 characters long, are
        // dropped and computed again by the next Refresh.
        if (IsLibraryFileName(entry.name) && entry.sha256.size() == 64) {
            files_[entry.name] = entry;
        }
    }
}

// Writes the manifest itself, the same form LoadCache reads back. ManifestJson takes mutex_, so
// this must be called with the mutex not held, as Refresh does.
void TLibraryShare::SaveCache() const {
    QSaveFile file(cacheFile_);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(ManifestJson());
        file.commit();
    }
}

int TLibraryShare::Refresh() {
    std::map<QString, TLibraryFile> known;
    {
        std::lock_guard lock(mutex_);
        // A copy, so the hashing below, which can take long, runs without blocking Files, File or
        // the manifest.
        known = files_;
    }
    if (!QFileInfo(folder_).isDir() || !QFileInfo(folder_).isReadable()) {
        return 0;  // not there now (a disk not mounted): what was offered stays
    }
    std::map<QString, TLibraryFile> now;
    int computed = 0;
    const QFileInfoList entries = QDir(folder_).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& info : entries) {
        if (!IsLibraryFileName(info.fileName())) {
            continue;
        }
        TLibraryFile file{info.fileName(), info.size(), info.lastModified().toMSecsSinceEpoch(),
                          QString()};
        // Same name, size and time as before: the old checksum is kept without reading the file
        // again.
        const auto old = known.find(file.name);
        if (old != known.end() && old->second.size == file.size &&
            old->second.modified == file.modified) {
            now[file.name] = old->second;
            continue;
        }
        file.sha256 = Sha256OfFile(info.filePath());
        // A new QFileInfo, since info holds the values read before hashing. A file that changed
        // meanwhile is left out of now, and so out of the manifest, until a refresh finds it
        // steady.
        const QFileInfo after(info.filePath());
        if (file.sha256.isEmpty() || after.size() != file.size ||
            after.lastModified().toMSecsSinceEpoch() != file.modified) {
            continue;  // unreadable, or still being written
        }
        now[file.name] = file;
        ++computed;
    }
    // The count catches files that went away. Without it, a refresh after a deletion would leave
    // the cache listing the deleted file.
    const bool changed = computed > 0 || now.size() != known.size();
    {
        std::lock_guard lock(mutex_);
        files_ = std::move(now);
    }
    if (changed) {
        SaveCache();
    }
    return computed;
}

std::vector<TLibraryFile> TLibraryShare::Files() const {
    std::lock_guard lock(mutex_);
    std::vector<TLibraryFile> files;
    files.reserve(files_.size());
    for (const auto& [name, file] : files_) {
        files.push_back(file);
    }
    return files;
}

std::optional<TLibraryFile> TLibraryShare::File(const QString& name) const {
    std::lock_guard lock(mutex_);
    const auto found = files_.find(name);
    if (found == files_.end()) {
        return std::nullopt;
    }
    return found->second;
}

QByteArray TLibraryShare::ManifestJson() const {
    QJsonArray files;
    for (const TLibraryFile& file : Files()) {
        files.append(ToJson(file));
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("files"), files}})
        .toJson(QJsonDocument::Compact);
}

void ServeLibrary(httplib::Server& server, const TLibraryShare& share,
                  std::optional<TPeerFilter> allowFrom) {
    // Shared by both handlers. It writes the 403 answer itself and returns true when the handler
    // must stop there.
    auto refused = [allowFrom](const httplib::Request& request, httplib::Response& response) {
        if (Allowed(allowFrom, request.remote_addr)) {
            return false;
        }
        response.status = 403;
        response.set_content("Not a playback PC of this venue\n", "text/plain");
        return true;
    };
    server.Get("/library/manifest",
               [&share, refused](const httplib::Request& request, httplib::Response& response) {
                   if (refused(request, response)) {
                       return;
                   }
                   // no-store keeps any cache between a copy and the server from answering with an
                   // old list.
                   response.set_header("Cache-Control", "no-store");
                   response.set_content(share.ManifestJson().toStdString(), "application/json");
               });
    server.Get(R"(/library/files/([^/]+))", [&share, refused](const httplib::Request& request,
                                                              httplib::Response& response) {
        if (refused(request, response)) {
            return;
        }
        // Only a file the manifest lists, so no name can reach
        // beyond the library folder.
        const auto file = share.File(QString::fromStdString(request.matches[1]));
        // Held by a shared_ptr because the content provider below runs after this handler returns
        // and needs the file open until then.
        auto opened =
            std::make_shared<QFile>(file ? QDir(share.Folder()).filePath(file->name) : QString());
        // A size other than the listed one means the file changed since its checksum was computed,
        // so it is not served under that checksum.
        if (!file || !opened->open(QIODevice::ReadOnly) || opened->size() != file->size) {
            response.status = 404;
            response.set_content("No such file in the library\n", "text/plain");
            return;
        }
        response.set_header("ETag", "\"" + file->sha256.toStdString() + "\"");
        response.set_content_provider(
            static_cast<size_t>(file->size), "application/octet-stream",
            [opened](size_t offset, size_t length, httplib::DataSink& sink) {
                QByteArray chunk;
                if (!opened->seek(static_cast<qint64>(offset))) {
                    return false;
                }
                chunk = opened->read(static_cast<qint64>(std::min<size_t>(length, 256 * 1024)));
                if (chunk.isEmpty()) {
                    return false;
                }
                return sink.write(chunk.constData(), static_cast<size_t>(chunk.size()));
            });
    });
}
