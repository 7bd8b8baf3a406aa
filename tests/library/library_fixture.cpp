/*
 * Provides the shared fixture for the library tests: test media generated once per process with
 * ffmpeg, a source root and a library folder, and helpers over the song database. SetUp notes the
 * highest song id so that TearDown can delete every song above it, together with all import
 * records. Helpers place media under the root, build an importer over the fixture's folders, and
 * read songs back through plain queries or the CariJudulArtis procedure.
 */
#include "library_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "app/sqltext.h"
#include "support/test_paths.h"

namespace librarytest {

namespace {

// Runs the configured binary quietly (-v error), overwriting outputs (-y) and never reading stdin.
// A run that takes over two minutes or exits non-zero throws with ffmpeg's error output.
void Ffmpeg(const QStringList& arguments) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral(LYRABOX_FFMPEG),
                 QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                             QStringLiteral("-nostdin")} +
                     arguments);
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        throw std::runtime_error("ffmpeg failed: " + ffmpeg.readAllStandardError().toStdString());
    }
}

}  // namespace

// Built on the first call and kept for the whole process. The folder is the first static, so it
// exists before the files are written into it and outlives media.
const TMedia& Media() {
    static QTemporaryDir folder;
    static const TMedia media = [] {
        // Every clip carries a one-second 440 Hz sine from lavfi, which is why an import reports 1
        // second for it.
        const QString tone = QStringLiteral("sine=frequency=440:duration=1");
        const QStringList lavfiTone = {QStringLiteral("-f"), QStringLiteral("lavfi"),
                                       QStringLiteral("-i"), tone};
        // Only taggedMp3 and taggedOgg get these tags; plainMp3 carries no title or artist.
        const QStringList tags = {QStringLiteral("-metadata"), QStringLiteral("title=Tagged Title"),
                                  QStringLiteral("-metadata"),
                                  QStringLiteral("artist=Tagged Artist")};
        TMedia made{folder.filePath(QStringLiteral("plain.mp3")),
                    folder.filePath(QStringLiteral("tagged.mp3")),
                    folder.filePath(QStringLiteral("tagged.ogg")),
                    folder.filePath(QStringLiteral("video.mp4"))};
        Ffmpeg(lavfiTone + QStringList{made.plainMp3});
        Ffmpeg(lavfiTone + tags + QStringList{made.taggedMp3});
        Ffmpeg(lavfiTone + tags +
               QStringList{QStringLiteral("-c:a"), QStringLiteral("libvorbis"), made.taggedOgg});
        // Pairs a 32x32 blue frame source with the tone. -shortest ends the file with the shorter
        // input, and both inputs last one second.
        Ffmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("color=c=blue:s=32x32:d=1")} +
               lavfiTone +
               QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                           QStringLiteral("-shortest"), made.videoMp4});
        return made;
    }();
    return media;
}

// Generating the media here puts the ffmpeg time before the first test rather than inside one.
void LibraryFixture::SetUpTestSuite() {
    Media();
}

DatabaseAccount LibraryFixture::Account() {
    return DatabaseAccount{QStringLiteral(LYRABOX_DESK_DB_USER),
                           QStringLiteral(LYRABOX_DESK_DB_PASSWORD)};
}

void LibraryFixture::SetUp() {
    // IFNULL gives 0 when lagu is empty, and TearDown then deletes every song.
    lastSongBefore_ =
        songs.scalar(QStringLiteral("SELECT IFNULL(MAX(idlagu), 0) FROM lagu")).toInt();
    databases_ = std::make_unique<DeskDatabases>(DeskSettings::Load(testsupport::testSettingIni()),
                                                 Account());
    probe_ = std::make_unique<TMediaProbe>();
}

// Releases databases_ first, then empties library_import_file and library_import outright. It
// removes only songs above the id noted in SetUp, so earlier songs stay.
void LibraryFixture::TearDown() {
    databases_.reset();
    songs.exec(QStringLiteral("DELETE FROM library_import_file;\n"
                              "DELETE FROM library_import;\n"
                              "DELETE FROM lagu WHERE idlagu > %1")
                   .arg(lastSongBefore_));
}

TLibraryPlaces LibraryFixture::Places() const {
    return {library_.path(), {root_.path()}};
}

TLibraryImport LibraryFixture::Importer() {
    return TLibraryImport(Songs(), Places(), *probe_, 2);
}

QString LibraryFixture::Root(const QString& relativePath) const {
    // An empty path stands for the root itself.
    return relativePath.isEmpty() ? root_.path() : root_.filePath(relativePath);
}

// Copies the media to a path under the root, making the parent folders. QFile::copy fails when the
// target already exists, and this then throws, so each name can be used once per root.
QString LibraryFixture::Put(const QString& media, const QString& relativePath) const {
    const QString target = Root(relativePath);
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!QFile::copy(media, target)) {
        throw std::runtime_error("cannot copy test media to " + target.toStdString());
    }
    return target;
}

QString LibraryFixture::Write(const QString& relativePath, const QByteArray& bytes) const {
    const QString target = Root(relativePath);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    // A failed open or a short write both throw.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + target.toStdString());
    }
    return target;
}

// Library files are named by song id plus extension: id 12 with ".mp3" gives "12.mp3" in the
// library folder.
QString LibraryFixture::LibraryFile(int idlagu, const QString& extension) const {
    return library_.filePath(QString::number(idlagu) + extension);
}

// Spaces become SQL wildcards, so "MORNING LIGHT" is searched as "MORNING%LIGHT". The procedure
// gets the group, the mode and this pattern with its other arguments fixed, and each row comes
// back joined with '|'.
QStringList LibraryFixture::Search(const QString& titleWords, int group, int mode) {
    QString pattern = titleWords;
    pattern.replace(u' ', u'%');
    const QString call = sqltext::CallText(QStringLiteral("CariJudulArtis"),
                                           {qint64{1}, qint64{group}, qint64{0}, qint64{mode},
                                            pattern, QString(), qint64{0}, qint64{15}});
    QStringList found;
    for (const QStringList& row : songs.rows(QStringLiteral("CALL ") + call)) {
        found << row.join(u'|');
    }
    return found;
}

QString LibraryFixture::SongRow(int idlagu) {
    const QList<QStringList> rows = songs.rows(
        QStringLiteral("SELECT judul, artis, durasi, idgolongan, hits, baru, hd, tanggalmasuk "
                       "FROM lagu WHERE idlagu = %1")
            .arg(idlagu));
    // A missing id gives "(no song)" rather than an empty string, so a failed comparison shows
    // why.
    return rows.isEmpty() ? QStringLiteral("(no song)") : rows.first().join(u'|');
}

int LibraryFixture::CountSongs(const QString& title, const QString& artist) {
    QString query = QStringLiteral("SELECT COUNT(*) FROM lagu WHERE judul = '%1' AND artis = '%2'");
    // Single quotes are doubled, so a title such as O'Neil stays inside its literal.
    return songs
        .scalar(query.arg(QString(title).replace(u'\'', QStringLiteral("''")),
                          QString(artist).replace(u'\'', QStringLiteral("''"))))
        .toInt();
}

// Counts songs whose ids are above the one noted in SetUp; this is 0 right after SetUp.
int LibraryFixture::SongsAdded() {
    return songs
        .scalar(QStringLiteral("SELECT COUNT(*) FROM lagu WHERE idlagu > %1").arg(lastSongBefore_))
        .toInt();
}

}  // namespace librarytest
