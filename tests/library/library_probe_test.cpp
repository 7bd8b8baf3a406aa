// Reading a file's length and tags with ffprobe, within its time limit.
#include <gtest/gtest.h>

#include <QFile>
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

TEST(LibraryProbe, AReaderThatHangsIsStoppedAtTheLimit) {
    // A stand-in for ffprobe that never answers, as it may on a damaged file.
    QTemporaryDir folder;
    const QString hanging = folder.filePath(QStringLiteral("ffprobe"));
    QFile script(hanging);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexec sleep 600\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const TMediaProbe probe(std::chrono::milliseconds(300), hanging);
    const TMediaFacts facts = probe.Probe(Media().plainMp3);
    EXPECT_FALSE(facts.readable);
    EXPECT_EQ(facts.fault, QStringLiteral("reading it took longer than 0.3 s"));
}

TEST(LibraryProbe, NoReaderIsOneClearFailure) {
    try {
        const TMediaProbe probe(std::chrono::seconds(1), QStringLiteral("no-such-ffprobe-here"));
        FAIL() << "made a probe without a program";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot find no-such-ffprobe-here, which reads the songs' length and tags: "
                  "install the ffmpeg package");
    }
}

}  // namespace
}  // namespace librarytest
