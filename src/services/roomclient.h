#pragma once
// Our stand-in for the hosted real-time room service's client: it is offline, so a connect
// fails cleanly and the state stays "offline". Callbacks are delivered from pump(), which
// start-up runs once a frame.

#include <deque>
#include <functional>
#include <string>

namespace tarvenon::services {

struct RoomListeners {
    std::function<void(bool success)> onConnect;
    std::function<void(bool success)> onDisconnect;
    std::function<void(const std::string& sender, const std::string& message)> onMessage;
};

class RoomClient {
  public:
    void initialize(std::string appKey, std::string secretKey);
    bool isInitialized() const { return initialized_; }
    void setListeners(RoomListeners l) { listeners_ = std::move(l); }

    void connect(const std::string& userName);
    void disconnect();
    bool sendToRoom(const std::string& text);
    // Where room messages go instead of nowhere (tests put a fake room here); its answer is
    // sendToRoom's.
    std::function<bool(const std::string& text)> transport;
    // A message the room delivers to this member; handed on at the next pump.
    void receive(const std::string& sender, const std::string& text);
    // Delivers what the service answered since the last pump.
    void pump();
    int pumpCount() const { return pumps_; }

  private:
    bool initialized_ = false;
    std::string appKey_, secretKey_;  // never logged
    RoomListeners listeners_;
    std::deque<std::function<void()>> pending_;
    int pumps_ = 0;
};

}  // namespace tarvenon::services
