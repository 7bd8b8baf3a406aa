#include "player/soundlevels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The centres of the equaliser bands the sound modes use, in Hz.
constexpr int kBands[] = {80, 100, 200, 3000, 10000};

// What a sound mode sets: the gain in dB of each band of kBands, the echoes'
// weights and the limiter's ceiling.
struct TModeSettings {
    double gains[std::size(kBands)];
    double echo50, echo90;
    double limit;
};

TModeSettings ModeSettings(int mode) {
    constexpr double kRaised = 0.98;
    switch (mode) {
        case 2:
            return {{0, 0, -3, 3, 0}, 0, 0, kRaised};
        case 3:
            return {{0, 0, 0, 0, 0}, 0.3, 0.2, kRaised};
        case 4:
            return {{0, 3, 0, 0, 3}, 0, 0, kRaised};
        case 5:
            return {{6, 0, 0, 0, 0}, 0, 0, kRaised};
        default:
            return {{0, 0, 0, 0, 0}, 0, 0, 1};
    }
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string BandLabel(int band) {
    return "eq" + std::to_string(band);
}

std::string EchoWeights(const TModeSettings& mode) {
    return "1 " + Number(mode.echo50) + " " + Number(mode.echo90);
}

// The guide stage: the sound with the guide plus share times (the sound
// without it minus the sound with it). share is the text's own (0 on, 1 off)
// plus a gain that commands move and a low-pass filter smooths, sample by
// sample, so a switch fades over about 30 ms wherever mpv's filtering is.
std::string GuideGraph(const std::string& on, const std::string& difference, double share) {
    return "asplit=3[a][b][c];[a]" + on + "[on];[b]" + difference + "[diff];[c]" + on +
           ",pan=stereo|c0=0*c0|c1=0*c1,dcshift=shift=1,volume=volume=0:precision=float,"
           "lowpass=f=16:p=1,dcshift=shift=" +
           Number(share) +
           "[share];[diff][share]amultiply[change];"
           "[on][change]amix=inputs=2:duration=first:normalize=0:weights='1 1'";
}

// One entry of mpv's filter list: a labelled libavfilter graph, quoted by its
// length so that no character of the graph is read as mpv's own syntax.
std::string Lavfi(const std::string& label, const std::string& graph) {
    return "@" + label + ":lavfi=graph=%" + std::to_string(graph.size()) + "%" + graph;
}

// A track as stereo: a mono one on both speakers at its own level, one of
// more channels mixed down.
std::string Stereo(int channels) {
    return channels == 1 ? "pan=stereo|c0=c0|c1=c0" : "aformat=channel_layouts=stereo";
}

}  // namespace

double MpvVolume(int level) {
    return std::clamp(level, 0, 100);
}

double VolumeGain(int level) {
    return std::pow(MpvVolume(level) / 100.0, 3);
}

double PitchScale(int semitones) {
    return std::pow(2.0, semitones / 12.0);
}

TGuideSource GuideSource(const TAudioLayout& layout) {
    if (layout.tracks >= 2) {
        return TGuideSource::Track;
    }
    return layout.tracks == 1 && layout.channels == 2 ? TGuideSource::Channel : TGuideSource::None;
}

std::string ComplexFilter(const TAudioLayout& layout) {
    if (GuideSource(layout) != TGuideSource::Track) {
        return "";
    }
    // Channels 0 and 1 the guide track's, 2 and 3 the other's: layouts
    // apart, so that the merge keeps them in that order.
    return "[aid1]" + Stereo(layout.channels) + "[guide];[aid2]" + Stereo(layout.secondChannels) +
           "[music];[guide][music]join=inputs=2:channel_layout=quad:"
           "map=0.FL-FL|0.FR-FR|1.FL-BL|1.FR-BR[ao]";
}

std::string AudioFilters(const TSoundChain& chain) {
    std::vector<std::string> filters;
    const double share = GuideShare(chain.guideOn);
    if (chain.guide == TGuideSource::Track) {
        // Off: the second track (channels 2 and 3) instead of the first.
        filters.push_back(
            Lavfi("guide", GuideGraph("channelmap=map=FL-FL|FR-FR:channel_layout=stereo",
                                      "pan=stereo|c0=c2-c0|c1=c3-c1", share)));
    } else if (chain.guide == TGuideSource::Channel) {
        // Off: the channel without the vocal on both speakers.
        const char* difference = chain.vocalChannel == TVocalChannel::Right
                                     ? "pan=stereo|c0=0*c1|c1=c0-c1"
                                     : "pan=stereo|c0=c1-c0|c1=0*c0";
        filters.push_back(Lavfi("guide", GuideGraph("anull", difference, share)));
    }
    if (chain.gainDb != 0) {
        // Fixed for the song, before the limiter that catches what it lifts.
        filters.push_back(Lavfi("gain", "volume=" + Number(chain.gainDb) + "dB"));
    }
    const TModeSettings mode = ModeSettings(chain.mode);
    for (size_t i = 0; i < std::size(kBands); ++i) {
        filters.push_back(Lavfi(BandLabel(kBands[i]), "equalizer=f=" + std::to_string(kBands[i]) +
                                                          ":t=o:w=1:g=" + Number(mode.gains[i])));
    }
    filters.push_back(Lavfi("echo",
                            "asplit=3[dry][a][b];[a]adelay=delays=50:all=1[e50];"
                            "[b]adelay=delays=90:all=1[e90];"
                            "[dry][e50][e90]amix=inputs=3:duration=first:normalize=0:weights='" +
                                EchoWeights(mode) + "'"));
    filters.push_back(
        Lavfi("limit", "alimiter=limit=" + Number(mode.limit) + ":level=disabled:latency=1"));
    filters.push_back("@key:rubberband=pitch-scale=" + Number(PitchScale(chain.semitones)));
    std::string text;
    for (const std::string& filter : filters) {
        text += (text.empty() ? "" : ",") + filter;
    }
    return text;
}

std::vector<TFilterCommand> SoundModeCommands(int mode) {
    const TModeSettings settings = ModeSettings(mode);
    std::vector<TFilterCommand> commands;
    for (size_t i = 0; i < std::size(kBands); ++i) {
        commands.push_back({BandLabel(kBands[i]), "g", Number(settings.gains[i])});
    }
    commands.push_back({"echo", "weights", EchoWeights(settings)});
    commands.push_back({"limit", "limit", Number(settings.limit)});
    return commands;
}

double GuideShare(bool on) {
    return on ? 0 : 1;
}

TFilterCommand GuideCommand(bool on, double textShare) {
    return {"guide", "volume", Number(GuideShare(on) - textShare)};
}
