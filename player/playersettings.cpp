/*
 * Reads the RoomPlayer group of a venue's settings file into a TPlayerSettings, checking each key
 * in turn. Each key is read through Value, and an empty value counts as absent and is passed over
 * without a word. A value that fails its check gets one log line through Refuse, and the setting
 * keeps its default. Screen and AudioDevice become mpv option pairs; the other keys fill fields of
 * the settings.
 */
#include "player/playersettings.h"

#include <QString>
#include <QUrl>

#include "room/songsdatabase.h"

namespace {

// mpv numbers the screens from 0 and knows no more than 33 of them.
constexpr int kLastScreen = 32;
// The loudness targets a venue may set (LUFS): broadcast is -23, music -14.
constexpr double kQuietestTarget = -40;
// Loudness is accepted only inside this closed range: for example -14 is taken, while -3 or -41 is
// refused.
constexpr double kLoudestTarget = -5;

// Trimming means a key that is present but blank reads as empty, just like a missing key.
QString Value(const std::string& settingsPath, const char* key) {
    return ReadSettingValue(QString::fromStdString(settingsPath), QStringLiteral("RoomPlayer"),
                            QString::fromLatin1(key))
        .trimmed();
}

// Declared ahead so that ReadLevel, above its definition, can call it.
void Refuse(std::ostream& log, const char* key, const QString& value, const char* instead);

// A whole number from minimum to maximum into level; anything else is one line
// and level keeps its default.
void ReadLevel(const std::string& settingsPath, std::ostream& log, const char* key, int minimum,
               int maximum, int& level) {
    const QString text = Value(settingsPath, key);
    if (text.isEmpty()) {
        return;
    }
    bool number = false;
    const int value = text.toInt(&number);
    // Both ends are allowed, so Microphone "10" is taken. "11" is out of range, and "7.5" fails
    // toInt, so both are refused.
    if (number && value >= minimum && value <= maximum) {
        level = value;
        return;
    }
    // The message quotes level as it stands, which is still the default. For example, Volume=150
    // gives "is not a level from 0 to 100; 80 is used" when the default is 80.
    const std::string instead = "is not a level from " + std::to_string(minimum) + " to " +
                                std::to_string(maximum) + "; " + std::to_string(level) + " is used";
    Refuse(log, key, text, instead.c_str());
}

void Refuse(std::ostream& log, const char* key, const QString& value, const char* instead) {
    log << "lyrabox-player: [RoomPlayer] " << key << "=" << value.toStdString() << " " << instead
        << std::endl;
}

}  // namespace

TPlayerSettings ReadPlayerSettings(const std::string& settingsPath, std::ostream& log) {
    TPlayerSettings settings;

    const QString channel = Value(settingsPath, "VocalChannel");
    // The match ignores case, so "LEFT" works too. An empty value or "right" leaves the default
    // untouched.
    if (channel.compare(QStringLiteral("left"), Qt::CaseInsensitive) == 0) {
        settings.vocalChannel = TVocalChannel::Left;
    } else if (!channel.isEmpty() &&
               channel.compare(QStringLiteral("right"), Qt::CaseInsensitive) != 0) {
        Refuse(log, "VocalChannel", channel, "is neither left nor right; right is used");
    }

    const QString screen = Value(settingsPath, "Screen");
    bool number = false;
    // toInt fails on an empty string, so a missing Screen reaches neither branch.
    const int screenNumber = screen.toInt(&number);
    if (number && screenNumber >= 0 && screenNumber <= kLastScreen) {
        // The window opens on "screen" and goes full-screen on "fs-screen";
        // without a window manager it is sized where it opens, so both name it.
        settings.mpvOptions.emplace_back("screen", std::to_string(screenNumber));
        settings.mpvOptions.emplace_back("fs-screen", std::to_string(screenNumber));
    } else if (!screen.isEmpty()) {
        Refuse(log, "Screen", screen, "is not a screen number (0 is the first); mpv's own is used");
    }

    const QString device = Value(settingsPath, "AudioDevice");
    if (!device.isEmpty()) {
        settings.mpvOptions.emplace_back("audio-device", device.toStdString());
    }

    const QString card = Value(settingsPath, "MicrophoneCard");
    if (!card.isEmpty()) {
        settings.microphoneCard = card.toStdString();
    }
    // Unlike MicrophoneCard, this is copied even when empty.
    settings.microphoneControl = Value(settingsPath, "MicrophoneControl").toStdString();

    ReadLevel(settingsPath, log, "Volume", 0, 100, settings.volume);
    ReadLevel(settingsPath, log, "Microphone", 0, 10, settings.microphone);

    const QString allowFrom = Value(settingsPath, "AllowFrom");
    if (!allowFrom.isEmpty()) {
        std::vector<std::string> unreadable;
        // Items that Parse cannot read are returned in unreadable and logged one by one. If every
        // item was unreadable, allowFrom is still set, but with no entries.
        settings.allowFrom = TPeerFilter::Parse(allowFrom.toStdString(), unreadable);
        for (const std::string& item : unreadable) {
            Refuse(log, "AllowFrom", QString::fromStdString(item),
                   "is neither an address nor a network; left out");
        }
        if (settings.allowFrom->Size() == 0) {
            log << "lyrabox-player: [RoomPlayer] AllowFrom names no address: no console is "
                   "answered"
                << std::endl;
        }
    }
    const QString libraryFrom = Value(settingsPath, "LibraryFrom");
    const QUrl library(libraryFrom);
    if (!libraryFrom.isEmpty() && library.scheme() == QLatin1String("http") &&
        !library.host().isEmpty() && (library.path().isEmpty() || library.path() == u'/')) {
        settings.libraryFrom = libraryFrom.toStdString();
    } else if (!libraryFrom.isEmpty()) {
        Refuse(log, "LibraryFrom", libraryFrom,
               "is not http://HOST:PORT; the media folder is not kept in step");
    }
    const QString rate = Value(settingsPath, "LibraryRate");
    const int kib = rate.toInt(&number);
    // number is reused from Screen, but toInt resets it. A rate of 0 is accepted.
    if (number && kib >= 0) {
        settings.libraryRateKiB = kib;
    } else if (!rate.isEmpty()) {
        Refuse(log, "LibraryRate", rate, "is not a number of KiB a second; no limit is used");
    }
    const QString loudness = Value(settingsPath, "Loudness");
    bool lufs = false;
    const double target = loudness.toDouble(&lufs);
    if (loudness.compare(QStringLiteral("off"), Qt::CaseInsensitive) == 0) {
        settings.loudnessTarget.reset();
    } else if (lufs && target >= kQuietestTarget && target <= kLoudestTarget) {
        settings.loudnessTarget = target;
    } else if (!loudness.isEmpty()) {
        Refuse(log, "Loudness", loudness,
               "is neither off nor a loudness from -40 to -5 LUFS; -18 is used");
    }
    return settings;
}
