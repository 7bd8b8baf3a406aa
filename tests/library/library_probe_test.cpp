// Reading a file's length and tags in process, within its time limit.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include "library/mediaprobe.h"
#include "library_fixture.h"
#include "support/qt_printers.h"

namespace librarytest {
namespace {

TEST(LibraryProbe, LengthAndTagsOfRealFiles) {
    const TMediaProbe probe;
    struct TCase {
        QString file;
        const char* title;
        const char* artist;
    };
    for (const TCase& c :
         {TCase{Media().plainMp3, "", ""},
          TCase{Media().taggedMp3, "Tagged Title", "Tagged Artist"},
          TCase{Media().taggedOgg, "Tagged Title", "Tagged Artist"},  // stream tags
          TCase{Media().videoMp4, "", ""}}) {
        const TMediaFacts facts = probe.Probe(c.file);
        EXPECT_TRUE(facts.readable) << c.file.toStdString() << ": " << facts.fault.toStdString();
        EXPECT_EQ(facts.seconds, 1) << c.file.toStdString();
        EXPECT_EQ(facts.title, QString::fromUtf8(c.title)) << c.file.toStdString();
        EXPECT_EQ(facts.artist, QString::fromUtf8(c.artist)) << c.file.toStdString();
    }
}

TEST(LibraryProbe, FilesThatCannotBeRead) {
    QTemporaryDir folder;
    const QString broken = folder.filePath(QStringLiteral("-broken.mp3"));  // not an option
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3000, 'x'));
    file.close();
    const TMediaProbe probe;
    for (const QString& path : {broken, folder.filePath(QStringLiteral("missing.mp3"))}) {
        const TMediaFacts facts = probe.Probe(path);
        EXPECT_FALSE(facts.readable);
        EXPECT_TRUE(facts.fault.startsWith(QStringLiteral("the file cannot be read as media")))
            << facts.fault.toStdString();
    }
}

TEST(LibraryProbe, AReaderPastItsLimitIsStopped) {
    // No time at all: the reader is stopped at its first look at the file.
    const TMediaProbe probe(std::chrono::milliseconds(0));
    const TMediaFacts facts = probe.Probe(Media().plainMp3);
    EXPECT_FALSE(facts.readable);
    EXPECT_EQ(facts.fault, QStringLiteral("reading it took longer than 0 s"));
    EXPECT_EQ(facts.seconds, 0);
}

TEST(LibraryProbe, APipeIsRefusedWithoutWaiting) {
    // Opening a pipe nobody writes to would wait beyond any time limit.
    QTemporaryDir folder;
    const QString pipe = folder.filePath(QStringLiteral("song.mp3"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const TMediaFacts facts = TMediaProbe().Probe(pipe);
    EXPECT_FALSE(facts.readable);
    EXPECT_EQ(facts.fault, QStringLiteral("the file cannot be read as media: not a regular file"));
}

TEST(LibraryProbe, APlaylistAmongTheSongsReachesNoServer) {
    // A playlist named like a song must not make the reader fetch what it lists.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTemporaryDir folder;
    const QString playlist = folder.filePath(QStringLiteral("Artist - Title.mp3"));
    QFile file(playlist);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n"
                              "http://127.0.0.1:%1/part.ts\n#EXT-X-ENDLIST\n")
                   .arg(server.serverPort())
                   .toUtf8());
    file.close();
    const TMediaFacts facts = TMediaProbe().Probe(playlist);
    EXPECT_FALSE(facts.readable);
    EXPECT_FALSE(facts.fault.isEmpty());
    // A connection made during the probe would be waiting to be accepted now.
    EXPECT_FALSE(server.waitForNewConnection(0));
}

}  // namespace
}  // namespace librarytest
