// The song library's import at a venue's scale: 20,000 song files (unless
// told otherwise) made from a few tiny files that ffmpeg makes, under the
// names a supplier gives them ("Artist - Title"), some of them MP3+G pairs,
// imported into a generated catalogue on a private MariaDB with the desk's
// account, as lyrabox-library does it; and the console's first search stage
// (CariJudulArtis, offset 0, count 15, as the console calls it) timed before
// and after the import. The run starts its own private server in the build
// folder, prints its figures and stops the server.
//
//   bench_library [--files=N] [--songs=N] [--jobs=N] [--search_repetitions=N]
//                 [--keep_catalogue]
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/adocommand.h"
#include "app/sqltext.h"
#include "app/umodule.h"
#include "bench/benchoptions.h"
#include "bench/benchserver.h"
#include "console/uplayer.h"
#include "desk/deskdatabases.h"
#include "desk/desksettings.h"
#include "library/libraryimport.h"
#include "library/mediaprobe.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int files = 20000;
    int songs = 100000;
    int jobs = 2;
    int searchRepetitions = 15;
    bool keepCatalogue = false;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (ReadNumberOption(argument, "files", options.files) ||
            ReadNumberOption(argument, "songs", options.songs) ||
            ReadNumberOption(argument, "jobs", options.jobs) ||
            ReadNumberOption(argument, "search_repetitions", options.searchRepetitions)) {
            continue;
        }
        if (argument == "--keep_catalogue") {
            options.keepCatalogue = true;
        } else {
            throw std::invalid_argument("unknown option " + argument);
        }
    }
    return options;
}

void Ffmpeg(const QStringList& arguments) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                             QStringLiteral("-nostdin")} +
                     arguments);
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        throw std::runtime_error("ffmpeg failed: " + ffmpeg.readAllStandardError().toStdString());
    }
}

// The venue's folder: every tenth song a video, every tenth an MP3+G pair,
// the rest MP3 and Ogg, each file a hard link to one of the few made here.
void MakeFolder(const QString& folder, int files) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/songs"));
    const QString tone = QStringLiteral("sine=frequency=440:duration=3");
    const QStringList lavfi = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                               tone};
    const QString mp3 = folder + QStringLiteral("/tone.mp3");
    const QString ogg = folder + QStringLiteral("/tone.ogg");
    const QString mp4 = folder + QStringLiteral("/tone.mp4");
    const QString cdg = folder + QStringLiteral("/tone.cdg");
    Ffmpeg(lavfi + QStringList{mp3});
    Ffmpeg(lavfi + QStringList{QStringLiteral("-c:a"), QStringLiteral("libvorbis"), ogg});
    Ffmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("color=c=blue:s=64x48:d=3")} +
           lavfi +
           QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-shortest"),
                       mp4});
    QFile graphics(cdg);
    if (!graphics.open(QIODevice::WriteOnly) ||
        graphics.write(QByteArray(24 * 300 * 3, '\0')) < 0) {
        throw std::runtime_error("cannot write " + cdg.toStdString());
    }
    graphics.close();
    auto link = [](const QString& from, const QString& to) {
        if (!QFile::link(from, to) && !QFile::copy(from, to)) {
            throw std::runtime_error("cannot lay out " + to.toStdString());
        }
    };
    for (int i = 0; i < files; ++i) {
        // A hundred files a folder, as suppliers deliver them.
        const QString sub = folder + QStringLiteral("/songs/%1").arg(i / 100, 3, 10, QChar(u'0'));
        if (i % 100 == 0) {
            QDir().mkpath(sub);
        }
        const QString name =
            sub + QStringLiteral("/Bench Singer %1 - Bench Song %2").arg(i % 997).arg(i);
        if (i % 10 == 0) {
            // Hard links would all be one file: the library lays its files
            // out as links too, so each song gets a copy of its own here.
            QFile::copy(mp4, name + QStringLiteral(".mp4"));
        } else if (i % 10 == 5) {
            link(mp3, name + QStringLiteral(".mp3"));
            link(cdg, name + QStringLiteral(".cdg"));
        } else {
            link(i % 2 == 0 ? ogg : mp3,
                 name + (i % 2 == 0 ? QStringLiteral(".ogg") : QStringLiteral(".mp3")));
        }
    }
}

// The console's first stage for a few keywords: the median of the repetitions
// in milliseconds, per keyword.
struct Searches {
    Tfmodule module;
    TAdoCommand command{"AdoSpFlast", &module.AdoConn, TAdoCommand::Kind::StoredProc};
};

const char* const kKeywords[] = {"S", "LOVE", "MY LOVE", "BENCH SONG 1", ""};

std::vector<double> FirstStages(Searches& searches, int repetitions) {
    std::vector<double> medians;
    for (const char* typed : kKeywords) {
        const QString text = QString::fromUtf8(typed);
        const QString call =
            sqltext::CallText(QStringLiteral("CariJudulArtis"),
                              {qint64{text.isEmpty() ? 1 : Tfplayer::KeywordClass(text)}, qint64{0},
                               qint64{0}, qint64{0}, Tfplayer::SearchPattern(text), QString(),
                               qint64{0}, qint64{Tfplayer::kFirstStageCount}});
        std::vector<double> times;
        for (int i = 0; i < repetitions; ++i) {
            const auto start = Clock::now();
            searches.command.SetText(call);
            searches.command.Open();
            const int rows = searches.command.RecordCount();
            searches.command.Close();
            times.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (rows < 0) {
                throw std::runtime_error("no rows");
            }
        }
        std::sort(times.begin(), times.end());
        medians.push_back(times[times.size() / 2]);
    }
    return medians;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LYRABOX_LOOPBACK_ONLY", "1");
    QApplication app(argc, argv);
    try {
        const Options options = ParseOptions(argc, argv);
        TBenchServer server(QStringLiteral(LYRABOX_BINARY_DIR "/bench-library-mariadb"),
                            QStringLiteral(LYRABOX_BINARY_DIR "/db/account.env"));
        const QString catalogue = server.StartWithCatalogue(options.songs, options.keepCatalogue);
        const QString folder = QStringLiteral(LYRABOX_BINARY_DIR "/bench-library-files");
        std::cout << "making " << options.files << " song files..." << std::endl;
        MakeFolder(folder, options.files);

        QDir::setCurrent(server.Folder());  // the console's setting.ini
        Searches searches;
        const std::vector<double> before = FirstStages(searches, options.searchRepetitions);

        const QMap<QString, QString> deskEnv =
            ReadEnvFile(QStringLiteral(LYRABOX_BINARY_DIR "/db/desk-account.env"));
        const DeskSettings settings =
            DeskSettings::Load(server.Folder() + QStringLiteral("/setting.ini"));
        DeskDatabases databases(
            settings, DatabaseAccount{deskEnv.value(QStringLiteral("LYRABOX_DESK_DB_USER")),
                                      deskEnv.value(QStringLiteral("LYRABOX_DESK_DB_PASSWORD"))});
        const QString library = folder + QStringLiteral("/library");
        QDir().mkpath(library);
        const TMediaProbe probe;
        TLibraryImport import(databases.songs, TLibraryPlaces{library, {folder}}, probe,
                              options.jobs);
        TImportChoices choices;
        // A song group of its own (the generated catalogue's songs name
        // groups the group table need not list), made by the administrator.
        {
            QSqlDatabase admin = server.OpenAdmin(QStringLiteral("admin"));
            RunStatement(admin, QStringLiteral("INSERT IGNORE INTO golongan (idgolongan, golongan) "
                                               "VALUES (900, 'BENCH')"));
        }
        choices.idgolongan = 900;
        choices.withDuplicates = true;
        choices.startedBy = QStringLiteral("bench");
        double readingSeconds = 0;
        const auto start = Clock::now();
        const int importId = import.Start(
            {TImportSource{folder + QStringLiteral("/songs"),
                           TNamePattern::Parse(QStringLiteral("Artist - Title"))}},
            choices, [&, reading = true](const TImportProgress& progress) mutable {
                if (reading && !progress.reading) {
                    reading = false;
                    readingSeconds = std::chrono::duration<double>(Clock::now() - start).count();
                }
                return true;
            });
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const TImportStatus status = import.Status(importId);

        const std::vector<double> after = FirstStages(searches, options.searchRepetitions);

        std::printf("\n%s\n", catalogue.toUtf8().constData());
        std::printf(
            "import of %d files (%d songs): %.1f s, of it reading the files %.1f s "
            "(%.0f files/s); %d added, %d unreadable, %d duplicates, %d bad%s\n",
            options.files, status.total, seconds, readingSeconds,
            options.files / std::max(readingSeconds, 0.001), status.added, status.unreadable,
            status.duplicates, status.bad, status.finished ? "" : " (NOT finished)");
        std::printf("target: 20,000 files in under 300 s: %s\n",
                    seconds * 20000.0 / options.files < 300 ? "met" : "MISSED");
        std::printf("\nfirst search stage, median of %d (ms)   before   after\n",
                    options.searchRepetitions);
        for (size_t i = 0; i < before.size(); ++i) {
            std::printf("  %-36s %7.2f %7.2f\n",
                        (QStringLiteral("\"") + QString::fromUtf8(kKeywords[i]) + u'"')
                            .toUtf8()
                            .constData(),
                        before[i], after[i]);
        }
    } catch (const std::exception& failure) {
        std::cerr << "bench_library: " << failure.what() << std::endl;
        return 1;
    }
    return 0;
}
