#pragma once

#include <QString>
#include <chrono>

// What a media file says about itself, read by ffprobe (Debian's ffmpeg
// package) in a child process with a time limit: a file that hangs the
// reader costs the limit and no more.
struct TMediaFacts {
    bool readable = false;
    QString fault;  // why the file cannot be read, when it cannot
    int seconds = 0;
    QString title;  // from the file's tags; empty when it has none
    QString artist;
};

class TMediaProbe {
public:
    // Throws std::runtime_error when no ffprobe can be found: without it no
    // file could be read, and that is one clear failure, not one per file.
    explicit TMediaProbe(std::chrono::milliseconds limit = std::chrono::seconds(30),
                         const QString& program = QStringLiteral("ffprobe"));

    // Safe to call from several threads at once.
    TMediaFacts Probe(const QString& file) const;

private:
    std::chrono::milliseconds limit_;
    QString program_;
};
