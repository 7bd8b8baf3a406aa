// The extensions the import takes are the ones the room player plays, in the
// player's own order: checked against the player's media folder itself.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "library/songfiles.h"
#include "player/mediafolder.h"

namespace {

void Touch(const QString& file) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("x");
}

std::filesystem::path PathOf(const QString& text) {
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

// The file the player takes for song 1 from a folder holding 1<ext> for each
// of extensions (with the MP3 that CD+G graphics need).
QString PlayerChoice(const QStringList& extensions) {
    QTemporaryDir folder;
    for (const QString& extension : extensions) {
        Touch(folder.filePath(QStringLiteral("1") + extension));
        if (extension == QLatin1String(songfiles::kCdg)) {
            Touch(folder.filePath(QStringLiteral("1") + QLatin1String(songfiles::kCdgAudio)));
        }
    }
    const auto found = TMediaFolder::Scan(PathOf(folder.path())).Find(1);
    return found ? QString::fromStdString(found->extension().string()) : QString();
}

TEST(LibrarySongFiles, ThePlayerPlaysEveryExtensionInTheSameOrder) {
    const QStringList& extensions = songfiles::Extensions();
    for (qsizetype i = 0; i < extensions.size(); ++i) {
        EXPECT_EQ(PlayerChoice({extensions[i]}), extensions[i]);
        if (i + 1 < extensions.size()) {
            EXPECT_EQ(PlayerChoice({extensions[i + 1], extensions[i]}), extensions[i])
                << "ranked before " << extensions[i + 1].toStdString();
        }
    }
    for (const char* never : {".srt", ".ass", ".jpg", ".png", ".txt", ".lrc", ".kar"}) {
        EXPECT_FALSE(songfiles::RankOf(QStringLiteral("a") + QLatin1String(never))) << never;
        EXPECT_EQ(PlayerChoice({QLatin1String(never)}), QString()) << never;
    }
}

TEST(LibrarySongFiles, ExtensionsInAnyCase) {
    EXPECT_EQ(songfiles::ExtensionOf(QStringLiteral("/a/Song.MP4")), QStringLiteral(".mp4"));
    EXPECT_EQ(songfiles::ExtensionOf(QStringLiteral("/a.b/song")), QString());
    EXPECT_EQ(songfiles::ExtensionOf(QStringLiteral(".mp3")), QString());
    EXPECT_EQ(songfiles::RankOf(QStringLiteral("x.CdG")),
              songfiles::RankOf(QStringLiteral("y.cdg")));
}

}  // namespace
