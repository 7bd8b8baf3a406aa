#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The peers a listener answers: addresses and networks such as "192.168.1.20",
// "192.168.1.0/24" or "fd00::/8". An IPv4 peer that reaches an IPv6 socket
// (::ffff:192.168.1.20) counts as its IPv4 address.
class TPeerFilter {
public:
    // Items separated by commas, spaces or tabs. Items that are neither an
    // address nor a network are left out and listed in unreadable, for the
    // caller to say so; a filter left with none allows no peer at all.
    static TPeerFilter Parse(std::string_view text, std::vector<std::string>& unreadable);

    bool Allows(const sockaddr* address) const;
    size_t Size() const { return FNetworks.size(); }

private:
    struct TNetwork {
        int family = AF_INET;
        uint8_t bytes[16] = {};
        int prefixBits = 0;
    };
    static bool ParseItem(std::string_view item, TNetwork& network);

    std::vector<TNetwork> FNetworks;
};

// A peer's address as text ("127.0.0.3", "fd00::5"), for log lines.
std::string PeerAddressText(const sockaddr* address);
