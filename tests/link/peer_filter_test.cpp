// Which peers an AllowFrom list names: addresses and networks, IPv4 and IPv6,
// an IPv4 peer on an IPv6 socket as its IPv4 address, and items that are
// neither left out and reported.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <string>
#include <vector>

#include "link/peerfilter.h"

namespace {

// Tries the text as IPv4 first, then as IPv6. Text that is neither records a test failure and
// returns a zeroed storage with no family set.
sockaddr_storage Address(const std::string& text) {
    sockaddr_storage storage{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (::inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
    } else if (::inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
    } else {
        ADD_FAILURE() << "not an address: " << text;
    }
    return storage;
}

struct TPeerCase {
    const char* peer;
    bool allowed;
};

TEST(PeerFilter, AllowsTheAddressesAndNetworksListedAndNoOthers) {
    std::vector<std::string> unreadable;
    // Items are separated by commas, spaces or a tab, with stray blanks at both ends; all five
    // must still be read.
    const TPeerFilter filter = TPeerFilter::Parse(
        " 192.168.10.21,10.0.0.0/8  172.16.0.0/12,\tfd00::/8 ,2001:db8::7", unreadable);
    EXPECT_TRUE(unreadable.empty());
    EXPECT_EQ(filter.Size(), 5u);
    for (const TPeerCase& row : {
             TPeerCase{"192.168.10.21", true},
             TPeerCase{"192.168.10.22", false},
             TPeerCase{"10.255.1.2", true},
             TPeerCase{"11.0.0.1", false},
             TPeerCase{"172.31.255.255", true},
             TPeerCase{"172.32.0.1", false},
             TPeerCase{"127.0.0.1", false},
             TPeerCase{"::ffff:192.168.10.21", true},
             TPeerCase{"::ffff:192.168.10.23", false},
             TPeerCase{"fd12:3456::1", true},
             TPeerCase{"fe80::1", false},
             TPeerCase{"2001:db8::7", true},
             TPeerCase{"2001:db8::8", false},
         }) {
        const sockaddr_storage peer = Address(row.peer);
        EXPECT_EQ(filter.Allows(reinterpret_cast<const sockaddr*>(&peer)), row.allowed) << row.peer;
        EXPECT_EQ(
            PeerAddressText(reinterpret_cast<const sockaddr*>(&peer)),
            std::string(row.peer).substr(std::string(row.peer).rfind("::ffff:", 0) == 0 ? 7 : 0));
    }
}

TEST(PeerFilter, LeavesOutWhatIsNeitherAnAddressNorANetworkAndSaysWhich) {
    std::vector<std::string> unreadable;
    const TPeerFilter filter = TPeerFilter::Parse(
        "tablet-01, 192.168.1.0/33 192.168.1.5 10.0.0.0/ 300.1.1.1 fd00::/129 1.2.3.4/x",
        unreadable);
    EXPECT_EQ(unreadable, (std::vector<std::string>{"tablet-01", "192.168.1.0/33", "10.0.0.0/",
                                                    "300.1.1.1", "fd00::/129", "1.2.3.4/x"}));
    EXPECT_EQ(filter.Size(), 1u);

    // unreadable is reused without being cleared, and it is not checked again; the checks below
    // look only at the filters.
    const TPeerFilter none = TPeerFilter::Parse("nonsense", unreadable);
    const sockaddr_storage peer = Address("192.168.1.5");
    EXPECT_FALSE(none.Allows(reinterpret_cast<const sockaddr*>(&peer)))
        << "a list with nothing readable allows no one";
    // A /0 network matches every IPv4 address.
    const TPeerFilter all = TPeerFilter::Parse("0.0.0.0/0", unreadable);
    EXPECT_TRUE(all.Allows(reinterpret_cast<const sockaddr*>(&peer)));
}

}  // namespace
