/*
 * Fetches pages from a local status server through libcurl and checks what arrives, including how
 * the body is split. Each test sets responses by path, runs a blocking fetch on the URL the peer
 * gives, then compares the curl result, the HTTP status and the pieces handed to the write
 * function. The peer's own request log shows what was really asked for.
 */
#include "support/servers/StatusPeer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace test {
namespace {

using namespace std::chrono_literals;

struct Fetch {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::vector<std::string> pieces; // one per call of the write function
};

// Must return the full byte count; curl takes any other number as a write error and aborts the
// transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<Fetch*>(user)->pieces.emplace_back(data, size * count);
    return size * count;
}

// The client's own fetch: follow redirects (at most 5), its user agent and
// a write function; nothing else.
Fetch Get(const std::string& url) {
    Fetch out;
    CURL* curl = curl_easy_init();
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "ZelClient/1.0");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out);
    out.code = curl_easy_perform(curl);
    // After redirects this is the status of the last response; it is 0 if none was received.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
    curl_easy_cleanup(curl);
    return out;
}

TEST(StatusPeer, ABodyInTwoChunksReachesTheFetchAsTwoPieces) {
    StatusPeer peer;
    // The 50 ms pause keeps the two chunks from arriving together, which could merge them into one
    // piece.
    peer.SetResponse("/status", {200, {"Welcome back.", "Servers are up."}, {}, 50ms});
    const Fetch fetch = Get(peer.Url("/status"));
    EXPECT_EQ(fetch.code, CURLE_OK);
    EXPECT_EQ(fetch.status, 200);
    EXPECT_EQ(fetch.pieces, (std::vector<std::string>{"Welcome back.", "Servers are up."}));
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/status");
    // The lookup needs the lower-case name, though curl sends "User-Agent".
    EXPECT_EQ(requests[0].headers.at("user-agent"), "ZelClient/1.0");
}

TEST(StatusPeer, AnswersWholeEmptyRedirectedAndFailedFetches) {
    StatusPeer peer;
    peer.SetResponse("/one", {200, {"All is well."}, {}, {}});
    peer.SetResponse("/empty", {200, {}, {}, {}});
    peer.SetResponse("/moved", {302, {}, "/one", {}});
    peer.SetResponse("/broken", {500, {"Maintenance"}, {}, {}});

    const Fetch one = Get(peer.Url("/one"));
    EXPECT_EQ(one.pieces, (std::vector<std::string>{"All is well."}));
    const Fetch empty = Get(peer.Url("/empty"));
    EXPECT_EQ(empty.code, CURLE_OK);
    EXPECT_TRUE(empty.pieces.empty());
    const Fetch moved = Get(peer.Url("/moved"));
    EXPECT_EQ(moved.status, 200);
    EXPECT_EQ(moved.pieces, (std::vector<std::string>{"All is well."}));
    // Without CURLOPT_FAILONERROR an HTTP error is still a completed transfer, so the status tells
    // of the failure.
    const Fetch broken = Get(peer.Url("/broken"));
    EXPECT_EQ(broken.status, 500);
    EXPECT_EQ(Get(peer.Url("/nothing")).status, 404);
    // Five fetches make six requests, because the redirect from /moved asks for /one again.
    EXPECT_EQ(peer.Requests().size(), 6u);
}

TEST(StatusPeer, AFetchFromAStoppedServerFails) {
    std::string url;
    {
        StatusPeer peer;
        url = peer.Url("/");
    }
    // The URL string outlives the peer, which was destroyed at the end of the block, so nothing
    // answers on that port.
    EXPECT_NE(Get(url).code, CURLE_OK);
}

} // namespace
} // namespace test
