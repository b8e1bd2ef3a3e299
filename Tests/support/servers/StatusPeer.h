// The status web server on loopback: an HTTP/1.1 responder for the text
// the client prints before its log-in.
//
// Each path has a response: a status code, a body sent whole or in several
// chunks (chunked transfer coding, each chunk written on its own after a
// short pause so the client reads it as a piece of its own), an empty body,
// or a redirect to another path. A path without a response gets 404. Every
// connection carries one request and is closed after the answer.
#pragma once

#include "support/servers/LoopbackServer.h"

#include <map>

namespace test {

class StatusPeer : public LoopbackServer {
public:
    struct Response {
        int status = 200;
        std::vector<std::string> chunks;   // none: an empty body
        std::string location;              // a redirect's target (a path or a URL)
        std::chrono::milliseconds gap{50}; // between chunks
    };
    struct Request {
        std::string method, path;
        std::map<std::string, std::string> headers; // names in lower case
    };

    static constexpr size_t kMaxRequestHead = 16384;

    StatusPeer(); // listening once constructed
    ~StatusPeer() override;

    void SetResponse(const std::string& path, Response response);
    // "http://127.0.0.1:port" followed by the path.
    std::string Url(const std::string& path = "/") const;
    std::vector<Request> Requests() const;

private:
    void OnReceived(ConnId id, std::string_view bytes) override;
    void OnClosed(ConnId id) override;
    void Answer(ConnId id, const Request& request);
    void SendChunks(ConnId id, std::vector<std::string> chunks, std::chrono::milliseconds gap);

    std::map<ConnId, std::string> fInput; // server thread only

    // Under fMutex
    std::map<std::string, Response> fResponses;
    std::vector<Request> fRequests;
};

} // namespace test
