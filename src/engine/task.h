#pragma once
// Resumable tasks for the engine search. A Task<T> is a lazily started coroutine that other
// tasks co_await; the outermost one is driven by a ResumableTask, which runs it one slice at a
// time. A task anywhere down the chain gives the thread back with `co_await YieldToResumer{}`;
// the next resume continues exactly there. No threads: everything runs inside resume().
// Control passes from task to task through the driver's loop rather than by one resume
// calling the next, so the stack stays one task deep however many tasks a slice runs, with or
// without the compiler's tail calls (a sanitizer build has none).

#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace tarvenon::engine {

// A LIFO block of memory for coroutine frames (the search's nodes nest strictly). Frames that do
// not fit go to the heap; frames freed out of order are released once the ones above them are.
class FrameArena {
  public:
    explicit FrameArena(std::size_t bytes);
    FrameArena(const FrameArena&) = delete;
    FrameArena& operator=(const FrameArena&) = delete;

    void* allocate(std::size_t bytes);
    static void* allocateOnHeap(std::size_t bytes);
    static void release(void* frame);
    std::size_t used() const { return top_; }

  private:
    struct Header;
    void pop();

    std::unique_ptr<std::byte[]> buffer_;
    std::size_t capacity_;
    std::size_t top_ = 0;
    Header* last_ = nullptr;
};

struct TaskContext {
    // Where the driver resumes at the next slice: the innermost task that yielded.
    std::coroutine_handle<> resumePoint;
    // The task the driver runs next within this slice: one just awaited, or the awaiter of one
    // that has ended.
    std::coroutine_handle<> next;
};

namespace detail {

struct PromiseBase {
    TaskContext* ctx = nullptr;
    TaskContext ownCtx;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    // Member coroutines of an object that owns a FrameArena allocate from it; every other
    // coroutine uses the heap. Either way the frame's header tells release() where it came from.
    template <class Owner, class... Args>
    requires requires(Owner& o) { o.frameArena(); }
    static void* operator new(std::size_t bytes, Owner& owner, Args&...) {
        return owner.frameArena().allocate(bytes);
    }
    static void* operator new(std::size_t bytes) { return FrameArena::allocateOnHeap(bytes); }
    static void operator delete(void* frame) { FrameArena::release(frame); }

    std::suspend_always initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept;
    void unhandled_exception() { error = std::current_exception(); }
};

// At its end a task hands the thread to the task that awaited it, if any.
struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) noexcept {
        auto& p = h.promise();
        if (p.continuation) p.ctx->next = p.continuation;
    }
    void await_resume() noexcept {}
};

inline auto PromiseBase::final_suspend() noexcept {
    return FinalAwaiter{};
}

template <class T>
struct Promise : PromiseBase {
    T value{};
    void return_value(T v) { value = std::move(v); }
};

template <>
struct Promise<void> : PromiseBase {
    void return_void() {}
};

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
  public:
    struct promise_type : detail::Promise<T> {
        Task get_return_object() {
            return Task(std::coroutine_handle<promise_type>::from_promise(*this));
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Task() { reset(); }

    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> parent) noexcept {
        auto& p = handle_.promise();
        p.continuation = parent;
        p.ctx = parent.promise().ctx;
        p.ctx->next = handle_;
    }
    T await_resume() {
        auto& p = handle_.promise();
        if (p.error) std::rethrow_exception(p.error);
        if constexpr (!std::is_void_v<T>) return std::move(p.value);
    }

    Handle handle() const { return handle_; }
    Handle release() { return std::exchange(handle_, {}); }

  private:
    explicit Task(Handle h) : handle_(h) {}
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Suspends the whole chain of tasks back to the driver's resume().
struct YieldToResumer {
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) const noexcept {
        h.promise().ctx->resumePoint = h;
    }
    void await_resume() const noexcept {}
};

// Drives the outermost task. Destroying it (or calling abandon) frees every frame of the chain
// without running any more of it.
class ResumableTask {
  public:
    ResumableTask() = default;
    explicit ResumableTask(Task<void> task);
    ResumableTask(ResumableTask&&) noexcept;
    ResumableTask& operator=(ResumableTask&&) noexcept;
    ~ResumableTask();

    // Runs one slice. Returns true when the task is suspended again (it wants another slice).
    bool resume();
    // Resumes until the task is over.
    void runToEnd();
    void abandon();

    bool valid() const { return static_cast<bool>(handle_); }
    bool suspended() const;
    bool finished() const;
    // The task ended by an exception; message() tells what it was.
    bool failed() const { return failed_; }
    const std::string& message() const { return message_; }

  private:
    Task<void>::Handle handle_;
    bool failed_ = false;
    std::string message_;
};

}  // namespace tarvenon::engine
