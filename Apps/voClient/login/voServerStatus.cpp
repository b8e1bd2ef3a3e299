#include "Apps/voClient/login/voServerStatus.h"

#include "CoreLib/crThread.h"
#include "CoreLib/stString.h"
#include "vnNetProtocol/voNetServerSettings.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kStatusBufferBytes = 256;
constexpr size_t kStatusShownBytes = kStatusBufferBytes - 1;
// A status text is small: a server that takes longer than this to connect
// or to send it is treated as down, and the log-in goes on.
constexpr long kConnectTimeoutMs = 5000;
constexpr long kTransferTimeoutMs = 10000;

struct StatusFetch {
    crSemaphore* done;
    bool signalled = false;
};

bool Shown(char32_t c) {
    if (c == '\n' || c == '\t')
        return true;
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F) && c != 0xFFFD;
}

std::string Printable(std::string_view bytes) {
    const ST::string text =
        ST::string::from_utf8(bytes.data(), bytes.size(), ST::substitute_invalid);
    std::u32string kept;
    for (char32_t c : text.to_utf32()) {
        if (Shown(c))
            kept.push_back(c);
    }
    const ST::string out = ST::string::from_utf32(kept.data(), kept.size());
    return std::string(out.c_str(), out.size());
}

void Signal(StatusFetch& fetch) {
    fetch.done->Signal();
    fetch.signalled = true;
}

} // namespace

std::string ServerStatusShownText(std::string_view chunk) {
    chunk = chunk.substr(0, std::min(chunk.size(), kStatusBufferBytes));
    chunk = chunk.substr(0, std::min(chunk.size(), chunk.find('\0')));
    chunk = chunk.substr(0, ST::utf8_cut_length(chunk, kStatusShownBytes));
    return Printable(chunk);
}

size_t CurlCallback(char* data, size_t size, size_t count, void* user) {
    // libcurl gives size 1; the product of anything else is not trusted.
    size_t bytes = 0;
    if (__builtin_mul_overflow(size, count, &bytes))
        return 0;
    auto* fetch = static_cast<StatusFetch*>(user);
    const std::string text = ServerStatusShownText(std::string_view(data, bytes));
    std::fprintf(stdout, "%s\n\n", text.c_str());
    std::fflush(stdout);
    Signal(*fetch);
    return bytes;
}

void FetchServerStatus(crSemaphore& done) {
    StatusFetch fetch{&done};
    const ST::string url = GetServerStatusUrl();
    if (url.empty()) {
        Signal(fetch);
        return;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        std::fprintf(stderr, "%s\n\n", curl_easy_strerror(CURLE_FAILED_INIT));
        Signal(fetch);
        return;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "ZelClient/1.0");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CurlCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fetch);
    // The address comes from a settings file and redirects from a server:
    // neither may make the client read local files or speak other protocols.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTransferTimeoutMs);
    // Timeouts on this thread must not use signals, which belong to the
    // whole process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        errorBuffer[CURL_ERROR_SIZE - 1] = '\0';
        const char* reason = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
        std::fprintf(stderr, "%s\n\n", Printable(reason).c_str());
        std::fflush(stderr);
    }
    // An empty body prints nothing and signals nothing on its way: the
    // log-in is woken here instead.
    if (!fetch.signalled)
        Signal(fetch);
    curl_easy_cleanup(curl);
}
