// Name lookup: turns a server address text ("host", "host:port", a dotted
// address) into IPv4 endpoints with one asynchronous lookup, answered on the
// lookup thread ("AcDnsResolver"). The service starts on the first lookup
// and stops with AsyncCoreDestroy.
#pragma once

#include "vnAsyncCore/voAsyncSocket.h"

#include <functional>
#include <string_view>
#include <vector>

using FAsyncLookupProc = std::function<void(const std::vector<voNetAddress>& addrs)>;

// Returns at once; lookupProc runs exactly once on the lookup thread with
// the IPv4 addresses found, in the system's order (possibly none). A port
// in the text ("host:1234") wins over the port argument. A failed lookup
// writes "DNS: Failed to resolve {}: {}" with the caller's text.
void AsyncAddressLookupName(std::string_view name, uint32_t port, FAsyncLookupProc lookupProc);
