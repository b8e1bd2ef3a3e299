#include "support/servers/StatusPeer.h"

#include "CoreLib/crAscii.h"

#include <cstdio>

namespace test {

namespace {

const char* Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = crAscii::ToLower(c);
    return text;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::string Hex(size_t value) {
    char text[20];
    std::snprintf(text, sizeof(text), "%zx", value);
    return text;
}

} // namespace

StatusPeer::StatusPeer() {
    Start();
}

StatusPeer::~StatusPeer() {
    Stop();
}

void StatusPeer::SetResponse(const std::string& path, Response response) {
    std::lock_guard lock(fMutex);
    fResponses[path] = std::move(response);
}

std::string StatusPeer::Url(const std::string& path) const {
    return "http://" + Address() + path;
}

std::vector<StatusPeer::Request> StatusPeer::Requests() const {
    std::lock_guard lock(fMutex);
    return fRequests;
}

void StatusPeer::OnClosed(ConnId id) {
    fInput.erase(id);
}

void StatusPeer::OnReceived(ConnId id, std::string_view bytes) {
    std::string& input = fInput[id];
    if (input.size() > kMaxRequestHead)
        return; // answered already; the rest is ignored
    input.append(bytes);
    const auto end = input.find("\r\n\r\n");
    if (end == std::string::npos) {
        if (input.size() > kMaxRequestHead) {
            AddRecord("status refused " + std::to_string(id) + ": request head too long");
            SendNow(id,
                    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            CloseNow(id, false);
        }
        return;
    }
    Request request;
    size_t pos = 0;
    bool first = true;
    while (pos < end) {
        auto next = input.find("\r\n", pos);
        const std::string line = input.substr(pos, next - pos);
        pos = next + 2;
        if (first) {
            const auto a = line.find(' ');
            const auto b = line.find(' ', a + 1);
            if (a != std::string::npos && b != std::string::npos) {
                request.method = line.substr(0, a);
                request.path = line.substr(a + 1, b - a - 1);
            }
            first = false;
            continue;
        }
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            request.headers[Lower(line.substr(0, colon))] = Trim(line.substr(colon + 1));
    }
    input.resize(kMaxRequestHead + 1); // no second request on this connection
    {
        std::lock_guard lock(fMutex);
        fRequests.push_back(request);
    }
    Changed();
    Answer(id, request);
}

void StatusPeer::Answer(ConnId id, const Request& request) {
    Response response;
    bool found = false;
    {
        std::lock_guard lock(fMutex);
        auto it = fResponses.find(request.path);
        if (it != fResponses.end()) {
            response = it->second;
            found = true;
        }
    }
    if (request.method != "GET") {
        response = Response{405, {}, {}, {}};
    } else if (!found) {
        response = Response{404, {"Not Found"}, {}, {}};
    }
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                       Reason(response.status) + "\r\nContent-Type: text/plain\r\n" +
                       "Connection: close\r\n";
    if (!response.location.empty())
        head += "Location: " + response.location + "\r\n";
    if (response.chunks.size() <= 1) {
        const std::string body = response.chunks.empty() ? std::string() : response.chunks[0];
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        SendNow(id, head + body);
        CloseNow(id, false);
        return;
    }
    head += "Transfer-Encoding: chunked\r\n\r\n";
    SendNow(id, head);
    SendChunks(id, response.chunks, response.gap);
}

void StatusPeer::SendChunks(ConnId id, std::vector<std::string> chunks,
                            std::chrono::milliseconds gap) {
    if (!IsOpen(id))
        return;
    if (chunks.empty()) {
        SendNow(id, "0\r\n\r\n");
        CloseNow(id, false);
        return;
    }
    const std::string chunk = chunks.front();
    chunks.erase(chunks.begin());
    // An empty chunk would end the body early: it is skipped.
    if (!chunk.empty())
        SendNow(id, Hex(chunk.size()) + "\r\n" + chunk + "\r\n");
    RunAfter(gap, [this, id, rest = std::move(chunks), gap]() mutable {
        SendChunks(id, std::move(rest), gap);
    });
}

} // namespace test
