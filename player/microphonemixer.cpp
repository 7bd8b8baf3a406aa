/*
 * Sets the room's microphone level 0..10 as the volume of one ALSA simple mixer control. The
 * constructor opens the card's mixer and finds the control by name, preferring its playback volume
 * over its capture volume, and logs one line either way. SetLevel writes through Set while the
 * control is open. After a failed write it logs once, closes the mixer, and reopens it at every
 * later call until a write succeeds again.
 */
#include "player/microphonemixer.h"
#include "room/logline.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxLevel = 10;

}  // namespace

// Computed in double so that a wide range cannot overflow long. Example: level 5 on 0..31 gives
// 31*5/10 = 15.5, rounded to 16; level 12 counts as 10 and gives 31.
long MixerValue(int level, long minimum, long maximum) {
    const int clamped = std::clamp(level, 0, kMaxLevel);
    const double span = static_cast<double>(maximum) - static_cast<double>(minimum);
    return minimum + std::lround(span * clamped / kMaxLevel);
}

TMicrophoneMixer::TMicrophoneMixer(const std::string& card, const std::string& control,
                                   std::ostream& log)
    : FCard(card), FControlName(control), FLog(log) {
    // With no control named, Open is never tried, and SetLevel returns at once on every call.
    const std::string failure = control.empty()
                                    ? "the settings name no [RoomPlayer] MicrophoneControl"
                                    : Open(card, control);
    if (failure.empty()) {
        LogLine(FLog, "lyrabox-player: the microphone level sets the ",
                (FCapture ? "capture" : "playback"), " volume of \"", control, "\" on ", card, " (",
                FMinimum, "..", FMaximum, ")");
        return;
    }
    // Open can fail after the mixer is opened or the control is found; Close releases both, so
    // Found() is false.
    Close();
    LogLine(FLog, "lyrabox-player: ", failure, "; the microphone level is kept as a number only");
}

void TMicrophoneMixer::Close() {
    FControl = nullptr;
    FCapture = false;
    if (FMixer != nullptr) {
        snd_mixer_close(FMixer);
        FMixer = nullptr;
    }
}

// Needs an open control: callers reach it only after Open succeeded. A negative result is an ALSA
// error code.
int TMicrophoneMixer::Set(int level) {
    const long value = MixerValue(level, FMinimum, FMaximum);
    return FCapture ? snd_mixer_selem_set_capture_volume_all(FControl, value)
                    : snd_mixer_selem_set_playback_volume_all(FControl, value);
}

TMicrophoneMixer::~TMicrophoneMixer() {
    if (FMixer != nullptr) {
        snd_mixer_close(FMixer);
    }
}

std::string TMicrophoneMixer::Open(const std::string& card, const std::string& control) {
    const std::string where = "the mixer of " + card;
    // A failed open leaves no handle, so Close must not close one.
    if (int error = snd_mixer_open(&FMixer, 0); error < 0) {
        FMixer = nullptr;
        return where + " cannot be opened (" + snd_strerror(error) + ")";
    }
    if (int error = snd_mixer_attach(FMixer, card.c_str()); error < 0) {
        return where + " cannot be opened (" + snd_strerror(error) + ")";
    }
    if (int error = snd_mixer_selem_register(FMixer, nullptr, nullptr); error < 0) {
        return where + " cannot be read (" + snd_strerror(error) + ")";
    }
    if (int error = snd_mixer_load(FMixer); error < 0) {
        return where + " cannot be read (" + snd_strerror(error) + ")";
    }
    snd_mixer_selem_id_t* id = nullptr;
    snd_mixer_selem_id_alloca(&id);
    snd_mixer_selem_id_set_index(id, 0);
    snd_mixer_selem_id_set_name(id, control.c_str());
    FControl = snd_mixer_find_selem(FMixer, id);
    if (FControl == nullptr) {
        return where + " has no control \"" + control + "\"";
    }
    // FCapture records which volume the range came from, and Set writes to the same one.
    if (snd_mixer_selem_has_playback_volume(FControl)) {
        snd_mixer_selem_get_playback_volume_range(FControl, &FMinimum, &FMaximum);
    } else if (snd_mixer_selem_has_capture_volume(FControl)) {
        FCapture = true;
        snd_mixer_selem_get_capture_volume_range(FControl, &FMinimum, &FMaximum);
    } else {
        return "the control \"" + control + "\" of " + card + " has no volume";
    }
    return {};
}

void TMicrophoneMixer::SetLevel(int level) {
    if (FControlName.empty()) {
        return;
    }
    if (FControl != nullptr) {
        const int error = Set(level);
        if (error >= 0) {
            return;
        }
        if (!FSetFailed) {
            FSetFailed = true;  // once: a card gone away would fill the log otherwise
            LogLine(FLog, "lyrabox-player: the microphone volume cannot be set (",
                    snd_strerror(error), "); it is set again once the card is back");
        }
        // Closing drops the dead handle before the retry below opens a fresh one.
        Close();
    }
    // Gone, or never found: look again, as the interface may be plugged back.
    if (!Open(FCard, FControlName).empty()) {
        Close();
        return;
    }
    if (Set(level) < 0) {
        Close();
        return;
    }
    // FSetFailed is set only by a failed write, so the line saying the control is back follows a
    // logged loss only.
    if (FSetFailed) {
        FSetFailed = false;
        LogLine(FLog, "lyrabox-player: the microphone control \"", FControlName, "\" of ", FCard,
                " is back");
    }
}
