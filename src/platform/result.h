#pragma once
// Failures are values: an operation that can fail returns a Result (isError + message) or a
// ResultOf<T> that also carries the value on success.

#include <optional>
#include <string>
#include <utility>

namespace tarvenon::platform {

struct Result {
    bool isError = false;
    std::string message{};

    static Result ok() { return {}; }
    static Result error(std::string msg) { return {true, std::move(msg)}; }
};

template <typename T>
struct ResultOf {
    bool isError = false;
    std::string message{};
    std::optional<T> value{};

    static ResultOf ok(T v) { return {false, {}, std::move(v)}; }
    static ResultOf error(std::string msg) { return {true, std::move(msg), std::nullopt}; }
};

}  // namespace tarvenon::platform
