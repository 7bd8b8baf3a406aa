/*
 * Puts the song-library import runner and the library folder behind the desk's JSON API. The
 * helpers here turn a request body into TImportSource and TImportChoices, and each bad field
 * becomes DeskError 400 field_invalid before any job is launched. Launch maps the runner's refusal
 * of a second job to 409. State turns the runner's snapshot into JSON. Files, RemoveFiles and
 * Folders work directly on the folders in places_ without involving the runner.
 */
#include "desk/library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <stdexcept>

#include "desk/deskerror.h"

namespace {

// The message names the field first, e.g. "group: a song group's id".
[[noreturn]] void BadField(const QString& field, const QString& message) {
    throw DeskError(400, QStringLiteral("field_invalid"),
                    QStringLiteral("%1: %2").arg(field, message));
}

// An absent flag means false; a present one must be a JSON boolean, so "true" as a string or 1 is
// refused.
bool FlagOf(const QJsonObject& body, const QString& field) {
    const QJsonValue value = body.value(field);
    if (value.isUndefined()) {
        return false;
    }
    if (!value.isBool()) {
        BadField(field, QStringLiteral("true or false"));
    }
    return value.toBool();
}

QList<TImportSource> SourcesOf(const QJsonObject& body) {
    const QJsonValue value = body.value(QStringLiteral("sources"));
    // A missing "sources", one that is not an array, or an empty array are refused alike.
    if (!value.isArray() || value.toArray().isEmpty()) {
        BadField(QStringLiteral("sources"), QStringLiteral("at least one folder"));
    }
    QList<TImportSource> sources;
    for (const QJsonValue& item : value.toArray()) {
        // A non-object item reads as an empty folder and is refused. The folder is only checked
        // for being absolute here, not for existing.
        const QString folder = item.toObject().value(QStringLiteral("folder")).toString().trimmed();
        if (folder.isEmpty() || !folder.startsWith(u'/')) {
            BadField(QStringLiteral("sources"), QStringLiteral("each folder as an absolute path"));
        }
        try {
            // A missing "pattern" reaches TNamePattern::Parse as an empty string. Any
            // std::invalid_argument it throws is reported as a 400 on "pattern" with the parser's
            // own message.
            sources.append(
                {folder,
                 TNamePattern::Parse(item.toObject().value(QStringLiteral("pattern")).toString())});
        } catch (const std::invalid_argument& error) {
            BadField(QStringLiteral("pattern"), QString::fromUtf8(error.what()));
        }
    }
    return sources;
}

TImportChoices ChoicesOf(const StaffAccount& by, const QJsonObject& body) {
    TImportChoices choices;
    const QJsonValue group = body.value(QStringLiteral("group"));
    const double number = group.toDouble();
    // The group must be a JSON number that is whole and within 0..2e9, so the cast to int below
    // cannot overflow. 2 passes, while 2.5, -1 and the string "2" fail.
    if (!group.isDouble() || number < 0 || number > 2e9 || number != static_cast<int>(number)) {
        BadField(QStringLiteral("group"), QStringLiteral("a song group's id"));
    }
    choices.idgolongan = static_cast<int>(number);
    choices.hits = FlagOf(body, QStringLiteral("hits"));
    choices.baru = FlagOf(body, QStringLiteral("new"));
    choices.hd = FlagOf(body, QStringLiteral("hd"));
    choices.withDuplicates = FlagOf(body, QStringLiteral("with_duplicates"));
    const QJsonValue date = body.value(QStringLiteral("date"));
    // The date is parsed only when present, otherwise the choices' default is kept. A present
    // value that is not a string reads as empty, and so does "2026-13-01" once parsed; both are
    // refused.
    if (!date.isUndefined()) {
        choices.tanggalmasuk = QDate::fromString(date.toString(), Qt::ISODate);
        if (!choices.tanggalmasuk.isValid()) {
            BadField(QStringLiteral("date"), QStringLiteral("a date as YYYY-MM-DD"));
        }
    }
    choices.startedBy = by.name;
    return choices;
}

// The runner refuses a second job with std::logic_error.
template <typename Action>
void Launch(Action action) {
    // Any std::logic_error becomes 409, including its subclasses such as std::invalid_argument.
    // Other exceptions pass through unchanged.
    try {
        action();
    } catch (const std::logic_error&) {
        throw DeskError(409, QStringLiteral("import_running"),
                        QStringLiteral("An import or dry run is running: wait for it or stop it"));
    }
}

// A value outside the five listed phases yields an empty string.
QString PhaseName(TImportRunner::Phase phase) {
    switch (phase) {
        case TImportRunner::Phase::Idle:
            return QStringLiteral("idle");
        case TImportRunner::Phase::Running:
            return QStringLiteral("running");
        case TImportRunner::Phase::Finished:
            return QStringLiteral("finished");
        case TImportRunner::Phase::Stopped:
            return QStringLiteral("stopped");
        case TImportRunner::Phase::Failed:
            return QStringLiteral("failed");
    }
    return {};
}

}  // namespace

DeskLibrary::DeskLibrary(const DeskSettings& settings, const DatabaseAccount& account,
                         TLibraryPlaces places, int jobs)
    // The songs connection's string as the desk's own connections get it
    // (nothing connects here).
    : places_(places),
      runner_(
          std::make_unique<TImportRunner>(DeskDatabases(settings, account).songs.ConnectionString(),
                                          std::move(places), std::chrono::seconds(30), jobs)),
      runnerName_(QString::number(QRandomGenerator::system()->generate64(), 36)) {}

QStringList DeskLibrary::RemoveFiles(int idlagu) const {
    const QDir library(places_.libraryFolder);
    const QString id = QString::number(idlagu);
    QStringList removed;
    // The glob "12.*" never matches "123.mp4". System files are included so that no file of the
    // song is left behind.
    for (const QString& name : library.entryList({id + QStringLiteral(".*")},
                                                 QDir::Files | QDir::Hidden | QDir::System)) {
        // Only names with exactly one dot and the id before it count. "12.mp4" is removed,
        // "12.mp4.part" is skipped.
        if (name.section(u'.', 0, 0) != id || name.count(u'.') != 1) {
            continue;
        }
        QFile file(library.filePath(name));
        // The first failure stops the loop and throws. Files already removed stay removed, and the
        // list of their names is lost.
        if (!file.remove()) {
            throw DeskError(
                500, QStringLiteral("library_file"),
                QStringLiteral("The song is gone but its file %1 could not be removed: %2")
                    .arg(file.fileName(), file.errorString()));
        }
        removed << name;
    }
    return removed;
}

DeskLibrary::TFiles DeskLibrary::Files() const {
    TFiles files;
    // The id has no leading zero and at most 10 digits, followed by one extension without dots.
    // "12.mp4" is filed under 12, while "0012.mp4" and "12.a.b" are strays.
    static const QRegularExpression songFile(QStringLiteral("^([1-9][0-9]{0,9})\\.[^.]+$"));
    for (const QString& name :
         QDir(places_.libraryFolder).entryList(QDir::Files | QDir::System, QDir::Name)) {
        const QRegularExpressionMatch match = songFile.match(name);
        bool ok = false;
        const int id = match.hasMatch() ? match.captured(1).toInt(&ok) : 0;
        // A 10-digit id beyond int's range fails toInt, so "9999999999.mp4" counts as a stray.
        // Hidden files are not listed at all, since the filter lacks QDir::Hidden.
        if (ok && id > 0) {
            files.byId[id] << name;
        } else {
            files.strays << name;
        }
    }
    return files;
}

QJsonObject DeskLibrary::Folders(const QString& path) const {
    QJsonArray folders;
    if (path.trimmed().isEmpty()) {
        for (const QString& root : places_.importRoots) {
            // Roots are only cleaned, not resolved, so they come back as written in the settings.
            folders.append(QDir::cleanPath(root));
        }
        return QJsonObject{{QStringLiteral("path"), QString()},
                           {QStringLiteral("parent"), QString()},
                           {QStringLiteral("folders"), folders}};
    }
    // Links are followed before the comparison, so a link under a root that
    // points elsewhere is outside too.
    const QString folder = QFileInfo(path).canonicalFilePath();
    // The original path must be absolute. Relative paths are refused even when they resolve to a
    // folder.
    if (!QDir::isAbsolutePath(path) || folder.isEmpty() || !QFileInfo(folder).isDir()) {
        BadField(QStringLiteral("folder"), QStringLiteral("no such folder: %1").arg(path));
    }
    QString parent;
    bool inside = false;
    for (const QString& root : places_.importRoots) {
        const QString rootPath = QFileInfo(root).canonicalFilePath();
        // A root that does not exist resolves to empty and is skipped.
        if (rootPath.isEmpty()) {
            continue;
        }
        // An exact root match ends the search with an empty parent, even if an earlier root
        // already claimed the folder as a descendant.
        if (folder == rootPath) {
            inside = true;
            parent.clear();
            break;
        }
        // The trailing '/' keeps "/srv/inx" from counting as inside root "/srv/in". For folder
        // "/srv/in/a/b" the parent becomes "/srv/in/a".
        if (folder.startsWith(rootPath + u'/')) {
            inside = true;
            parent = QFileInfo(folder).absolutePath();
        }
    }
    if (!inside) {
        BadField(QStringLiteral("folder"),
                 QStringLiteral("%1 is outside the folders songs may be imported from").arg(path));
    }
    QStringList names =
        QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);
    for (const QString& name : names) {
        folders.append(folder + u'/' + name);
    }
    return QJsonObject{{QStringLiteral("path"), folder},
                       {QStringLiteral("parent"), parent},
                       {QStringLiteral("folders"), folders}};
}

void DeskLibrary::DryRun(const StaffAccount& by, const QJsonObject& body) {
    // The whole body is validated before Launch, so a bad field never reaches the runner.
    // Capturing by reference is fine because the lambda runs within Launch.
    const QList<TImportSource> sources = SourcesOf(body);
    const TImportChoices choices = ChoicesOf(by, body);
    Launch([&] { runner_->DryRun(sources, choices); });
}

void DeskLibrary::Start(const StaffAccount& by, const QJsonObject& body) {
    const QList<TImportSource> sources = SourcesOf(body);
    const TImportChoices choices = ChoicesOf(by, body);
    Launch([&] { runner_->Start(sources, choices); });
}

void DeskLibrary::Resume(const StaffAccount&, qint64 importId) {
    // The id is range-checked as qint64 before it is narrowed to int.
    if (importId <= 0 || importId > 2000000000) {
        BadField(QStringLiteral("import"), QStringLiteral("an import's id"));
    }
    Launch([&] { runner_->Resume(static_cast<int>(importId)); });
}

void DeskLibrary::Stop() {
    runner_->Stop();
}

// Each call takes a single snapshot, so the phase, counts and lines in one answer all come from
// the same moment.
QJsonObject DeskLibrary::State() const {
    const TImportRunner::TSnapshot snapshot = runner_->Snapshot();
    QJsonArray lines;
    for (const TImportEntry& entry : snapshot.lines) {
        lines.append(QJsonObject{{QStringLiteral("state"), StateName(entry.state)},
                                 {QStringLiteral("source"), entry.source},
                                 {QStringLiteral("companion"), entry.companion},
                                 {QStringLiteral("title"), entry.title},
                                 {QStringLiteral("artist"), entry.artist},
                                 {QStringLiteral("seconds"), entry.seconds},
                                 {QStringLiteral("reason"), entry.reason},
                                 {QStringLiteral("idlagu"), entry.idlagu}});
    }
    return QJsonObject{{QStringLiteral("phase"), PhaseName(snapshot.phase)},
                       {QStringLiteral("dry_run"), snapshot.dryRun},
                       {QStringLiteral("import_id"), snapshot.importId},
                       {QStringLiteral("reading"), snapshot.reading},
                       {QStringLiteral("done"), snapshot.done},
                       {QStringLiteral("total"), snapshot.total},
                       {QStringLiteral("error"), snapshot.error},
                       {QStringLiteral("version"), snapshot.version},
                       {QStringLiteral("runner"), runnerName_},
                       {QStringLiteral("lines"), lines}};
}
