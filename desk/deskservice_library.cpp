// The song library as the admin's pages see it: the song groups an import may
// put its songs in, and the imports that did not finish (cut off by a stop, a
// failure or a restart of the desk), so that the page offers to resume them.
// The import itself runs in DeskLibrary, on a connection of its own.
#include <QSqlRecord>

#include "desk/deskservice.h"

using desksql::Select;

namespace {

// An import's folders as its record keeps them: one "pattern<TAB>folder" a line.
QJsonArray SourcesJson(const QString& sources) {
    QJsonArray list;
    for (const QString& line : sources.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(u'\t');
        list.append(
            QJsonObject{{QStringLiteral("pattern"), line.left(tab)},
                        {QStringLiteral("folder"), tab < 0 ? QString() : line.mid(tab + 1)}});
    }
    return list;
}

}  // namespace

QJsonObject DeskService::LibraryOverview() {
    return db_.Run([](DeskDatabases& db) {
        QJsonArray groups;
        for (const QSqlRecord& row :
             Select(db.songs, QStringLiteral("SELECT idgolongan, golongan, urutan FROM golongan "
                                             "ORDER BY urutan, idgolongan"))) {
            groups.append(QJsonObject{{QStringLiteral("id"), row.value(0).toInt()},
                                      {QStringLiteral("name"), row.value(1).toString()},
                                      {QStringLiteral("order"), row.value(2).toInt()}});
        }
        QJsonArray unfinished;
        for (const QSqlRecord& row : Select(
                 db.songs,
                 QStringLiteral(
                     "SELECT i.id, i.sources, i.started_by, "
                     "DATE_FORMAT(i.started_at, '%Y-%m-%d %H:%i:%s'), COUNT(f.seq), "
                     "COALESCE(SUM(f.state IN ('pending', 'written')), 0), "
                     "COALESCE(SUM(f.state = 'placed'), 0) "
                     "FROM library_import i LEFT JOIN library_import_file f ON f.import_id = i.id "
                     "WHERE i.state = 'running' GROUP BY i.id ORDER BY i.id"))) {
            unfinished.append(QJsonObject{
                {QStringLiteral("import_id"), row.value(0).toInt()},
                {QStringLiteral("sources"), SourcesJson(row.value(1).toString())},
                {QStringLiteral("started_by"), row.value(2).toString()},
                {QStringLiteral("started_at"), row.value(3).toString()},
                {QStringLiteral("total"), row.value(4).toInt()},
                {QStringLiteral("to_add"), row.value(5).toInt()},
                {QStringLiteral("added"), row.value(6).toInt()},
            });
        }
        return QJsonObject{{QStringLiteral("groups"), groups},
                           {QStringLiteral("unfinished"), unfinished}};
    });
}

void DeskService::RecordInAudit(const StaffAccount& by, const QString& action,
                                const QString& subject, const QString& detail) {
    db_.Run(
        [&](DeskDatabases& db) { deskservice::WriteAudit(db, by.name, action, subject, detail); });
}
