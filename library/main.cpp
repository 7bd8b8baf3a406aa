// lyrabox-library: the song library's import on the venue's server, for the
// imports too large to watch on a page.
//
//   lyrabox-library [--settings FILE] dry-run CHOICES SOURCES...
//   lyrabox-library [--settings FILE] import CHOICES SOURCES...
//   lyrabox-library [--settings FILE] resume [ID]
//   lyrabox-library [--settings FILE] status [ID]
//
// SOURCES: [--pattern PATTERN] FOLDER ..., each pattern for the folders after
// it ("Artist - Title" first): "Artist - Title", "Title - Artist",
// "ID - Artist - Title", "Tags" or "regex:EXPRESSION" with the groups
// (?<title>...) and (?<artist>...).
// CHOICES: --group ID (required), --hits, --new, --hd, --date YYYY-MM-DD (today),
// --with-duplicates; --jobs N files read at once (the processors), --probe-limit
// SECONDS a file may take to read (30).
//
// The settings are the desk's (/etc/lyrabox/desk.ini): its databases and
// account, and [Library] Folder and ImportRoots. A dry run prints one line per
// file: state, length, title, artist, file, reason (tab-separated). Progress
// goes to the standard error. SIGINT or SIGTERM stops an import after the file
// at hand; "resume" goes on with it (the oldest unfinished one without ID).
// "status" prints an import's counts and every file it passed over, with why.
// Exit status: 0 done, 1 failed, 2 usage.
#include <QCoreApplication>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "desk/deskdatabases.h"
#include "desk/desksettings.h"
#include "library/libraryimport.h"
#include "library/mediaprobe.h"

namespace {

constexpr char kUsage[] =
    "usage: lyrabox-library [--settings FILE] dry-run|import --group ID [--hits] [--new] [--hd]\n"
    "           [--date YYYY-MM-DD] [--with-duplicates] [--jobs N] [--probe-limit SECONDS]\n"
    "           [--pattern PATTERN] FOLDER... [--pattern PATTERN] FOLDER...\n"
    "       lyrabox-library [--settings FILE] resume|status [ID]\n"
    "PATTERN: \"Artist - Title\" (the first), \"Title - Artist\", \"ID - Artist - Title\",\n"
    "\"Tags\", or \"regex:EXPRESSION\" with the groups (?<title>...) and (?<artist>...)\n";

std::atomic<bool> gStop{false};

void OnSignal(int) {
    gStop = true;
}

struct TUsage : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

struct TCommand {
    QString settings = QStringLiteral("/etc/lyrabox/desk.ini");
    QString verb;
    QList<TImportSource> sources;
    TImportChoices choices;
    bool groupGiven = false;
    int jobs = std::max(1, QThread::idealThreadCount());
    int probeSeconds = 30;
    int importId = 0;
};

int Number(const QString& text, const QString& option) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value <= 0) {
        throw TUsage((option + QStringLiteral(" needs a positive number, not \"%1\"").arg(text))
                         .toStdString());
    }
    return value;
}

TCommand ParseArguments(const QStringList& arguments) {
    TCommand command;
    TNamePattern pattern = TNamePattern::Parse(QStringLiteral("Artist - Title"));
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        auto value = [&]() -> QString {
            if (i + 1 >= arguments.size()) {
                throw TUsage((argument + QStringLiteral(" needs a value")).toStdString());
            }
            return arguments[++i];
        };
        if (argument == QLatin1String("--settings")) {
            command.settings = value();
        } else if (argument == QLatin1String("--pattern")) {
            try {
                pattern = TNamePattern::Parse(value());
            } catch (const std::invalid_argument& error) {
                throw TUsage(error.what());
            }
        } else if (argument == QLatin1String("--group")) {
            command.choices.idgolongan = Number(value(), argument);
            command.groupGiven = true;
        } else if (argument == QLatin1String("--hits")) {
            command.choices.hits = true;
        } else if (argument == QLatin1String("--new")) {
            command.choices.baru = true;
        } else if (argument == QLatin1String("--hd")) {
            command.choices.hd = true;
        } else if (argument == QLatin1String("--with-duplicates")) {
            command.choices.withDuplicates = true;
        } else if (argument == QLatin1String("--date")) {
            const QString text = value();
            command.choices.tanggalmasuk = QDate::fromString(text, Qt::ISODate);
            if (!command.choices.tanggalmasuk.isValid()) {
                throw TUsage(
                    ("--date needs a date as YYYY-MM-DD, not \"" + text + "\"").toStdString());
            }
        } else if (argument == QLatin1String("--jobs")) {
            command.jobs = Number(value(), argument);
        } else if (argument == QLatin1String("--probe-limit")) {
            command.probeSeconds = Number(value(), argument);
        } else if (argument.startsWith(QLatin1String("--"))) {
            throw TUsage(("unknown option " + argument).toStdString());
        } else if (command.verb.isEmpty()) {
            command.verb = argument;
        } else if (command.verb == QLatin1String("resume") ||
                   command.verb == QLatin1String("status")) {
            command.importId = Number(argument, QStringLiteral("the import"));
        } else {
            command.sources.append({argument, pattern});
        }
    }
    const bool reads =
        command.verb == QLatin1String("dry-run") || command.verb == QLatin1String("import");
    if (!reads && command.verb != QLatin1String("resume") &&
        command.verb != QLatin1String("status")) {
        throw TUsage("say dry-run, import, resume or status");
    }
    if (reads && (command.sources.isEmpty() || !command.groupGiven)) {
        throw TUsage(command.verb.toStdString() + " needs --group ID and at least one folder");
    }
    return command;
}

QString Line(const TImportEntry& entry) {
    QString line = StateName(entry.state) + u'\t' + QString::number(entry.seconds) + u'\t' +
                   entry.title + u'\t' + entry.artist + u'\t' + entry.source;
    if (!entry.companion.isEmpty()) {
        line += QStringLiteral(" + ") + entry.companion;
    }
    return line + u'\t' + entry.reason;
}

// One line whenever another percent is done, and at the end.
TImportProgressFn Reporter(QTextStream& err) {
    return [&err, shown = -1, reading = true](const TImportProgress& progress) mutable {
        const int percent = progress.total > 0 ? progress.done * 100 / progress.total : 100;
        if (percent != shown || reading != progress.reading) {
            shown = percent;
            reading = progress.reading;
            err << (progress.reading ? "reading files " : "importing songs ") << progress.done
                << '/' << progress.total << " (" << percent << "%)" << Qt::endl;
        }
        if (!progress.reading && progress.last.state == TImportEntry::State::Unreadable) {
            err << "passed over: " << progress.last.source << ": " << progress.last.reason
                << Qt::endl;
        }
        return !gStop;
    };
}

void PrintStatus(QTextStream& out, const TImportStatus& status) {
    out << "import " << status.importId << (status.finished ? " finished" : " not finished") << ": "
        << status.added << " added, " << status.toAdd << " to add, " << status.duplicates
        << " likely duplicates, " << status.unreadable << " unreadable, " << status.bad
        << " bad, of " << status.total << Qt::endl;
}

int Main(QTextStream& out, QTextStream& err) {
    const TCommand command = ParseArguments(QCoreApplication::arguments());
    const DeskSettings settings = DeskSettings::Load(command.settings);
    const TLibraryPlaces places = LoadLibraryPlaces(command.settings);
    const DatabaseAccount account = DatabaseAccount::Load(settings.accountFile);
    DeskDatabases databases(settings, account);
    const TMediaProbe probe(std::chrono::seconds(command.probeSeconds));
    TLibraryImport import(databases.songs, places, probe, command.jobs);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    if (command.verb == QLatin1String("dry-run")) {
        const QList<TImportEntry> lines =
            import.DryRun(command.sources, command.choices, Reporter(err));
        for (const TImportEntry& entry : lines) {
            out << Line(entry) << Qt::endl;
        }
        return 0;
    }
    int importId = command.importId;
    if (command.verb == QLatin1String("import")) {
        importId = import.Start(command.sources, command.choices, Reporter(err));
    } else if (importId == 0) {
        const QList<int> unfinished = import.Unfinished();
        if (unfinished.isEmpty()) {
            err << "no import is unfinished" << Qt::endl;
            return command.verb == QLatin1String("status") ? 0 : 1;
        }
        importId = unfinished.first();
    }
    if (command.verb == QLatin1String("resume")) {
        import.Resume(importId, Reporter(err));
    }
    const TImportStatus status = import.Status(importId);
    PrintStatus(out, status);
    if (command.verb == QLatin1String("status")) {
        for (const TImportEntry& entry : import.Entries(importId)) {
            if (entry.state != TImportEntry::State::Placed) {
                out << Line(entry) << Qt::endl;
            }
        }
    }
    if (!status.finished && gStop) {
        err << "stopped; \"lyrabox-library resume " << importId << "\" goes on with it" << Qt::endl;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        return Main(out, err);
    } catch (const TUsage& error) {
        err << "lyrabox-library: " << error.what() << Qt::endl << kUsage;
        return 2;
    } catch (const std::exception& error) {
        err << "lyrabox-library: " << error.what() << Qt::endl;
        return 1;
    }
}
