/*
 * Parses an allow-list of addresses and CIDR networks and tests peer socket addresses against it.
 * Parse splits the text on commas, spaces and tabs, and ParseItem turns each item into a family,
 * address bytes and a prefix length, with a bare address taking the full length. Allows normalises
 * the peer through AddressBytes, so an IPv4-mapped IPv6 peer is compared with IPv4 entries, then
 * accepts at the first entry of the same family whose leading bits match.
 */
#include "link/peerfilter.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

constexpr std::string_view kSeparators = ", \t";

// The address's family and bytes, an IPv4-mapped IPv6 address as IPv4.
int AddressBytes(const sockaddr* address, uint8_t (&bytes)[16]) {
    // Other families, such as a Unix socket, come back as AF_UNSPEC, which no parsed entry has, so
    // Allows refuses them.
    if (address->sa_family == AF_INET) {
        std::memcpy(bytes, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
        return AF_INET;
    }
    if (address->sa_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            // The last four bytes of ::ffff:a.b.c.d hold the IPv4 address.
            std::memcpy(bytes, v6.s6_addr + 12, 4);
            return AF_INET;
        }
        std::memcpy(bytes, v6.s6_addr, 16);
        return AF_INET6;
    }
    return AF_UNSPEC;
}

bool PrefixMatches(const uint8_t* network, const uint8_t* address, int bits) {
    // For /20, whole is 2 and rest is 4: the first two bytes must be equal and the third is
    // compared under mask 0xF0. A /0 compares nothing and matches every address of its family.
    const int whole = bits / 8;
    if (std::memcmp(network, address, static_cast<size_t>(whole)) != 0) {
        return false;
    }
    const int rest = bits % 8;
    if (rest == 0) {
        return true;
    }
    const auto mask = static_cast<uint8_t>(0xFF << (8 - rest));
    return (network[whole] & mask) == (address[whole] & mask);
}

}  // namespace

bool TPeerFilter::ParseItem(std::string_view item, TNetwork& network) {
    std::string_view address = item;
    std::string_view prefix;
    // Only the first slash splits; a second one stays in the prefix and fails the end check below.
    if (const size_t slash = item.find('/'); slash != std::string_view::npos) {
        address = item.substr(0, slash);
        prefix = item.substr(slash + 1);
    }
    // inet_pton needs a NUL-terminated string, which a string_view does not promise.
    const std::string text(address);
    if (::inet_pton(AF_INET, text.c_str(), network.bytes) == 1) {
        network.family = AF_INET;
        network.prefixBits = 32;
    } else if (::inet_pton(AF_INET6, text.c_str(), network.bytes) == 1) {
        network.family = AF_INET6;
        network.prefixBits = 128;
    } else {
        return false;
    }
    if (item.find('/') != std::string_view::npos) {
        int bits = -1;
        auto [end, error] = std::from_chars(prefix.data(), prefix.data() + prefix.size(), bits);
        if (prefix.empty() || error != std::errc() || end != prefix.data() + prefix.size() ||
            bits < 0 || bits > network.prefixBits) {
            return false;
        }
        network.prefixBits = bits;
    }
    return true;
}

TPeerFilter TPeerFilter::Parse(std::string_view text, std::vector<std::string>& unreadable) {
    TPeerFilter filter;
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = text.find_first_not_of(kSeparators, at);
        if (start == std::string_view::npos) {
            break;
        }
        // The last item has no separator after it; min clips npos to the end of the text.
        const size_t end = std::min(text.find_first_of(kSeparators, start), text.size());
        const std::string_view item = text.substr(start, end - start);
        TNetwork network;
        if (ParseItem(item, network)) {
            filter.FNetworks.push_back(network);
        } else {
            // Items are appended to whatever the caller's vector already holds.
            unreadable.emplace_back(item);
        }
        at = end;
    }
    return filter;
}

bool TPeerFilter::Allows(const sockaddr* address) const {
    uint8_t bytes[16] = {};
    const int family = AddressBytes(address, bytes);
    for (const TNetwork& network : FNetworks) {
        if (network.family == family && PrefixMatches(network.bytes, bytes, network.prefixBits)) {
            return true;
        }
    }
    return false;
}

std::string PeerAddressText(const sockaddr* address) {
    uint8_t bytes[16] = {};
    const int family = AddressBytes(address, bytes);
    char text[INET6_ADDRSTRLEN] = {};
    // An IPv4-mapped peer has already been unmapped, so it is shown in its dotted IPv4 form.
    if (family == AF_UNSPEC || ::inet_ntop(family, bytes, text, sizeof text) == nullptr) {
        return "(unknown address)";
    }
    return text;
}
