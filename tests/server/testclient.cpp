#include "testclient.h"

#include <boost/beast/http.hpp>

#include "testclientdetail.h"

namespace tarvenon::testing {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using clientdetail::clientTls;
using clientdetail::EitherStream;
using clientdetail::loopback;
using clientdetail::runWithin;

namespace {

// One HTTP answer off the stream; a body that is not JSON reads as null.
template <class Stream, class Within>
HttpAnswer readAnswer(Stream& stream, beast::flat_buffer& buffer, Within within) {
    http::response_parser<http::string_body> parser;
    parser.body_limit(16 * 1024 * 1024);
    within([&](auto h) { http::async_read(stream, buffer, parser, h); });
    HttpAnswer a;
    a.status = static_cast<int>(parser.get().result_int());
    a.raw = parser.get().body();
    a.body = Json::parse(a.raw, nullptr, false);
    if (a.body.is_discarded()) a.body = nullptr;
    return a;
}

}  // namespace

struct HttpClient::Streams : EitherStream<beast::tcp_stream, beast::ssl_stream<beast::tcp_stream>> {
};

template <class Op>
void HttpClient::within(Op op) {
    runWithin(ioc_, timeout_, s_->tcp(), "HttpClient", op);
}

HttpClient::HttpClient(int port, const std::string& caFile, std::chrono::milliseconds timeout)
    : timeout_(timeout), s_(std::make_unique<Streams>()) {
    if (caFile.empty()) {
        s_->plain = std::make_unique<beast::tcp_stream>(ioc_);
    } else {
        s_->tls = clientTls(caFile);
        s_->secure = std::make_unique<beast::ssl_stream<beast::tcp_stream>>(ioc_, *s_->tls);
    }
    within([&](auto h) { s_->tcp().async_connect(loopback(port), h); });
    if (s_->secure)
        within([&](auto h) { s_->secure->async_handshake(net::ssl::stream_base::client, h); });
}

HttpClient::~HttpClient() {
    beast::error_code ec;
    s_->tcp().socket().close(ec);
}

HttpAnswer HttpClient::post(const std::string& route, const Json& body, const std::string& token) {
    return request(http::verb::post, "/v1/" + route, body.dump(), token);
}

HttpAnswer HttpClient::request(http::verb verb, const std::string& target, const std::string& body,
                               const std::string& token,
                               const std::map<std::string, std::string>& headers) {
    http::request<http::string_body> req{verb, target, 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::content_type, "application/json");
    if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
    for (const auto& [k, v] : headers) req.set(k, v);
    req.body() = body;
    req.prepare_payload();
    HttpAnswer a;
    s_->with([&](auto& stream) {
        within([&](auto h) { http::async_write(stream, req, h); });
        a = readAnswer(stream, s_->buffer, [this](auto op) { within(op); });
    });
    return a;
}

HttpAnswer HttpClient::raw(const std::string& bytes) {
    HttpAnswer a;
    s_->with([&](auto& stream) {
        within([&](auto h) { net::async_write(stream, net::buffer(bytes), h); });
        a = readAnswer(stream, s_->buffer, [this](auto op) { within(op); });
    });
    return a;
}

bool HttpClient::closedByServer() {
    char byte;
    try {
        s_->with([&](auto& stream) {
            within([&](auto h) { stream.async_read_some(net::buffer(&byte, 1), h); });
        });
    } catch (const beast::system_error&) {
        return true;  // end of stream or reset
    } catch (const std::runtime_error&) {
        return false;  // still open after the time-out
    }
    return false;
}

std::string signUp(int port, const std::string& userName, const std::string& password) {
    HttpClient c(port);
    const auto a = c.post(
        "users/create",
        {{"userName", userName}, {"password", password}, {"email", userName + "@example.com"}});
    if (a.status != 200) throw std::runtime_error("sign-up of " + userName + " failed: " + a.raw);
    return a.body["session"]["token"].get<std::string>();
}

}  // namespace tarvenon::testing
