#include "library/mediaprobe.h"

#include <QFileInfo>
#include <cmath>
#include <memory>
#include <mutex>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

namespace {

using Clock = std::chrono::steady_clock;

// The reader's deadline, asked by libavformat between its reads.
struct TDeadline {
    Clock::time_point end;
    bool passed = false;
};

int PastDeadline(void* opaque) {
    auto* deadline = static_cast<TDeadline*>(opaque);
    if (Clock::now() >= deadline->end) {
        deadline->passed = true;
    }
    return deadline->passed ? 1 : 0;
}

// A tag by its name in any case (containers spell them "title" or "TITLE"):
// the container's tags first, then the streams', as Ogg keeps them there.
QString TagOf(const AVFormatContext& media, const char* name) {
    auto find = [&](const AVDictionary* tags) {
        const AVDictionaryEntry* entry = av_dict_get(tags, name, nullptr, 0);
        return entry != nullptr ? QString::fromUtf8(entry->value).trimmed() : QString();
    };
    QString value = find(media.metadata);
    for (unsigned i = 0; value.isEmpty() && i < media.nb_streams; ++i) {
        value = find(media.streams[i]->metadata);
    }
    return value;
}

QString FaultText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QStringLiteral("the file cannot be read as media: ") + QString::fromUtf8(text);
}

struct TCloseInput {
    void operator()(AVFormatContext* media) const { avformat_close_input(&media); }
};

}  // namespace

TMediaProbe::TMediaProbe(std::chrono::milliseconds limit) : limit_(limit) {
    // The reasons go into the import's list; libavformat's own lines would only
    // fill the server's journal, one or more for every damaged file.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
}

TMediaFacts TMediaProbe::Probe(const QString& file) const {
    TMediaFacts facts;
    const QFileInfo info(file);
    if (info.exists() && !info.isFile()) {
        // A pipe or a device would keep the reader waiting beyond any limit.
        facts.fault = QStringLiteral("the file cannot be read as media: not a regular file");
        return facts;
    }
    TDeadline deadline{Clock::now() + limit_};
    AVFormatContext* opened = avformat_alloc_context();
    if (opened == nullptr) {
        facts.fault = FaultText(AVERROR(ENOMEM));
        return facts;
    }
    opened->interrupt_callback = {&PastDeadline, &deadline};
    AVDictionary* options = nullptr;
    // Local files only: a playlist among the songs must not make the reader
    // fetch anything from the network or another protocol.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "probesize", "262144", 0);
    av_dict_set(&options, "analyzeduration", "500000", 0);
    // "file:" keeps a name such as "http:x.mp3" a local file name.
    int error =
        avformat_open_input(&opened, ("file:" + file.toStdString()).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (error < 0) {  // libavformat freed the context itself
        facts.fault = deadline.passed ? QString() : FaultText(error);
    } else {
        std::unique_ptr<AVFormatContext, TCloseInput> media(opened);
        error = avformat_find_stream_info(media.get(), nullptr);
        if (!deadline.passed && error < 0) {
            facts.fault = FaultText(error);
        } else if (!deadline.passed) {
            const double seconds = media->duration == AV_NOPTS_VALUE
                                       ? NAN
                                       : static_cast<double>(media->duration) / AV_TIME_BASE;
            if (!std::isfinite(seconds) || seconds < 0.5 || seconds > 24 * 3600) {
                facts.fault = QStringLiteral("the file gives no length");
                return facts;
            }
            facts.readable = true;
            facts.seconds = static_cast<int>(std::lround(seconds));
            facts.title = TagOf(*media, "title");
            facts.artist = TagOf(*media, "artist");
        }
    }
    if (deadline.passed) {
        facts = TMediaFacts{};
        facts.fault =
            QStringLiteral("reading it took longer than %1 s").arg(limit_.count() / 1000.0);
    }
    return facts;
}
