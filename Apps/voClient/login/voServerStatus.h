// The server status text that the console log-in prints before its
// questions, fetched over HTTP on a short-lived thread of its own.
//
// The address comes from the server settings; an empty one fetches
// nothing. Each piece of the body that arrives is printed on its own to
// standard output (at most 255 characters of it, then a blank line); a
// failed transfer prints its error text and a blank line to standard error.
// The text comes from a server: control characters (escape sequences among
// them) are taken out before it reaches the terminal, and only http and
// https are fetched, on redirects too. The transfer is bounded in time, so
// an address that never answers does not hold the log-in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class crSemaphore;

// The libcurl write function of the status transfer: prints the chunk
// (user is the fetch's state) and takes all of it.
size_t CurlCallback(char* data, size_t size, size_t count, void* user);

// Fetches and prints the status text of the configured address. Signals
// done at least once before returning, after the first piece printed or
// the transfer's end, whichever comes first.
void FetchServerStatus(crSemaphore& done);

// What a chunk of the body shows: its bytes up to the first zero, at most
// 255 of them (no character split), with control characters other than
// line feed and tab, and bytes that are not UTF-8, taken out.
std::string ServerStatusShownText(std::string_view chunk);
