/*
 * Writes and reads the ALSA configuration for the test control plugin. WriteConfig declares the
 * plugin type and two cards whose values files lie in folder. Values reads a card's file back.
 * Unplug creates or removes a marker file next to it, which the plugin takes to mean the card is
 * gone.
 */
#include "alsa_test_config.h"

#include <fstream>
#include <sstream>

namespace alsatest {

std::filesystem::path ValuesFile(const std::filesystem::path& folder, const std::string& card) {
    return folder / (card + "-values.txt");
}

std::filesystem::path WriteConfig(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path config = folder / "asound.conf";
    std::ofstream out(config);
    out << "ctl_type.lyraboxtest { lib \"" << LYRABOX_ALSA_TEST_PLUGIN << "\" }\n";
    const std::pair<const char*, const char*> cards[] = {{"testmic", "Mic Playback Volume"},
                                                         {"testcapture", "Mic Capture Volume"}};
    // Each card line names its control, the shared range kMinimum..kMaximum and its own values
    // file.
    for (auto [card, control] : cards) {
        out << "ctl." << card << " { type lyraboxtest control \"" << control << "\" minimum "
            << kMinimum << " maximum " << kMaximum << " file \""
            << ValuesFile(folder, card).string() << "\" }\n";
    }
    return config;
}

std::string Values(const std::filesystem::path& folder, const std::string& card) {
    std::ifstream file(ValuesFile(folder, card));
    std::stringstream text;
    text << file.rdbuf();
    std::string values = text.str();
    // One trailing newline is dropped, so "3 4\n" reads as "3 4". A missing file gives an empty
    // string.
    if (!values.empty() && values.back() == '\n') {
        values.pop_back();
    }
    return values;
}

void Unplug(const std::filesystem::path& folder, const std::string& card, bool unplugged) {
    std::filesystem::path marker = ValuesFile(folder, card);
    // The marker is the values file's name with ".unplugged" appended.
    marker += ".unplugged";
    if (unplugged) {
        std::ofstream(marker) << "unplugged\n";
    } else {
        std::filesystem::remove(marker);
    }
}

}  // namespace alsatest
