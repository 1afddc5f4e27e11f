#pragma once
// Small blocking HTTP and WebSocket clients of our server for the tests. Every call gives up
// after a few seconds (throwing), so no test can hang on the server.

#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace boost::asio::ssl {
class context;
}

namespace tarvenon::net {
class Loop;
class WebSocket;
}  // namespace tarvenon::net

namespace tarvenon::testing {

using Json = nlohmann::json;

struct HttpAnswer {
    int status = 0;
    Json body;        // null when the body is not JSON
    std::string raw;  // the body as sent
    int code() const {
        return body.is_object() && body.contains("error") ? body["error"].value("code", 0) : 0;
    }
};

// One keep-alive connection. With `caFile` it speaks HTTPS and trusts only that certificate.
class HttpClient {
  public:
    explicit HttpClient(int port, const std::string& caFile = "",
                        std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~HttpClient();

    HttpAnswer post(const std::string& route, const Json& body, const std::string& token = "");
    HttpAnswer request(const std::string& method, const std::string& target,
                       const std::string& body, const std::string& token = "",
                       const std::map<std::string, std::string>& headers = {});
    // Writes raw bytes and reads one answer.
    HttpAnswer raw(const std::string& bytes);
    // Writes raw bytes only.
    void write(const std::string& bytes);
    // True when the server closes this connection within the time-out, whatever it sends
    // first; what it sends goes to `received`.
    bool closedByServer(std::string* received = nullptr);

    struct Connection;

  private:
    std::chrono::milliseconds timeout_;
    std::unique_ptr<net::Loop> loop_;
    std::unique_ptr<Connection> c_;
};

// Signs a user up and returns its session token.
std::string signUp(int port, const std::string& userName, const std::string& password = "pw");

struct WsRefusal {
    int status = 0;
    Json body;
};

class WsClient {
  public:
    // Opens the room service with this token and reads the "connected" event; throws when
    // the server refuses (see tryConnect).
    // A `receiveBuffer` above 0 shrinks the socket's receive buffer to about that many bytes.
    WsClient(int port, const std::string& token, const std::string& caFile = "",
             int receiveBuffer = 0);
    ~WsClient();
    // The upgrade refused: its status and body, or nothing when the upgrade succeeded.
    static std::optional<WsRefusal> tryConnect(int port, const std::string& token);

    const std::string& user() const { return user_; }
    void send(const Json& message);
    void sendRaw(const std::string& data, bool binary = false);
    // The next message, within the time-out; throws when none comes or the socket closes.
    Json next();
    // The next message, which must be event `ev` (throws with what came otherwise).
    Json expect(const std::string& ev);
    // True when the server closes the connection before sending anything more.
    bool closedByServer();

    // Requests with their answer, for brevity.
    std::string createRoom(const std::string& name, int maxUsers, const Json& properties,
                           int cleanUp = 15);
    Json joinAndSubscribe(const std::string& roomId);

    struct Inbox;

  private:
    std::chrono::milliseconds timeout_{5000};
    std::unique_ptr<net::Loop> loop_;
    std::shared_ptr<Inbox> inbox_;
    std::unique_ptr<boost::asio::ssl::context> tls_;  // outlives the socket that uses it
    std::shared_ptr<net::WebSocket> ws_;
    std::string user_;
};

}  // namespace tarvenon::testing
