/*
 * Keeps a playback PC's media folder a copy of the server's library. Each Pass reads its state
 * from a hidden JSON file in the folder and first swaps in downloads that waited for their song to
 * end. It then reads the manifest and downloads new or changed files into hidden .part files,
 * resuming a part of the same checksum and pacing to a rate. Each download is checked against its
 * SHA-256 and renamed into place, or to a hidden .next file while the old one is open. Files the
 * server stopped listing go after a grace period, and TLibrarySyncThread repeats Pass at an
 * interval until it is destroyed.
 */
#include "librarysync/librarysync.h"

#include <httplib.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "librarysync/libraryshare.h"

namespace {

// Begins with a dot, so it never passes IsLibraryFileName and no name in a manifest can overwrite
// it.
const QString kStateName = QStringLiteral(".librarysync.json");

// What the copy knows of a file it brought: its size and time here and its
// checksum, so a pass need not read it again.
struct TKnown {
    qint64 size = 0;
    qint64 modified = 0;
    QString sha256;
};

// Kept between passes. files records what was brought and missingSince starts each file's grace
// period. parts ties a half-downloaded part to the checksum it was started for, so a part of an
// older version is never resumed.
struct TState {
    std::map<QString, TKnown> files;
    std::map<QString, qint64> missingSince;  // name: when the server stopped offering it
    std::map<QString, QString> parts;        // name: the checksum its part is of
};

// Example: "42.mp4" with ".part" gives ".42.mp4.part", a name IsLibraryFileName refuses, so the
// manifest can never name it.
QString Hidden(const QString& name, const char* suffix) {
    return QLatin1Char('.') + name + QLatin1String(suffix);
}

TState LoadState(const QDir& folder) {
    TState state;
    QFile file(folder.filePath(kStateName));
    // No state file yet: every file is looked at afresh, and files already on disk are adopted by
    // their checksum.
    if (!file.open(QIODevice::ReadOnly)) {
        return state;
    }
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject files = root.value(QStringLiteral("files")).toObject();
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QJsonObject item = it.value().toObject();
        if (IsLibraryFileName(it.key())) {
            state.files[it.key()] = {item.value(QStringLiteral("size")).toInteger(),
                                     item.value(QStringLiteral("modified")).toInteger(),
                                     item.value(QStringLiteral("sha256")).toString()};
        }
    }
    const QJsonObject missing = root.value(QStringLiteral("missingSince")).toObject();
    for (auto it = missing.begin(); it != missing.end(); ++it) {
        state.missingSince[it.key()] = it.value().toInteger();
    }
    const QJsonObject parts = root.value(QStringLiteral("parts")).toObject();
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        state.parts[it.key()] = it.value().toString();
    }
    return state;
}

void SaveState(const QDir& folder, const TState& state) {
    QJsonObject files;
    for (const auto& [name, known] : state.files) {
        files.insert(name, QJsonObject{{QStringLiteral("size"), known.size},
                                       {QStringLiteral("modified"), known.modified},
                                       {QStringLiteral("sha256"), known.sha256}});
    }
    QJsonObject missing;
    for (const auto& [name, since] : state.missingSince) {
        missing.insert(name, since);
    }
    QJsonObject parts;
    for (const auto& [name, sha] : state.parts) {
        parts.insert(name, sha);
    }
    // QSaveFile writes beside the state file and commit replaces it whole, so a pass cut off
    // mid-write leaves the previous state.
    QSaveFile file(folder.filePath(kStateName));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("files"), files},
                                             {QStringLiteral("missingSince"), missing},
                                             {QStringLiteral("parts"), parts}})
                       .toJson(QJsonDocument::Compact));
        file.commit();
    }
}

// Size and time as this disk reports them once the file is in place, for SameOnDisk to compare on
// the next pass.
TKnown KnownNow(const QString& path, const QString& sha256) {
    const QFileInfo info(path);
    return {info.size(), info.lastModified().toMSecsSinceEpoch(), sha256};
}

bool SameOnDisk(const QString& path, const TKnown& known) {
    const QFileInfo info(path);
    return info.isFile() && info.size() == known.size &&
           info.lastModified().toMSecsSinceEpoch() == known.modified;
}

// Replaces target by the checked file at from; rename is atomic, so the media
// folder sees the old file or the new one, never part of one.
bool PutInPlace(const QString& from, const QString& target) {
    // Both paths lie in the same folder; on POSIX, rename replaces an existing target in one step.
    // Returns false when the rename fails.
    return std::rename(QFile::encodeName(from).constData(),
                       QFile::encodeName(target).constData()) == 0;
}

// Holds a download to a rate: after each piece it waits until the bytes so
// far would have taken their time at that rate. Waits in short steps, so that
// a stop is not held up.
class TRatePacer {
public:
    TRatePacer(qint64 bytesPerSecond, const std::atomic<bool>& stop)
        : bytesPerSecond_(bytesPerSecond), stop_(stop) {}

    // Example: at 1,000,000 bytes a second, 250,000 bytes in all are due 250 ms after start_. If
    // they arrived at 100 ms, this sleeps about 150 ms in steps of at most 100 ms. A rate of zero
    // or less never waits.
    void Took(qint64 bytes) {
        if (bytesPerSecond_ <= 0) {
            return;
        }
        bytes_ += bytes;
        const auto due = start_ + std::chrono::microseconds(bytes_ * 1'000'000 / bytesPerSecond_);
        for (auto now = std::chrono::steady_clock::now(); now < due && !stop_;
             now = std::chrono::steady_clock::now()) {
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                due - now, std::chrono::milliseconds(100)));
        }
    }

private:
    qint64 bytesPerSecond_;
    // A reference: the flag must live at least as long as the pacer, as the sync's stop_ does
    // during a pass.
    const std::atomic<bool>& stop_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    qint64 bytes_ = 0;
};

}  // namespace

// Compares the file's canonical path with the targets of this process's open descriptors, listed
// under /proc/self/fd on Linux. A file that does not exist gives false. A file held open only by
// another process is not seen, and options_.inUse can take another check for that.
bool OpenByThisProcess(const QString& path) {
    const QString wanted = QFileInfo(path).canonicalFilePath();
    if (wanted.isEmpty()) {
        return false;
    }
    QDirIterator descriptors(QStringLiteral("/proc/self/fd"), QDir::System | QDir::Files);
    while (descriptors.hasNext()) {
        descriptors.next();
        if (descriptors.fileInfo().symLinkTarget() == wanted) {
            return true;
        }
    }
    return false;
}

TLibrarySync::TLibrarySync(TLibrarySyncOptions options) : options_(std::move(options)) {
    // When no check is given, a file counts as playing when this process has it open.
    if (!options_.inUse) {
        options_.inUse = &OpenByThisProcess;
    }
}

TLibraryPassReport TLibrarySync::Pass() {
    TLibraryPassReport report;
    const QDir folder(options_.folder);
    // The folder is made when it is missing; if that fails, the pass ends before the state is
    // touched.
    if (!folder.exists() && !QDir().mkpath(options_.folder)) {
        report.error = QStringLiteral("cannot make the media folder ") + options_.folder;
        return report;
    }
    TState state = LoadState(folder);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();

    // New files that waited for their song to end.
    for (auto it = state.files.begin(); it != state.files.end(); ++it) {
        // Done before the server is asked, so a waiting file is swapped in even when the server
        // cannot be reached. A rename that fails leaves the .next file for the next pass.
        const QString next = folder.filePath(Hidden(it->first, ".next"));
        const QString target = folder.filePath(it->first);
        if (QFileInfo::exists(next)) {
            if (options_.inUse(target)) {
                ++report.waiting;
            } else if (PutInPlace(next, target)) {
                // The recorded size and time become the new file's, so the next pass finds it in
                // step.
                it->second = KnownNow(target, it->second.sha256);
                ++report.swapped;
            }
        }
    }

    const QUrl url(options_.server);
    // Only plain HTTP with a host is taken; url.port(80) below gives 80 when the URL names no
    // port. The state is saved on each early return so the swaps above are kept.
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
        report.error =
            QStringLiteral("LibraryFrom must be http://HOST:PORT, not \"%1\"").arg(options_.server);
        SaveState(folder, state);
        return report;
    }
    httplib::Client client(url.host().toStdString(), url.port(80));
    client.set_connection_timeout(5);
    client.set_read_timeout(30);
    const auto manifest = client.Get("/library/manifest");
    if (!manifest || manifest->status != 200) {
        report.error = manifest ? QStringLiteral("the server answered %1").arg(manifest->status)
                                : QStringLiteral("the server cannot be reached: ") +
                                      QString::fromStdString(httplib::to_string(manifest.error()));
        SaveState(folder, state);
        return report;
    }
    QJsonParseError parseError{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(manifest->body), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        report.error = QStringLiteral("the server's manifest cannot be read");
        SaveState(folder, state);
        return report;
    }
    report.reached = true;
    std::map<QString, TLibraryFile> offered;
    for (const QJsonValue& value : document.object().value(QStringLiteral("files")).toArray()) {
        const QJsonObject item = value.toObject();
        // A missing size reads as -1 and is refused below. The checksum is made lower case so it
        // compares with Sha256OfFile's lower-case hex.
        TLibraryFile file{item.value(QStringLiteral("name")).toString(),
                          item.value(QStringLiteral("size")).toInteger(-1),
                          item.value(QStringLiteral("modified")).toInteger(),
                          item.value(QStringLiteral("sha256")).toString().toLower()};
        // Only plain song names: nothing the server says may reach beyond the folder.
        if (IsLibraryFileName(file.name) && file.size >= 0 && file.sha256.size() == 64) {
            offered[file.name] = file;
        }
    }
    report.files = static_cast<int>(offered.size());

    for (const auto& [name, file] : offered) {
        if (stop_) {
            report.stopped = true;
            break;
        }
        // Offered again: if it disappears later, a new grace period starts.
        state.missingSince.erase(name);
        const QString target = folder.filePath(name);
        const QString next = folder.filePath(Hidden(name, ".next"));
        auto known = state.files.find(name);
        if (known != state.files.end() && known->second.sha256 == file.sha256) {
            // A file whose size or time here changed, with no .next file waiting, falls through
            // and is fetched again.
            if (SameOnDisk(target, known->second) || QFileInfo::exists(next)) {
                continue;  // in step, or waiting for its song to end
            }
        }
        if (QFileInfo::exists(next)) {
            QFile::remove(next);  // a newer one than the one waiting is offered
        }
        // Only a file the state does not know is adopted; a different file is replaced by the
        // download below.
        if (QFileInfo(target).isFile() && known == state.files.end()) {
            // A file put here by hand: adopted when it is the same.
            if (QFileInfo(target).size() == file.size && Sha256OfFile(target) == file.sha256) {
                state.files[name] = KnownNow(target, file.sha256);
                continue;
            }
        }

        // The download, going on from a part of the same file.
        const QString part = folder.filePath(Hidden(name, ".part"));
        qint64 have = 0;
        const auto partOf = state.parts.find(name);
        // A part is resumed only when it was started for this very checksum; a part of an older
        // version, or no part at all, starts from zero. A part longer than the file cannot belong
        // to it.
        if (partOf != state.parts.end() && partOf->second == file.sha256) {
            have = QFileInfo(part).size();
        }
        if (have > file.size) {
            have = 0;
        }
        QFile output(part);
        if (!output.open(have > 0 ? QIODevice::Append
                                  : QIODevice::WriteOnly | QIODevice::Truncate)) {
            ++report.failed;
            report.error = QStringLiteral("cannot write ") + part;
            continue;
        }
        // Recorded and saved before the first byte arrives, so the next pass still knows what the
        // part is of when a pass ends mid-download.
        state.parts[name] = file.sha256;
        SaveState(folder, state);
        const bool resuming = have > 0;
        qint64 received = have;
        httplib::Headers headers;
        if (have > 0) {
            headers.emplace("Range", "bytes=" + std::to_string(have) + "-");
        }
        bool writeFailed = false;
        TRatePacer pacer(options_.bytesPerSecond, stop_);
        const std::string path = "/library/files/" + name.toStdString();
        const auto answer = client.Get(
            path, headers,
            [&](const httplib::Response& response) {
                // The copy asked for a range but is sent the whole file: the part is emptied and
                // the count reset, so no bytes are appended twice. Any status other than 200 or
                // 206 makes this return false, and the body is not read.
                if (response.status == 200 && have > 0) {
                    // The server sends the whole file: start over.
                    output.resize(0);
                    output.seek(0);
                    received = 0;
                }
                return response.status == 200 || response.status == 206;
            },
            [&](const char* data, size_t length) {
                if (output.write(data, static_cast<qint64>(length)) !=
                    static_cast<qint64>(length)) {
                    writeFailed = true;
                    return false;
                }
                received += static_cast<qint64>(length);
                report.bytes += static_cast<qint64>(length);
                if (progress_) {
                    progress_(name, received);
                }
                pacer.Took(static_cast<qint64>(length));
                // Returning false ends the transfer, so a stop is heard within one piece.
                return !stop_;
            });
        output.close();
        // The part and its parts entry stay, so the next pass resumes from what arrived.
        if (stop_) {
            report.stopped = true;
            break;
        }
        // report.error keeps only the last failure of the pass, since each failure overwrites it.
        if (!answer || writeFailed || (answer->status != 200 && answer->status != 206)) {
            ++report.failed;
            report.error = QStringLiteral("%1: ").arg(name) +
                           (writeFailed ? QStringLiteral("cannot write the media folder")
                            : answer ? QStringLiteral("the server answered %1").arg(answer->status)
                                     : QString::fromStdString(httplib::to_string(answer.error())));
            continue;  // the part stays for the next pass
        }
        // Checked over the whole part, resumed bytes included. A damaged part is dropped with its
        // record, so the next pass fetches from zero instead of resuming bad bytes.
        if (received != file.size || Sha256OfFile(part) != file.sha256) {
            // Damaged on the way, or the server's file changed under us.
            QFile::remove(part);
            state.parts.erase(name);
            ++report.failed;
            report.error = name + QStringLiteral(
                                      ": the checksum does not match; fetched again "
                                      "at the next pass");
            continue;
        }
        state.parts.erase(name);
        // The server's time, so the file reads as complete (not a copy under
        // way) to the media folder's first look too.
        if (file.modified > 0 && output.open(QIODevice::ReadWrite)) {
            output.setFileTime(QDateTime::fromMSecsSinceEpoch(file.modified),
                               QFileDevice::FileModificationTime);
            output.close();
        }
        ++report.fetched;
        if (resuming) {
            ++report.resumed;
        }
        if (QFileInfo::exists(target) && options_.inUse(target)) {
            PutInPlace(part, next);  // its song is playing: swapped once it ends
            // Size and time are recorded as zero while the new file waits, so SameOnDisk never
            // matches. The .next file makes later passes skip it until the swap at the top records
            // the real values.
            state.files[name] = TKnown{0, 0, file.sha256};
            ++report.waiting;
        } else if (PutInPlace(part, target)) {
            state.files[name] = KnownNow(target, file.sha256);
        } else {
            ++report.failed;
            report.error = QStringLiteral("cannot put ") + name + QStringLiteral(" in place");
        }
        // Saved after each file, so a pass cut short keeps what it brought.
        SaveState(folder, state);
    }

    // Files the server no longer offers: gone after the grace period, unless
    // a song is playing from them. A manifest with no file at all is a server
    // whose library is not there (a disk not mounted), never a library
    // emptied: nothing goes then.
    if (!report.stopped && !offered.empty()) {
        // Nothing is removed on a stopped pass; removals wait for a pass that went through the
        // whole manifest.
        for (auto it = state.files.begin(); it != state.files.end();) {
            if (offered.count(it->first) != 0) {
                ++it;
                continue;
            }
            // try_emplace keeps the first time a file was seen missing; now and since are in
            // milliseconds. The file goes at the first pass where now - since reaches
            // removeAfter's count and no song plays from it. While it plays, the file and its date
            // both stay.
            const qint64 since = state.missingSince.try_emplace(it->first, now).first->second;
            const QString target = folder.filePath(it->first);
            if (now - since >= options_.removeAfter.count() && !options_.inUse(target)) {
                QFile::remove(target);
                QFile::remove(folder.filePath(Hidden(it->first, ".next")));
                state.missingSince.erase(it->first);
                it = state.files.erase(it);
                ++report.removed;
            } else {
                ++it;
            }
        }
        // Parts of files no longer offered are removed at once, with no grace period.
        for (auto it = state.parts.begin(); it != state.parts.end();) {
            if (offered.count(it->first) == 0) {
                QFile::remove(folder.filePath(Hidden(it->first, ".part")));
                it = state.parts.erase(it);
            } else {
                ++it;
            }
        }
    }
    SaveState(folder, state);
    return report;
}

// Without a manifest, only the error is told. Example: 12,345,678 bytes print as 12.3 MB.
QString TLibrarySync::JournalLine(const TLibraryPassReport& report) {
    if (!report.reached) {
        return QStringLiteral("library copy: not in step: ") + report.error;
    }
    QString line = QStringLiteral(
                       "library copy: %1 files on the server, %2 fetched (%3 resumed, "
                       "%4 MB), %5 waiting for their song to end, %6 swapped in, %7 "
                       "removed, %8 failed")
                       .arg(report.files)
                       .arg(report.fetched)
                       .arg(report.resumed)
                       .arg(static_cast<double>(report.bytes) / 1e6, 0, 'f', 1)
                       .arg(report.waiting)
                       .arg(report.swapped)
                       .arg(report.removed)
                       .arg(report.failed);
    if (report.stopped) {
        line += QStringLiteral("; stopped");
    }
    if (!report.error.isEmpty()) {
        line += QStringLiteral("; last failure: ") + report.error;
    }
    return line;
}

TLibrarySyncThread::TLibrarySyncThread(TLibrarySyncOptions options, std::chrono::milliseconds every,
                                       std::ostream& log)
    : sync_(std::move(options)) {
    // The first pass runs at once. The mutex is released during Pass so the destructor can set
    // ending_ meanwhile, and the wait returns early when notified. log is held by reference and
    // must outlive this object.
    thread_ = std::thread([this, every, &log] {
        std::unique_lock lock(mutex_);
        while (!ending_) {
            lock.unlock();
            const TLibraryPassReport report = sync_.Pass();
            log << TLibrarySync::JournalLine(report).toStdString() << std::endl;
            lock.lock();
            wake_.wait_for(lock, every, [this] { return ending_; });
        }
    });
}

TLibrarySyncThread::~TLibrarySyncThread() {
    {
        // Set under the lock, so the wait's predicate cannot miss it between its check and its
        // sleep.
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    sync_.Stop();
    wake_.notify_all();
    // Waits until the pass under way, if any, has returned.
    thread_.join();
}
