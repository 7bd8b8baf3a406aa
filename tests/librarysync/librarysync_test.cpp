// The library's copy on every playback PC against the server's share on
// loopback: copies in step, downloads that resume, the song playing left
// alone, files gone from the server removed after the grace period.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <chrono>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "librarysync/libraryshare.h"
#include "librarysync/librarysync.h"
#include "player/mediafolder.h"
#include "player/playersettings.h"
#include "player_process.h"
#include "support/qt_printers.h"

namespace {

// Fills size / 4 whole 32-bit words; every size used here is a multiple of four, so every byte is
// random.
QByteArray RandomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                          size / sizeof(quint32));
    return bytes;
}

// Truncate matters when a file is written again smaller, as 13.mp3 at 150 KiB over 200 KiB: no old
// tail stays behind.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that is missing or cannot be opened reads as empty.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files a folder shows the player (hidden ones left out) and their checksums.
std::map<QString, QString> Checksums(const QString& folder) {
    // QDir::Files without QDir::Hidden leaves out dot files, so .part, .next and .tmp leftovers
    // never count among the files a player sees.
    std::map<QString, QString> sums;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        sums[name] = Sha256OfFile(QDir(folder).filePath(name));
    }
    return sums;
}

class LibrarySync : public ::testing::Test {
protected:
    // Three song files: 12 as MP4 and 13 as MP3 with CDG graphics. Refresh returns how many
    // checksums it had to compute: 3 here, 1 after one file changes, 0 for a share whose cache
    // already holds them.
    void SetUp() override {
        ASSERT_TRUE(library_.isValid() && state_.isValid());
        WriteFile(Library(QStringLiteral("12.mp4")), RandomBytes(3 * 1024 * 1024));
        WriteFile(Library(QStringLiteral("13.mp3")), RandomBytes(200 * 1024));
        WriteFile(Library(QStringLiteral("13.cdg")), RandomBytes(30 * 1024));
        // Not songs of the library: never offered.
        WriteFile(Library(QStringLiteral("notes.txt")), "x");
        WriteFile(Library(QStringLiteral(".14.mp4.tmp")), "x");
        share_ = std::make_unique<TLibraryShare>(library_.path(), CacheFile());
        ASSERT_EQ(share_->Refresh(), 3);
        // No peer filter at first, so any address is served.
        Serve(std::nullopt);
    }

    void TearDown() override { StopServing(); }

    void Serve(std::optional<TPeerFilter> allowFrom) {
        // Any earlier server is stopped first, so a test can serve again with a filter.
        StopServing();
        server_ = std::make_unique<httplib::Server>();
        ServeLibrary(*server_, *share_, std::move(allowFrom));
        // Runs on the server's thread, hence the mutex; each entry is path, Range header and
        // status, as "/library/files/12.mp4 bytes=524288- 206".
        server_->set_logger(
            [this](const httplib::Request& request, const httplib::Response& response) {
                std::lock_guard lock(mutex_);
                requests_.push_back(request.path + " " + request.get_header_value("Range") + " " +
                                    std::to_string(response.status));
            });
        // Binds a free port on loopback only; a port of 0 or less means binding failed.
        port_ = server_->bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        serving_ = std::thread([this] { server_->listen_after_bind(); });
        // Spins until the server listens, so no pass starts against a port not yet accepting.
        while (!server_->is_running()) {
            std::this_thread::yield();
        }
    }

    // stop must come before join, or the join would wait on a listen that never returns; with no
    // server this does nothing.
    void StopServing() {
        if (server_) {
            server_->stop();
            serving_.join();
            server_.reset();
        }
    }

    // Options for one player's folder pulling from this server; every other field keeps its
    // default.
    TLibrarySyncOptions Copy(const QTemporaryDir& folder) const {
        TLibrarySyncOptions options;
        options.server = QStringLiteral("http://127.0.0.1:%1").arg(port_);
        options.folder = folder.path();
        return options;
    }

    QString Library(const QString& name) const { return library_.filePath(name); }
    QString CacheFile() const { return state_.filePath(QStringLiteral("checksums.json")); }
    // Returns a copy taken under the lock, as the server's thread may still be appending.
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    QTemporaryDir library_;
    QTemporaryDir state_;
    std::unique_ptr<TLibraryShare> share_;
    std::unique_ptr<httplib::Server> server_;
    std::thread serving_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

TEST_F(LibrarySync, TwoPlayersEndWithTheSameFilesAndFollowAChange) {
    QTemporaryDir first;
    QTemporaryDir second;
    // A song copied to the first PC by hand stays; the same file as the
    // server's is taken as it is.
    WriteFile(first.filePath(QStringLiteral("99.mp4")), "by hand");
    ASSERT_TRUE(QFile::copy(Library(QStringLiteral("13.cdg")), first.filePath("13.cdg")));
    // Hidden .14.mp4.tmp is already left out by Checksums; only notes.txt must be dropped.
    std::map<QString, QString> expected = Checksums(library_.path());
    expected.erase(QStringLiteral("notes.txt"));

    std::ostringstream log;
    // Watching starts before the copy, so the media folder sees the files as they arrive.
    const TMediaFolder media = TMediaFolder::ScanAndWatch(second.path().toStdString(), log);
    for (QTemporaryDir* folder : {&first, &second}) {
        TLibrarySync sync(Copy(*folder));
        const TLibraryPassReport report = sync.Pass();
        EXPECT_TRUE(report.reached) << report.error.toStdString();
        EXPECT_EQ(report.files, 3);
        EXPECT_EQ(report.fetched, folder == &first ? 2 : 3);
        EXPECT_EQ(report.failed, 0) << report.error.toStdString();
        // The first 35 characters are exactly "library copy: " (14) and "3 files on the server"
        // (21).
        EXPECT_EQ(TLibrarySync::JournalLine(report).left(35),
                  QStringLiteral("library copy: 3 files on the server"));
        // A second pass finds everything in step.
        const TLibraryPassReport again = TLibrarySync(Copy(*folder)).Pass();
        EXPECT_EQ(again.fetched, 0);
        EXPECT_EQ(again.bytes, 0);
    }
    std::map<QString, QString> firstHas = Checksums(first.path());
    // erase returning 1 shows the hand-copied file is still there; the rest must match the server.
    EXPECT_EQ(firstHas.erase(QStringLiteral("99.mp4")), 1u);
    EXPECT_EQ(firstHas, expected);
    EXPECT_EQ(Checksums(second.path()), expected);

    // The second player's media folder, watching since before the copy,
    // finds the songs moved in whole (12; 13 as MP3+G).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls for up to 20 s for two songs, 12 and 13, the MP3 and CDG of 13 counting as one.
    while (media.Size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(media.Size(), 2u);

    // A song's file changed on the server reaches both copies.
    WriteFile(Library(QStringLiteral("13.mp3")), RandomBytes(150 * 1024));
    // Only the changed file is checksummed again.
    EXPECT_EQ(share_->Refresh(), 1);
    for (QTemporaryDir* folder : {&first, &second}) {
        EXPECT_EQ(TLibrarySync(Copy(*folder)).Pass().fetched, 1);
        EXPECT_EQ(ReadFile(folder->filePath(QStringLiteral("13.mp3"))),
                  ReadFile(Library(QStringLiteral("13.mp3"))));
    }
    // The checksums are kept: a server started again computes none.
    EXPECT_EQ(TLibraryShare(library_.path(), CacheFile()).Refresh(), 0);
}

TEST_F(LibrarySync, AnInterruptedDownloadGoesOnWhereItStopped) {
    QTemporaryDir folder;
    const qint64 size = QFileInfo(Library(QStringLiteral("12.mp4"))).size();
    qint64 cutAt = 0;
    {
        TLibrarySync sync(Copy(folder));
        // Called as bytes arrive; calling Stop from inside it at 512 KiB stands for the player
        // shutting down mid-file.
        sync.OnProgress([&](const QString& name, qint64 received) {
            if (name == QStringLiteral("12.mp4") && received >= 512 * 1024) {
                cutAt = received;
                sync.Stop();  // as the player stopping mid-download
            }
        });
        const TLibraryPassReport report = sync.Pass();
        EXPECT_TRUE(report.stopped);
        // fetched is 0: 12.mp4 was not finished, and the two smaller files were not fetched
        // either.
        EXPECT_EQ(report.fetched, 0);
    }
    ASSERT_GT(cutAt, 0);
    ASSERT_LT(cutAt, size);
    // The unfinished download stays as the hidden .12.mp4.part, exactly cutAt bytes long, and
    // never under the song's own name.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("12.mp4"))));
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral(".12.mp4.part"))).size(), cutAt);

    // The player started again: only the rest comes, as a range.
    requests_.clear();
    const TLibraryPassReport report = TLibrarySync(Copy(folder)).Pass();
    EXPECT_EQ(report.fetched, 3);
    EXPECT_EQ(report.resumed, 1);
    // Only the missing tail of 12.mp4 comes again: with 3 MiB and a cut at 524288, that is 2621440
    // bytes, plus 204800 for 13.mp3 and 30720 for 13.cdg.
    EXPECT_EQ(report.bytes, size - cutAt + QFileInfo(Library("13.mp3")).size() +
                                QFileInfo(Library("13.cdg")).size());
    const std::vector<std::string> requests = Requests();
    // The second request asks from cutAt onward and is answered 206 Partial Content.
    EXPECT_NE(std::find(requests.begin(), requests.end(),
                        "/library/files/12.mp4 bytes=" + std::to_string(cutAt) + "- 206"),
              requests.end());
    // The joined file matches the server's checksum, and no .part is left behind.
    EXPECT_EQ(Sha256OfFile(folder.filePath(QStringLiteral("12.mp4"))),
              share_->File(QStringLiteral("12.mp4"))->sha256);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral(".12.mp4.part"))));
}

TEST_F(LibrarySync, ADownloadKeepsToItsRateAndStillStopsWhenAsked) {
    QTemporaryDir folder;
    TLibrarySyncOptions options = Copy(folder);
    // 1 MiB a second.
    options.bytesPerSecond = 1024 * 1024;
    {
        // Held to 1 MiB a second, the 3 MiB song takes three seconds; a stop
        // asked after its first half second is not held up by the rate.
        TLibrarySync sync(options);
        const auto start = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration halfMiB{};
        sync.OnProgress([&](const QString& name, qint64 received) {
            if (name == QStringLiteral("12.mp4") && received >= 512 * 1024 &&
                halfMiB == std::chrono::steady_clock::duration{}) {
                halfMiB = std::chrono::steady_clock::now() - start;
                sync.Stop();
            }
        });
        const TLibraryPassReport report = sync.Pass();
        EXPECT_TRUE(report.stopped);
        // 512 KiB at 1 MiB a second takes 500 ms; the bound of 400 ms leaves room for timing
        // slack.
        EXPECT_GE(halfMiB, std::chrono::milliseconds(400));
        // Well under the three seconds the whole file would take, so the stop is not held up by
        // the rate.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    }
    // The rest, at 4 MiB a second: the pass takes no less than its bytes allow.
    options.bytesPerSecond = 4 * 1024 * 1024;
    const auto start = std::chrono::steady_clock::now();
    const TLibraryPassReport report = TLibrarySync(options).Pass();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(report.fetched, 3);
    // The least time the bytes allow at 4 MiB a second, less 300 ms of slack: were bytes 2 MiB,
    // that is 500000 µs − 300 ms = 200 ms.
    EXPECT_GE(took, std::chrono::microseconds(report.bytes * 1'000'000 / (4 * 1024 * 1024)) -
                        std::chrono::milliseconds(300));
    EXPECT_EQ(Sha256OfFile(folder.filePath(QStringLiteral("12.mp4"))),
              share_->File(QStringLiteral("12.mp4"))->sha256);
}

TEST_F(LibrarySync, TheSongPlayingIsReplacedOnlyOnceItEnds) {
    QTemporaryDir folder;
    ASSERT_EQ(TLibrarySync(Copy(folder)).Pass().fetched, 3);
    const QString playing = folder.filePath(QStringLiteral("12.mp4"));
    const QByteArray old = ReadFile(playing);
    const QByteArray newer = RandomBytes(1024 * 1024);
    WriteFile(Library(QStringLiteral("12.mp4")), newer);
    ASSERT_EQ(share_->Refresh(), 1);

    {
        // An open read handle stands for the player playing 12.mp4.
        QFile player(playing);  // the player has the song open while it plays
        ASSERT_TRUE(player.open(QIODevice::ReadOnly));
        const TLibraryPassReport report = TLibrarySync(Copy(folder)).Pass();
        EXPECT_EQ(report.fetched, 1);
        // The new version is fetched but kept waiting; the file being played is left as it was.
        EXPECT_EQ(report.waiting, 1);
        EXPECT_EQ(ReadFile(playing), old);
        // A later pass while it still plays fetches nothing again.
        const TLibraryPassReport again = TLibrarySync(Copy(folder)).Pass();
        // The waiting copy is kept, so no byte is fetched twice.
        EXPECT_EQ(again.bytes, 0);
        EXPECT_EQ(again.waiting, 1);
        EXPECT_EQ(ReadFile(playing), old);
    }
    const TLibraryPassReport after = TLibrarySync(Copy(folder)).Pass();
    // Once the file is closed, the waiting copy is swapped in without fetching, and the hidden
    // .12.mp4.next is gone.
    EXPECT_EQ(after.swapped, 1);
    EXPECT_EQ(after.bytes, 0);
    EXPECT_EQ(ReadFile(playing), newer);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral(".12.mp4.next"))));
}

TEST_F(LibrarySync, FilesGoneFromTheServerGoAfterTheGracePeriod) {
    QTemporaryDir folder;
    // A song copied by hand, unknown to the server, is never removed.
    WriteFile(folder.filePath(QStringLiteral("77.mp3")), "copied by hand");
    ASSERT_EQ(TLibrarySync(Copy(folder)).Pass().fetched, 3);
    ASSERT_TRUE(QFile::remove(Library(QStringLiteral("13.mp3"))));
    ASSERT_TRUE(QFile::remove(Library(QStringLiteral("13.cdg"))));
    share_->Refresh();

    EXPECT_EQ(TLibrarySync(Copy(folder)).Pass().removed, 0);  // within a day
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("13.mp3"))));
    TLibrarySyncOptions past = Copy(folder);
    // A zero grace period makes anything gone from the server due for removal at once.
    past.removeAfter = std::chrono::milliseconds(0);
    {
        QFile player(folder.filePath(QStringLiteral("13.mp3")));  // still playing
        ASSERT_TRUE(player.open(QIODevice::ReadOnly));
        // 13.cdg goes; 13.mp3, still open, is kept and is removed on the next pass.
        EXPECT_EQ(TLibrarySync(past).Pass().removed, 1);
        EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("13.mp3"))));
    }
    EXPECT_EQ(TLibrarySync(past).Pass().removed, 1);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("12.mp4"), QStringLiteral("77.mp3")}));

    // The server's library folder gone (a disk not mounted): it still offers
    // what it had, and a manifest with nothing at all removes nothing.
    const QString moved = state_.filePath(QStringLiteral("unmounted"));
    ASSERT_TRUE(QDir().rename(library_.path(), moved));
    share_->Refresh();
    // The share keeps offering the one file it had, 12.mp4, rather than an empty list.
    EXPECT_EQ(share_->Files().size(), 1u);
    ASSERT_TRUE(QDir().rename(moved, library_.path()));
    ASSERT_TRUE(QFile::remove(Library(QStringLiteral("12.mp4"))));
    share_->Refresh();
    ASSERT_EQ(share_->Files().size(), 0u);
    // Even with no grace period, a reached server with an empty manifest removes nothing.
    const TLibraryPassReport empty = TLibrarySync(past).Pass();
    EXPECT_TRUE(empty.reached);
    EXPECT_EQ(empty.removed, 0);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("12.mp4"))));
}

TEST_F(LibrarySync, BadDownloadsAndStrangersChangeNothing) {
    QTemporaryDir folder;
    // The file changed on the server after its checksum: never put in place.
    QByteArray changed = ReadFile(Library(QStringLiteral("13.mp3")));
    // Flipping one byte after the checksum was taken, with no Refresh, makes the served bytes
    // disagree with the manifest.
    changed[100] = static_cast<char>(changed[100] ^ 0x55);
    WriteFile(Library(QStringLiteral("13.mp3")), changed);
    const TLibraryPassReport report = TLibrarySync(Copy(folder)).Pass();
    // 12.mp4 and 13.cdg still come; 13.mp3 fails and leaves neither the file nor a .part.
    EXPECT_EQ(report.fetched, 2);
    EXPECT_EQ(report.failed, 1);
    EXPECT_EQ(report.error, QStringLiteral("13.mp3: the checksum does not match; fetched again "
                                           "at the next pass"));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("13.mp3"))));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral(".13.mp3.part"))));

    httplib::Client client("127.0.0.1", port_);
    // A file that is not a song, an encoded path leaving the folder, and a song not in the
    // library: each is answered with 404.
    for (const char* path : {"/library/files/notes.txt", "/library/files/..%2Fchecksums.json",
                             "/library/files/55.mp4"}) {
        const auto answer = client.Get(path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 404) << path;
    }

    // A server that does not answer, or answers no playback PC here.
    std::vector<std::string> unreadable;
    Serve(TPeerFilter::Parse("192.168.10.0/24", unreadable));
    const TLibraryPassReport refused = TLibrarySync(Copy(folder)).Pass();
    EXPECT_FALSE(refused.reached);
    EXPECT_EQ(TLibrarySync::JournalLine(refused),
              QStringLiteral("library copy: not in step: the server answered 403"));
    StopServing();
    // With no server at all, the pass is likewise not reached.
    EXPECT_FALSE(TLibrarySync(Copy(folder)).Pass().reached);
    TLibrarySyncOptions wrong = Copy(folder);
    wrong.server = QStringLiteral("ftp://127.0.0.1/");
    // A scheme other than http is refused, with the value quoted in the error.
    EXPECT_EQ(TLibrarySync(wrong).Pass().error,
              QStringLiteral("LibraryFrom must be http://HOST:PORT, not \"ftp://127.0.0.1/\""));
    // None of the failures touched the folder: it holds just what the first pass put in place.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("12.mp4"), QStringLiteral("13.cdg")}));
}

// The real player program, given only LibraryFrom, must fill its media folder to match the server
// within 30 s and write the journal line to its error output.
TEST_F(LibrarySync, ThePlayerKeepsItsMediaFolderInStepFromItsSettings) {
    QTemporaryDir work;
    QTemporaryDir media;
    const QString settings = work.filePath(QStringLiteral("setting.ini"));
    WriteFile(
        settings,
        QStringLiteral("[RoomPlayer]\nLibraryFrom=http://127.0.0.1:%1\n").arg(port_).toUtf8());
    TPlayerProcess player(work.path().toStdString(), media.path().toStdString(),
                          {"--settings", settings.toStdString()});
    std::map<QString, QString> expected = Checksums(library_.path());
    expected.erase(QStringLiteral("notes.txt"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Checksums(media.path()) != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(Checksums(media.path()), expected);
    EXPECT_EQ(player.Terminate(), 0);
    EXPECT_NE(player.Errors().find("library copy: 3 files on the server, 3 fetched"),
              std::string::npos)
        << player.Errors();
}

// [RoomPlayer] with the one key set: what the player took and whether it said
// the value was refused.
struct TKeyRead {
    TPlayerSettings settings;
    bool refused = false;
    std::string log;
};
// Writes a settings file holding only [RoomPlayer] and the one key, reads it, and keeps the log.
TKeyRead ReadKey(const char* key, const char* value) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("setting.ini"));
    WriteFile(file, QByteArray("[RoomPlayer]\n") + key + "=" + value + "\n");
    std::ostringstream log;
    TKeyRead read;
    read.settings = ReadPlayerSettings(file.toStdString(), log);
    read.log = log.str();
    // Any mention of "key=" in the log counts as refused, so an accepted value must leave the key
    // unmentioned.
    read.refused = read.log.find(std::string(key) + "=") != std::string::npos;
    return read;
}

TEST(LibrarySyncSettings, LibraryFromIsAServerOrNothing) {
    struct TCase {
        const char* value;
        const char* kept;
        bool refused;
    };
    for (const TCase& c : {TCase{"http://192.168.10.2:8080", "http://192.168.10.2:8080", false},
                           TCase{"", "", false}, TCase{"ftp://192.168.10.2/", "", true},
                           TCase{"192.168.10.2:8080", "", true},
                           TCase{"http://192.168.10.2:8080/songs", "", true}}) {
        const TKeyRead read = ReadKey("LibraryFrom", c.value);
        EXPECT_EQ(read.settings.libraryFrom, c.kept) << c.value;
        EXPECT_EQ(read.refused, c.refused) << c.value << ": " << read.log;
    }
}

// LibraryRate is in KiB a second; empty and 0 both mean no limit; a negative or non-numeric value
// becomes 0 and is refused.
TEST(LibrarySyncSettings, LibraryRateIsKiBASecondOrNoLimit) {
    struct TCase {
        const char* value;
        int kept;
        bool refused;
    };
    for (const TCase& c : {TCase{"", 0, false}, TCase{"0", 0, false}, TCase{"512", 512, false},
                           TCase{"-5", 0, true}, TCase{"fast", 0, true}}) {
        const TKeyRead read = ReadKey("LibraryRate", c.value);
        EXPECT_EQ(read.settings.libraryRateKiB, c.kept) << c.value;
        EXPECT_EQ(read.refused, c.refused) << c.value << ": " << read.log;
    }
}

}  // namespace
