#include "AsyncCoreTestSupport.h"

#include "vnAsyncCore/voAsyncLookup.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>

#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <stdexcept>

namespace test {
namespace {

// A name whose system lookup never answers, as with a name server that is
// unreachable: the system's getaddrinfo of this program (below) holds the
// lookup of this one name until the test releases it.
constexpr const char* kStuckHost = "stuck.lookup.test";

struct StuckLookups {
    std::mutex fMutex;
    std::condition_variable fChanged;
    int fEntered = 0;
    int fReturned = 0;
    bool fReleased = false;
};
StuckLookups gStuck;

} // namespace
} // namespace test

// Every lookup of this program passes here; all but the stuck name go on to
// the system's own.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** res) {
    using Getaddrinfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto systemLookup = reinterpret_cast<Getaddrinfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node == nullptr || std::strcmp(node, test::kStuckHost) != 0)
        return systemLookup(node, service, hints, res);
    test::StuckLookups& stuck = test::gStuck;
    std::unique_lock lock(stuck.fMutex);
    ++stuck.fEntered;
    stuck.fChanged.notify_all();
    stuck.fChanged.wait_for(lock, std::chrono::seconds(30), [&] { return stuck.fReleased; });
    ++stuck.fReturned;
    stuck.fChanged.notify_all();
    return EAI_AGAIN;
}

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

// A lookup stuck in the system's resolver at the stop: its callback runs
// once, as cancelled, and the stop returns within its wait; the system's
// late answer changes nothing.
TEST_F(AsyncLookupTest, ALookupTheSystemNeverAnswersEndsWithTheStop) {
    {
        // An earlier run's stuck lookup has returned (it waited for that).
        std::lock_guard lock(gStuck.fMutex);
        gStuck.fEntered = gStuck.fReturned = 0;
        gStuck.fReleased = false;
    }
    std::atomic<int> calls = 0;
    std::vector<voNetAddress> addrs{voNetAddress{1, 1}};
    AsyncAddressLookupName(kStuckHost, 14617, [&](const std::vector<voNetAddress>& found) {
        addrs = found;
        ++calls;
    });
    {
        std::unique_lock lock(gStuck.fMutex);
        ASSERT_TRUE(gStuck.fChanged.wait_for(lock, 10s, [] { return gStuck.fEntered == 1; }));
    }
    const auto start = std::chrono::steady_clock::now();
    AsyncCoreDestroy(1000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(addrs.empty());
    EXPECT_EQ(NetLogLines("DNS: Failed to resolve "),
              std::vector<std::string>{"DNS: Failed to resolve stuck.lookup.test: Operation "
                                       "canceled"});

    std::unique_lock lock(gStuck.fMutex);
    gStuck.fReleased = true;
    gStuck.fChanged.notify_all();
    ASSERT_TRUE(gStuck.fChanged.wait_for(lock, 10s, [] { return gStuck.fReturned == 1; }));
    EXPECT_EQ(calls, 1);
}

// A callback that throws ends neither the lookup thread nor the process,
// and the stop does not wait for it.
TEST_F(AsyncLookupTest, ACallbackThatThrowsLeavesTheServiceAnswering) {
    AsyncAddressLookupName("127.0.0.1", 14617, [](const std::vector<voNetAddress>&) {
        throw std::runtime_error("unexpected address");
    });
    const LookupResult next = Lookup("127.0.0.1:99", 14617);
    EXPECT_EQ(next.fAddrs, std::vector<voNetAddress>{(voNetAddress{kLoopback, 99})});
    const auto start = std::chrono::steady_clock::now();
    StopCore();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
    EXPECT_EQ(NetLogLines("A lookup callback threw: "),
              std::vector<std::string>{"A lookup callback threw: unexpected address"});
}

} // namespace
} // namespace test
