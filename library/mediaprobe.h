#pragma once

#include <QString>
#include <chrono>

// What a media file says about itself, read in process by libavformat with a
// time limit: only the container's headers and as much of the stream as its
// length needs are read, nothing is decoded for playing, and a file that keeps
// the reader busy costs the limit and no more.
struct TMediaFacts {
    bool readable = false;
    QString fault;  // why the file cannot be read, when it cannot
    int seconds = 0;
    QString title;  // from the file's tags; empty when it has none
    QString artist;
};

class TMediaProbe {
public:
    explicit TMediaProbe(std::chrono::milliseconds limit = std::chrono::seconds(30));

    // Safe to call from several threads at once.
    TMediaFacts Probe(const QString& file) const;

private:
    std::chrono::milliseconds limit_;
};
