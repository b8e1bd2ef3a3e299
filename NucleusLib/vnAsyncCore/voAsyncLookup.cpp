#include "vnAsyncCore/voAsyncLookup.h"

#include "CoreLib/crThread.h"
#include "vnAsyncCore/voAsyncCorePrivate.h"
#include "vnAsyncCore/voAsyncLog.h"
#include "vnAsyncCore/voAsyncThread.h"

#include <asio/ip/tcp.hpp>

#include <atomic>
#include <cstring>
#include <string>

namespace {

// The lookup service. Its thread holds the loop too, so a thread that had
// to be detached never runs a destroyed loop.
struct DnsResolver {
    std::shared_ptr<asio::io_context> fContext = std::make_shared<asio::io_context>();
    std::optional<AsyncWorkGuard> fWorkGuard{fContext->get_executor()};
    asio::ip::tcp::resolver fResolver{*fContext};
    AsyncThreadRef fLookupThread;
    // Lookups whose callback has not returned; shared with the callbacks.
    std::shared_ptr<std::atomic<int>> fPending = std::make_shared<std::atomic<int>>(0);
};

std::recursive_mutex gLookupLock;
std::unique_ptr<DnsResolver> gResolver; // under gLookupLock

void LookupComplete(const std::string& name, const FAsyncLookupProc& lookupProc,
                    const asio::error_code& ec,
                    const asio::ip::tcp::resolver::results_type& results) {
    std::vector<voNetAddress> addrs;
    if (ec) {
        LogMsg(kLogError, "DNS: Failed to resolve {}: {}", name, AsyncErrorText(ec));
    } else {
        for (const auto& entry : results) {
            const asio::ip::tcp::endpoint endpoint = entry.endpoint();
            if (!endpoint.address().is_v4())
                continue;
            voNetAddress addr;
            const auto bytes = endpoint.address().to_v4().to_bytes();
            std::memcpy(&addr.fHost, bytes.data(), sizeof(addr.fHost));
            addr.fPort = endpoint.port();
            addrs.push_back(addr);
        }
    }
    lookupProc(addrs);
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

    std::lock_guard lock(gLookupLock);
    if (!gResolver) {
        gResolver = std::make_unique<DnsResolver>();
        gResolver->fLookupThread = AsyncThreadCreate([context = gResolver->fContext] {
            crThread::SetThisThreadName("AcDnsResolver");
            context->run();
        });
    }
    gResolver->fPending->fetch_add(1);
    gResolver->fResolver.async_resolve(
        host, service, flags,
        [pending = gResolver->fPending, name = std::string(name), proc = std::move(lookupProc)](
            const asio::error_code& ec, const asio::ip::tcp::resolver::results_type& results) {
            LookupComplete(name, proc, ec, results);
            pending->fetch_sub(1);
        });
}

void AsyncLookupDestroy(uint32_t waitMs) {
    std::unique_ptr<DnsResolver> resolver;
    {
        std::lock_guard lock(gLookupLock);
        resolver = std::move(gResolver);
    }
    if (!resolver)
        return;
    resolver->fWorkGuard.reset();
    // Cancelled lookups still call back, with an empty list, before the
    // loop stops; a system lookup already under way ends in its own time.
    resolver->fResolver.cancel();
    AsyncWaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs),
                   [&] { return resolver->fPending->load() == 0; });
    resolver->fContext->stop();
    AsyncThreadTimedJoin(resolver->fLookupThread, waitMs);
    resolver.reset();
}
