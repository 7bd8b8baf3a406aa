#include "library/mediaprobe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <stdexcept>

namespace {

// A tag by its name in any case: containers spell them differently ("title",
// "TITLE"). The format's tags first, then the streams'.
QString TagOf(const QJsonObject& answer, const QString& name) {
    auto find = [&](const QJsonObject& tags) {
        for (auto tag = tags.begin(); tag != tags.end(); ++tag) {
            if (tag.key().compare(name, Qt::CaseInsensitive) == 0) {
                return tag.value().toString().trimmed();
            }
        }
        return QString();
    };
    QString value = find(
        answer.value(QStringLiteral("format")).toObject().value(QStringLiteral("tags")).toObject());
    const QJsonArray streams = answer.value(QStringLiteral("streams")).toArray();
    for (qsizetype i = 0; value.isEmpty() && i < streams.size(); ++i) {
        value = find(streams[i].toObject().value(QStringLiteral("tags")).toObject());
    }
    return value;
}

// ffprobe's own line about the failure, without its "file: " prefix.
QString FaultText(const QByteArray& errors, const QString& file) {
    QString text = QString::fromUtf8(errors).trimmed();
    const qsizetype lastLine = text.lastIndexOf(u'\n');
    if (lastLine >= 0) {
        text = text.mid(lastLine + 1);
    }
    if (text.startsWith(file + QStringLiteral(": "))) {
        text = text.mid(file.size() + 2);
    }
    return QStringLiteral("the file cannot be read as media") +
           (text.isEmpty() ? QString() : QStringLiteral(": ") + text.left(300));
}

}  // namespace

TMediaProbe::TMediaProbe(std::chrono::milliseconds limit, const QString& program)
    : limit_(limit), program_(QStandardPaths::findExecutable(program)) {
    if (program.contains(u'/')) {
        program_ = program;
    }
    if (program_.isEmpty()) {
        throw std::runtime_error("cannot find " + program.toStdString() +
                                 ", which reads the songs' length and tags: install the "
                                 "ffmpeg package");
    }
}

TMediaFacts TMediaProbe::Probe(const QString& file) const {
    TMediaFacts facts;
    QProcess probe;
    probe.setProgram(program_);
    // "file:" keeps a name such as "http:x.mp3" or "-x.mp3" a local file name.
    probe.setArguments({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"),
                        QStringLiteral("json"), QStringLiteral("-show_entries"),
                        QStringLiteral("format=duration:format_tags:stream_tags"),
                        QStringLiteral("file:") + file});
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.start();
    if (!probe.waitForStarted()) {
        facts.fault = QStringLiteral("ffprobe could not be started: ") + probe.errorString();
        return facts;
    }
    if (!probe.waitForFinished(static_cast<int>(limit_.count()))) {
        probe.kill();
        probe.waitForFinished();
        facts.fault =
            QStringLiteral("reading it took longer than %1 s").arg(limit_.count() / 1000.0);
        return facts;
    }
    const QByteArray errors = probe.readAllStandardError();
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        facts.fault = FaultText(errors, QStringLiteral("file:") + file);
        return facts;
    }
    const QJsonObject answer = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    bool isNumber = false;
    const double seconds = answer.value(QStringLiteral("format"))
                               .toObject()
                               .value(QStringLiteral("duration"))
                               .toString()
                               .toDouble(&isNumber);
    if (!isNumber || !std::isfinite(seconds) || seconds < 0.5 || seconds > 24 * 3600) {
        facts.fault = QStringLiteral("the file gives no length");
        return facts;
    }
    facts.readable = true;
    facts.seconds = static_cast<int>(std::lround(seconds));
    facts.title = TagOf(answer, QStringLiteral("title"));
    facts.artist = TagOf(answer, QStringLiteral("artist"));
    return facts;
}
