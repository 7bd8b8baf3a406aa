/*
 * RunLog appends lines to a text file that Append opens on first use, creating its folder and
 * writing a head line each time it opens. Each line is flushed as it is written, and only the
 * first write error is kept. When opening fails, that is reported to stderr once.
 * RemoveRunLogsOlderThan deletes files named "Log <digits>.txt" whose last change is older than
 * the given number of days, and returns their names.
 */
#include "console/runlog.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>

bool RunLog::Open(const QString& fileName, const QString& head) {
    error_.clear();
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder)) {
        error_ = QStringLiteral("Cannot create folder \"%1\"").arg(folder);
        return false;
    }
    file_.setFileName(fileName);
    // Append mode keeps what earlier runs wrote to the same file.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        error_ = QStringLiteral("Cannot write \"%1\": %2").arg(fileName, file_.errorString());
        return false;
    }
    if (!head.isEmpty()) {
        Write(head);
    }
    return true;
}

void RunLog::Append(const QString& fileName, const QString& head, const QString& line) {
    if (!file_.isOpen()) {
        // This is captured before Open, because Open clears error_; while the file stays closed,
        // every Append tries to open it again.
        const bool reported = !error_.isEmpty();
        if (!Open(fileName, head)) {
            // Said once: a log that cannot be written would fill the journal.
            if (!reported) {
                std::fprintf(stderr, "lyrabox: the log is not saved: %s\n", qPrintable(error_));
            }
            return;
        }
    }
    Write(line);
}

void RunLog::Write(const QString& text) {
    // flush() hands the bytes to the kernel, where they outlive the process.
    if ((file_.write((text + QLatin1Char('\n')).toUtf8()) < 0 || !file_.flush()) &&
        error_.isEmpty()) {
        error_ =
            QStringLiteral("Cannot write \"%1\": %2").arg(file_.fileName(), file_.errorString());
    }
}

void RunLog::Close() {
    file_.close();
}

QStringList RemoveRunLogsOlderThan(const QString& folder, int days, const QDateTime& now) {
    // The glob also matches names such as "Log a.txt", and the regex keeps only digit-numbered
    // logs.
    static const QRegularExpression kRunLogName(QStringLiteral("^Log [0-9]+\\.txt$"));
    // With days 7, files last changed exactly seven days before now are kept, and only older ones
    // go.
    const QDateTime oldest = now.addDays(-days);
    QStringList removed;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("Log *.txt")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : files) {
        if (!kRunLogName.match(file.fileName()).hasMatch() || file.lastModified() >= oldest) {
            continue;
        }
        if (QFile::remove(file.filePath())) {
            removed << file.fileName();
        } else {
            // A file that cannot be removed is reported but left out of the returned list.
            std::fprintf(stderr, "lyrabox: the old log %s cannot be removed\n",
                         qPrintable(file.filePath()));
        }
    }
    return removed;
}
