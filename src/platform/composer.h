#pragma once
// The scene manager. A scene is a class with a view group and four events: create,
// show (will, did), hide (will, did) and destroy. Scenes are registered by name with a
// factory and made on first entry; they stay (hidden) until removed.
//
// gotoScene order: old hide-will, new create (if new), new show-will, the effect, old
// hide-did, new show-did. A scene change first closes the overlay. One overlay at a time; a
// modal overlay swallows touches meant for the scene below. Nothing takes touches during a
// scene effect or from an overlay that is hiding. removeScene is safe from inside the
// scene's own events (it then runs once the event returns).

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/transition.h"

namespace tarvenon::platform {

class Runtime;
class Input;
class Composer;
class Scene;

// Scene parameters, passed by reference (the entered scene sees the caller's object).
class Params {
  public:
    template <typename T>
    void set(const std::string& key, T value) {
        values_[key] = std::move(value);
    }
    bool has(const std::string& key) const { return values_.count(key) != 0; }
    // Pointer to the value when present with that type, else nullptr.
    template <typename T>
    T* get(const std::string& key) {
        auto it = values_.find(key);
        return it == values_.end() ? nullptr : std::any_cast<T>(&it->second);
    }
    template <typename T>
    const T* get(const std::string& key) const {
        auto it = values_.find(key);
        return it == values_.end() ? nullptr : std::any_cast<T>(&it->second);
    }
    void erase(const std::string& key) { values_.erase(key); }

  private:
    std::map<std::string, std::any> values_;
};
using ParamsRef = std::shared_ptr<Params>;

enum class ScenePhase { will, did };

enum class Effect {
    none,
    fade,
    crossFade,
    slideUp,
    slideDown,
    slideLeft,
    slideRight,
    fromBottom,
    fromTop,
    fromLeft,
    fromRight
};

struct SceneEvent {
    ScenePhase phase = ScenePhase::will;
    ParamsRef params{};       // may be null
    Scene* parent = nullptr;  // overlays: the scene beneath (valid during the call)
};

class Scene {
  public:
    virtual ~Scene() = default;
    virtual void create(SceneEvent&) {}
    virtual void show(SceneEvent&) {}
    virtual void hide(SceneEvent&) {}
    virtual void destroy(SceneEvent&) {}

    DisplayObject view() const { return view_; }
    const std::string& sceneName() const { return name_; }

  private:
    friend class Composer;
    DisplayObject view_;
    std::string name_;
};

using SceneFactory = std::function<std::unique_ptr<Scene>()>;

struct SceneOptions {
    Effect effect = Effect::none;
    double time = 500;
    ParamsRef params{};
    bool isModal = false;  // overlays
};

class Composer {
  public:
    Composer(Runtime& runtime, Display& display, Transitions& transitions, Input& input);
    ~Composer();
    Composer(const Composer&) = delete;
    Composer& operator=(const Composer&) = delete;

    void registerScene(const std::string& name, SceneFactory factory);
    bool isRegistered(const std::string& name) const;

    void gotoScene(const std::string& name, SceneOptions options = {});
    void showOverlay(const std::string& name, SceneOptions options = {});
    void hideOverlay(Effect effect = Effect::none, double time = 500);

    // Destroys a scene (destroy event, view removed). Deferred while its own event runs.
    void removeScene(const std::string& name);
    void removeHidden();

    std::string currentSceneName() const;  // "" before the first gotoScene
    std::string overlayName() const;       // "" when no overlay
    bool isOverlayModal() const;
    Scene* getScene(const std::string& name);
    bool isChanging() const;  // a scene effect is running

    // Calls hooks installed by the start-up around scene changes and overlays (analytics).
    using ChangeHook =
        std::function<void(const std::string& name, const SceneOptions&, bool overlay)>;
    void setChangeHook(ChangeHook hook) { hook_ = std::move(hook); }

    // Frame step: advances scene and overlay effects.
    void update();

  private:
    struct Entry {
        std::unique_ptr<Scene> scene{};
        int dispatching = 0;
        bool removePending = false;
    };
    struct Animation {
        bool active = false;
        Effect effect = Effect::none;
        double start = 0;
        double time = 0;
        std::string from{};  // scene leaving (scene changes)
        std::string to{};    // scene entering, or the overlay
        ParamsRef params{};
        bool hiding = false;  // overlays: true while hiding
    };

    bool ensure(const std::string& name, const ParamsRef& params, DisplayObject layer);
    void emit(const std::string& name, void (Scene::*fn)(SceneEvent&), ScenePhase phase,
              const ParamsRef& p, Scene* parent = nullptr);
    void destroyEntry(const std::string& name);
    void applyChange(double p);
    void applyOverlay(double p);
    void finishChange();
    void finishOverlay();
    void closeOverlayNow();
    void updateTouchGates();
    double now() const;

    Runtime& runtime_;
    Display& display_;
    Transitions& transitions_;
    Input& input_;
    std::map<std::string, SceneFactory> factories_;
    std::map<std::string, std::unique_ptr<Entry>> scenes_;
    std::string current_;
    std::string overlay_;
    bool overlayModal_ = false;
    ChangeHook hook_;
    Animation change_;
    Animation overlayAnim_;
};

}  // namespace tarvenon::platform
