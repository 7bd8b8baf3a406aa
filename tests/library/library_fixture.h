#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "desk/deskdatabases.h"
#include "library/libraryimport.h"
#include "library/mediaprobe.h"
#include "support/admin_db.h"

namespace librarytest {

// Media that ffmpeg makes once for the whole program: a second of sine tone
// as MP3 without tags and with the tags "Tagged Title" / "Tagged Artist", as
// Ogg Vorbis with tags in its stream, and as a small MP4 video.
struct TMedia {
    QString plainMp3;
    QString taggedMp3;
    QString taggedOgg;
    QString videoMp4;
};
const TMedia& Media();

// The import on the desk's own account and grants against the test suite's
// private MariaDB, with an import root and a library folder of its own; the
// songs and import records a test adds are removed after it.
class LibraryFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    static DatabaseAccount Account();
    // The songs database on the desk's account.
    TAdoConnection& Songs() { return databases_->songs; }
    TLibraryPlaces Places() const;
    TLibraryImport Importer();

    // Copies media to root()/relativePath (folders made as needed); returns the full path.
    QString Put(const QString& media, const QString& relativePath) const;
    // Writes bytes to root()/relativePath.
    QString Write(const QString& relativePath, const QByteArray& bytes) const;
    QString Root(const QString& relativePath = QString()) const;
    QString LibraryFile(int idlagu, const QString& extension) const;

    // The rows of the console's own search call (first stage: 15 rows) for
    // a title search with these words; each "judul|artis|idlagu".
    QStringList Search(const QString& titleWords, int group = 0, int mode = 0);
    // "judul|artis|durasi|idgolongan|hits|baru|hd|tanggalmasuk" of a song.
    QString SongRow(int idlagu);
    // How many songs have this title and artist.
    int CountSongs(const QString& title, const QString& artist);
    int SongsAdded();

    testsupport::AdminDb songs{testsupport::AdminDb::songsDatabase()};
    std::unique_ptr<DeskDatabases> databases_;
    std::unique_ptr<TMediaProbe> probe_;
    QTemporaryDir root_;
    QTemporaryDir library_;
    int lastSongBefore_ = 0;

    // The demo group every test imports into.
    static constexpr int kGroup = 2;
};

}  // namespace librarytest
