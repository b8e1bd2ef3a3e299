#include "vnAsyncCore/voAsyncLookup.h"

#include "CoreLib/crThread.h"
#include "vnAsyncCore/voAsyncCorePrivate.h"
#include "vnAsyncCore/voAsyncLog.h"
#include "vnAsyncCore/voAsyncThread.h"

#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>

#include <atomic>
#include <string>
#include <vector>

namespace {

using Results = asio::ip::tcp::resolver::results_type;

// One lookup: answered exactly once, by the system's result or by the
// stop's cancellation, whichever comes first.
struct DnsResolveData {
    std::string fName; // the caller's text
    FAsyncLookupProc fLookupProc;
    std::atomic<bool> fAnswered{false};
};

// The lookup service. Its thread holds the loop too, so a thread that had
// to be detached never runs a destroyed loop.
struct DnsResolver {
    // Destroyed without AsyncCoreDestroy (a program that returns from main
    // with the service running): the loop stops, so the thread can end
    // before its handle goes.
    ~DnsResolver() { fContext->stop(); }

    std::shared_ptr<asio::io_context> fContext = std::make_shared<asio::io_context>();
    std::optional<AsyncWorkGuard> fWorkGuard{fContext->get_executor()};
    AsyncThreadRef fLookupThread;
    // Lookups whose callback has not returned; shared with the answers.
    std::shared_ptr<std::atomic<int>> fPending = std::make_shared<std::atomic<int>>(0);
    // Every lookup not yet answered (and some that are; pruned as new ones
    // come), under gLookupLock.
    std::vector<std::weak_ptr<DnsResolveData>> fRequests;
};

std::recursive_mutex gLookupLock;
std::unique_ptr<DnsResolver> gResolver; // under gLookupLock

void LookupComplete(const std::string& name, const FAsyncLookupProc& lookupProc,
                    const asio::error_code& ec, const Results& results) {
    std::vector<voNetAddress> addrs;
    if (ec) {
        LogMsg(kLogError, "DNS: Failed to resolve {}: {}", name, AsyncErrorText(ec));
    } else {
        for (const auto& entry : results) {
            const asio::ip::tcp::endpoint endpoint = entry.endpoint();
            if (endpoint.address().is_v4())
                addrs.push_back(AsyncAddressOf(endpoint));
        }
    }
    AsyncCallOwner("A lookup callback", [&] { lookupProc(addrs); });
}

// On the lookup thread; the first answer of a lookup wins.
void Answer(DnsResolveData& request, std::atomic<int>& pending, const asio::error_code& ec,
            const Results& results) {
    if (request.fAnswered.exchange(true))
        return;
    LookupComplete(request.fName, request.fLookupProc, ec, results);
    pending.fetch_sub(1);
}

} // namespace

void AsyncAddressLookupName(std::string_view name, uint32_t port, FAsyncLookupProc lookupProc) {
    std::string host(name);
    std::string service = std::to_string(port);
    if (const size_t colon = name.find(':'); colon != std::string_view::npos) {
        host = name.substr(0, colon);
        service = name.substr(colon + 1);
    }

    // Only the families the machine has configured are asked for, except
    // for a numeric address, which is used as it stands: the filter would
    // drop 127.0.0.1 on a machine whose only interface is the loopback one.
    asio::error_code numericCheck;
    asio::ip::make_address(host, numericCheck);
    const auto flags = numericCheck ? asio::ip::resolver_base::address_configured
                                    : asio::ip::resolver_base::numeric_host;

    auto request = std::make_shared<DnsResolveData>();
    request->fName = std::string(name);
    request->fLookupProc = std::move(lookupProc);

    std::lock_guard lock(gLookupLock);
    if (!gResolver) {
        gResolver = std::make_unique<DnsResolver>();
        gResolver->fLookupThread = AsyncThreadCreate([context = gResolver->fContext] {
            crThread::SetThisThreadName("AcDnsResolver");
            AsyncRunLoop(*context);
        });
    }
    std::erase_if(gResolver->fRequests, [](const auto& weak) { return weak.expired(); });
    gResolver->fRequests.push_back(request);
    gResolver->fPending->fetch_add(1);

    // The system's lookup blocks for as long as the system takes (a name
    // server that never answers holds it for many seconds), so it runs on a
    // thread of its own that nobody waits for: the stop answers a lookup
    // still under way as cancelled, and its late result is dropped.
    auto context = gResolver->fContext;
    auto pending = gResolver->fPending;
    auto systemLookup = [request, context, pending, host, service, flags] {
        crThread::SetThisThreadName("SysDnsLookup");
        asio::io_context local;
        asio::ip::tcp::resolver resolver(local);
        asio::error_code ec;
        Results results = resolver.resolve(host, service, flags, ec);
        asio::post(*context, [request, pending, ec, results = std::move(results)] {
            Answer(*request, *pending, ec, results);
        });
    };
    try {
        crThread::StartSimpleThread(std::move(systemLookup)).detach();
    } catch (const std::system_error& e) {
        // No thread to be had: the lookup fails, answered as any other.
        asio::post(*context, [request, pending, ec = asio::error_code(e.code())] {
            Answer(*request, *pending, ec, Results());
        });
    }
}

void AsyncLookupDestroy(uint32_t waitMs) {
    std::unique_ptr<DnsResolver> resolver;
    {
        std::lock_guard lock(gLookupLock);
        resolver = std::move(gResolver);
    }
    if (!resolver)
        return;
    // Every lookup not answered yet completes as cancelled on the lookup
    // thread, so its callback still runs, with an empty list, after its log
    // line, within the wait. Queued before the work guard goes, since a
    // system lookup under way is no work of the loop's.
    std::vector<std::shared_ptr<DnsResolveData>> open;
    for (const auto& weak : resolver->fRequests) {
        if (auto request = weak.lock())
            open.push_back(std::move(request));
    }
    asio::post(*resolver->fContext, [open = std::move(open), pending = resolver->fPending] {
        for (const auto& request : open)
            Answer(*request, *pending, asio::error::operation_aborted, Results());
    });
    resolver->fWorkGuard.reset();
    AsyncWaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs),
                   [&] { return resolver->fPending->load() == 0; });
    resolver->fContext->stop();
    AsyncThreadTimedJoin(resolver->fLookupThread, waitMs);
    resolver.reset();
}
