#include "engine/task.h"

#include <new>
#include <stdexcept>

namespace tarvenon::engine {

// Every frame starts with this header, so release() knows where the frame came from.
struct alignas(std::max_align_t) FrameArena::Header {
    FrameArena* arena;  // nullptr: heap
    std::size_t size;   // bytes including the header
    Header* below;      // the arena frame allocated before this one
    bool freed;
};

FrameArena::FrameArena(std::size_t bytes)
    : buffer_(std::make_unique<std::byte[]>(bytes)), capacity_(bytes) {}

void* FrameArena::allocate(std::size_t bytes) {
    constexpr std::size_t align = alignof(std::max_align_t);
    const std::size_t total = (sizeof(Header) + bytes + align - 1) / align * align;
    if (capacity_ - top_ < total) return allocateOnHeap(bytes);
    auto* header = ::new (buffer_.get() + top_) Header{this, total, last_, false};
    top_ += total;
    last_ = header;
    return header + 1;
}

void* FrameArena::allocateOnHeap(std::size_t bytes) {
    const std::size_t total = sizeof(Header) + bytes;
    auto* header = ::new (::operator new(total)) Header{nullptr, total, nullptr, false};
    return header + 1;
}

void FrameArena::release(void* frame) {
    Header* header = static_cast<Header*>(frame) - 1;
    if (!header->arena) {
        ::operator delete(header);
        return;
    }
    header->freed = true;
    header->arena->pop();
}

// Gives back the freed frames at the top; a frame freed out of order goes with the ones above it.
void FrameArena::pop() {
    while (last_ && last_->freed) {
        top_ -= last_->size;
        last_ = last_->below;
    }
}

ResumableTask::ResumableTask(Task<void> task) : handle_(task.release()) {
    if (!handle_) return;
    auto& p = handle_.promise();
    p.ctx = &p.ownCtx;
    p.ownCtx.resumePoint = handle_;
}

ResumableTask::ResumableTask(ResumableTask&& other) noexcept
    : handle_(std::exchange(other.handle_, {})),
      failed_(other.failed_),
      message_(std::move(other.message_)) {}

ResumableTask& ResumableTask::operator=(ResumableTask&& other) noexcept {
    if (this != &other) {
        abandon();
        handle_ = std::exchange(other.handle_, {});
        failed_ = other.failed_;
        message_ = std::move(other.message_);
    }
    return *this;
}

ResumableTask::~ResumableTask() {
    abandon();
}

void ResumableTask::abandon() {
    if (handle_) handle_.destroy();
    handle_ = {};
}

bool ResumableTask::suspended() const {
    return handle_ && !handle_.done();
}

bool ResumableTask::finished() const {
    return handle_ && handle_.done();
}

bool ResumableTask::resume() {
    if (!suspended()) return false;
    auto& p = handle_.promise();
    // Runs task after task until one yields (it leaves no next) or the outermost ends.
    for (auto next = std::exchange(p.ownCtx.resumePoint, {}); next;
         next = std::exchange(p.ownCtx.next, {}))
        next.resume();
    if (handle_.done() && p.error) {
        failed_ = true;
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& e) {
            message_ = e.what();
        } catch (...) {
            message_ = "unknown error";
        }
        p.error = nullptr;
    }
    return suspended();
}

void ResumableTask::runToEnd() {
    while (resume()) {
    }
}

}  // namespace tarvenon::engine
