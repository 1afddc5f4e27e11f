#include "services/netloop.h"

#include <filesystem>

#include "services/netdetail.h"

namespace tarvenon::services {

NetLoop::NetLoop() : impl_(std::make_unique<Impl>()) {}

NetLoop::~NetLoop() = default;

void NetLoop::poll() {
    impl_->io.poll();
}

platform::Result NetLoop::setCaFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return platform::Result::error("the CA file " + path + " cannot be read");
    // Check it now, so that a bad file is named at start-up rather than at the first connect.
    ssl::context probe(ssl::context::tls_client);
    boost::system::error_code bad;
    probe.load_verify_file(path, bad);
    if (bad) return platform::Result::error("the CA file " + path + " holds no usable certificate");
    impl_->caFile = path;
    impl_->tls.reset();
    return platform::Result::ok();
}

}  // namespace tarvenon::services
