#include "AsyncCoreTestSupport.h"

#include "vnAsyncCore/voAsyncLookup.h"

#include <arpa/inet.h>

#include <future>

namespace test {
namespace {

using AsyncLookupTest = AsyncCoreTest;

struct LookupResult {
    std::vector<voNetAddress> fAddrs;
    std::string fThread;
    int fCalls = 0;
};

LookupResult Lookup(std::string_view name, uint32_t port) {
    auto result = std::make_shared<LookupResult>();
    auto done = std::make_shared<std::promise<void>>();
    AsyncAddressLookupName(name, port, [result, done](const std::vector<voNetAddress>& addrs) {
        result->fAddrs = addrs;
        result->fThread = ThisThreadName();
        if (++result->fCalls == 1)
            done->set_value();
    });
    EXPECT_EQ(done->get_future().wait_for(20s), std::future_status::ready);
    return *result;
}

const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

TEST_F(AsyncLookupTest, LoopbackTextsGiveOneAddressWithThePortTheTextWins) {
    struct Case {
        const char* fName;
        uint32_t fPort;
        uint16_t fExpectedPort;
    };
    const Case cases[] = {
        {"127.0.0.1:1234", 14617, 1234},
        {"127.0.0.1", 14617, 14617},
        {"localhost", 14617, 14617},
        {"localhost:1234", 14617, 1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        const LookupResult result = Lookup(c.fName, c.fPort);
        ASSERT_EQ(result.fAddrs.size(), 1u);
        EXPECT_EQ(result.fAddrs[0], (voNetAddress{kLoopback, c.fExpectedPort}));
        EXPECT_EQ(result.fThread, "AcDnsResolver");
    }
    EXPECT_TRUE(NetLogLines("DNS:").empty());
}

TEST_F(AsyncLookupTest, UnresolvableNameGivesAnEmptyListAndOneLine) {
    const LookupResult result = Lookup("nowhere.invalid", 14617);
    EXPECT_TRUE(result.fAddrs.empty());
    StopCore();
    EXPECT_EQ(result.fCalls, 1);
    const auto lines = NetLogLines("DNS: Failed to resolve ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("DNS: Failed to resolve nowhere.invalid: ", 0), 0u) << lines[0];
}

TEST_F(AsyncLookupTest, PendingLookupsCallBackOnceWhenTheCoreStops) {
    std::atomic<int> calls = 0;
    for (int i = 0; i < 8; ++i)
        AsyncAddressLookupName("localhost", 14617,
                               [&](const std::vector<voNetAddress>&) { ++calls; });
    StopCore();
    EXPECT_EQ(calls, 8);
}

} // namespace
} // namespace test
