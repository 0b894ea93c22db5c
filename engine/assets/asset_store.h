#pragma once
// The read-only asset store: files under one root folder, named by resource
// paths such as "Prefabs/UI/Loading". The kind decides the file's ending:
// templates, materials and meshes are JSON (".json", told apart by their
// "kind" member), sound clips ".wav", images ".png", fonts ".ttf".
//
// Paths are confined to the root: absolute paths, "..", backslashes, NUL
// bytes and empty parts are "not found" and never opened.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace ax {

class GameObject;
class AssetStore;

/// Decodes the bytes of one file into an asset; nullptr with a reason on bad data.
template <class A>
using AssetDecoder =
    std::function<std::shared_ptr<A>(const std::vector<uint8_t>& bytes, const std::string& path, std::string& error)>;

struct AsyncLoad;

/// A background load. Poll isDone() from the main thread; the result is typed:
/// an asset of another kind than the one asked for reads as none.
class AssetRequest {
 public:
  AssetRequest() = default;
  explicit AssetRequest(std::shared_ptr<AsyncLoad> s) : s_(std::move(s)) {}
  /// True once the load finished (found or not). Finishing touches run here, on the main thread.
  bool isDone() const;
  /// The loaded template (the stored original, not a copy), or nullptr.
  GameObject* asTemplate() const;
  template <class A>
  std::shared_ptr<A> as() const {
    return std::static_pointer_cast<A>(erased(typeid(A)));
  }
  const std::string& path() const;

 private:
  std::shared_ptr<void> erased(std::type_index type) const;
  std::shared_ptr<AsyncLoad> s_;
};

class AssetStore {
 public:
  /// Sets the folder that holds the assets.
  static void setRoot(const std::string& dir);
  static const std::string& root();
  /// The assets folder next to the executable, else the source tree's.
  static std::string defaultRoot(const std::string& argv0);

  /// True when a resource path may be opened (see the confinement rules above).
  static bool isSafePath(std::string_view path);
  /// Reads root/path+ending; nullopt when unsafe or missing.
  static std::optional<std::vector<uint8_t>> readFile(std::string_view path, std::string_view ending);

  /// The template stored at path (loaded once per world and cached), or nullptr.
  /// A malformed template is logged once as a warning naming the file and the reason.
  static GameObject* loadTemplate(const std::string& path);
  /// A typed asset at path, cached; nullptr when missing, malformed or of another kind.
  /// A prefetch of it not taken yet is taken here (waited for if the worker is on it).
  template <class A>
  static std::shared_ptr<A> load(const std::string& path) {
    return std::static_pointer_cast<A>(loadErased(typeid(A), path));
  }
  /// Starts a background load of a template.
  static AssetRequest requestTemplate(const std::string& path);
  template <class A>
  static AssetRequest request(const std::string& path) {
    return requestErased(typeid(A), path);
  }
  /// Starts reading a template's file in the background ahead of its request: the next
  /// requestTemplate of that path takes over the read (done already, if the worker got there).
  static void prefetchTemplate(const std::string& path);
  /// The same for a typed asset; the next request<A> of the path takes it over.
  template <class A>
  static void prefetch(const std::string& path) {
    prefetchErased(typeid(A), path);
  }

  /// Declares how an asset type is stored: its file ending and decoder.
  /// For ".json" kinds, jsonKind is the value of the file's "kind" member.
  /// A background decoder runs on the loading thread for requests and prefetches of its kind,
  /// so it may use nothing but its bytes, AssetStore::readFile and thread-safe helpers (no
  /// world, no scene, no GPU); the others run on the main thread when a request is polled.
  template <class A>
  static void registerKind(std::string ending, std::string jsonKind, AssetDecoder<A> decoder, bool background = false) {
    registerErased(
        typeid(A), std::move(ending), std::move(jsonKind),
        [decoder](const std::vector<uint8_t>& b, const std::string& p, std::string& e) {
          return std::static_pointer_cast<void>(decoder(b, p, e));
        },
        background);
  }
  /// Puts an asset in the cache under a path (built-in meshes, test fixtures).
  template <class A>
  static void provide(const std::string& path, std::shared_ptr<A> asset) {
    provideErased(typeid(A), path, std::move(asset));
  }
  /// Forgets every cached asset (a new world does this).
  static void clearCache();
  /// Waits for the background worker to go idle (tests).
  static void drain();

  // Internal: used by requests, the template reader and the decoders.
  using ErasedDecoder =
      std::function<std::shared_ptr<void>(const std::vector<uint8_t>&, const std::string&, std::string&)>;
  static std::shared_ptr<void> loadErased(std::type_index type, const std::string& path);
  static AssetRequest requestErased(std::type_index type, const std::string& path);
  static void prefetchErased(std::type_index type, const std::string& path);
  static void registerErased(std::type_index type, std::string ending, std::string jsonKind, ErasedDecoder d,
                             bool background = false);
  static void provideErased(std::type_index type, const std::string& path, std::shared_ptr<void> asset);
  /// Builds a template from already read bytes (main thread); nullptr with a reason.
  static GameObject* buildTemplate(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
  static std::shared_ptr<void> decodeErased(std::type_index type, const std::string& path,
                                            const std::vector<uint8_t>& bytes, std::string& error, bool& wrongKind);
  static std::string endingOf(std::type_index type);
  /// loadTemplate for nested templates: chain lists the templates being built (cycle check).
  static GameObject* loadTemplateChained(const std::string& path, const std::vector<std::string>& chain,
                                         std::string& error);
};

}  // namespace ax
