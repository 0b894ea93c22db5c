/*
 * Reads files under one root directory and turns them into shared assets or template objects, each
 * cached by path until the cache is cleared. A load either runs directly on the caller or goes as
 * an AsyncLoad job to one worker thread, which reads, and for some kinds parses or decodes, before
 * raising the job's ready flag. The caller's thread then finishes the job in AssetRequest::isDone,
 * where results enter the cache and failures are logged. Decoders must be registered before their
 * kind is loaded, and the cache has no lock, so it belongs to the main thread alone.
 */
#include "engine/assets/asset_store.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>
#include <unordered_map>

#include "engine/assets/assets_init.h"
#include "engine/assets/template_reader.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace fs = std::filesystem;

namespace ax {

// One load's state, shared by the worker's queue, the prefetch table and any request holding it,
// so it outlives whichever lets go first. Up to the push the main thread fills in what to load;
// after that it must leave the plain fields alone until ready is true, since only that flag orders
// the two threads.
struct AsyncLoad {
  std::string path;
  bool isTemplate = false;
  // Stays void for a template, which matches the key templates have in the prefetch table.
  std::type_index type = typeid(void);
  std::string ending;
  // Set for a kind whose decoder runs on the worker: its file's "kind" and the decoder.
  std::string jsonKind;
  AssetStore::ErasedDecoder backgroundDecode;
  // Written by the worker, read by the main thread once ready is set.
  std::atomic<bool> ready{false};
  std::optional<std::vector<uint8_t>> bytes;
  nlohmann::json doc;
  std::string parseError;
  bool parsed = false;
  bool decoded = false;  // the worker ran the decoder: its result, reason and kind check follow
  // Moved out when the request is finished, so it is read once; asset is the lasting result.
  std::shared_ptr<void> decodedAsset;
  std::string decodeError;
  bool wrongKind = false;
  // Main thread only.
  bool finalized = false;
  ObjectId templ;
  std::shared_ptr<void> asset;
};

namespace {

// Borrows the bytes without copying: the vector must outlive the view.
std::string_view textOf(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct Kind {
  std::string ending;
  std::string jsonKind;
  AssetStore::ErasedDecoder decode;
  bool background = false;
};

// The kind check of a ".json" kind, then the decoder: from either thread.
std::shared_ptr<void> decodeAs(const std::string& ending, const std::string& jsonKind,
                               const AssetStore::ErasedDecoder& decode, const std::string& path,
                               const std::vector<uint8_t>& bytes, std::string& error, bool& wrongKind) {
  wrongKind = false;
  if (ending == ".json" && !jsonKind.empty()) {
    nlohmann::json doc = parseJson(textOf(bytes));
    std::string kind = doc.is_object() && doc.contains("kind") && doc["kind"].is_string()
                           ? doc["kind"].get<std::string>()
                           : std::string();
    // Text embedded in another file carries a path such as "Menu (inline)" and needs no "kind" of
    // its own. The suffix is 9 characters long, so the size test also demands something before it.
    bool inlineText = path.size() > 9 && path.ends_with(" (inline)");
    if (!inlineText && kind != jsonKind) {
      wrongKind = true;
      return nullptr;
    }
  }
  return decode(bytes, path, error);
}

std::string& rootDir() {
  static std::string r = "assets";
  return r;
}

std::map<std::type_index, Kind>& kinds() {
  static std::map<std::type_index, Kind> k;
  return k;
}

// Templates are kept as object ids, not pointers, so one destroyed elsewhere is noticed at the
// next lookup. Assets are keyed by type as well as path, as one path may be loaded as two kinds.
// The bad sets remember content that failed to decode or build, so that it is neither retried nor
// logged again; a missing file is not recorded in them.
struct Cache {
  std::unordered_map<std::string, ObjectId> templates;
  std::set<std::string> badTemplates;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> assets;
  std::set<std::pair<std::type_index, std::string>> badAssets;
  // Reads started ahead of their request, each waiting for its one taker (templates under void).
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<AsyncLoad>> prefetched;
};
Cache& cache() {
  static Cache c;
  return c;
}

// With the manual clock (headless runs, tests) a poll waits for the worker, so
// a load always lands on the same frame and the run repeats itself exactly.
bool waitForWorker = true;

}  // namespace

// Every new world starts with an empty cache, because template objects must not carry over from an
// earlier world. The waiting rule is chosen afresh too: a headless world waits for the worker, any
// other polls.
void registerAssetStoreResets() {
  World::onWorldCreated([] {
    AssetStore::clearCache();
    waitForWorker = World::current() && World::current()->headless();
  });
}

namespace {

// One background thread reads (and for JSON, parses) files in request order. A browser build
// without threads (they need a page served cross-origin isolated) reads each file as it is
// queued instead: the same order and the same results, only not ahead of time.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kReadAhead = false;
#else
constexpr bool kReadAhead = true;
#endif
class Worker {
 public:
  // Raising the flag under the mutex keeps the worker from missing it between testing its
  // condition and going to sleep. The job in hand is completed before the join returns; jobs still
  // queued are abandoned and never become ready.
  ~Worker() {
    {
      std::lock_guard l(m_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  // The thread is started by the first job, so a program that loads nothing in the background has
  // none. Without read-ahead the job is complete when this returns, and the mutex must not be held
  // here because load takes it itself.
  void push(std::shared_ptr<AsyncLoad> job) {
    if (!kReadAhead) {
      load(*job);
      return;
    }
    {
      std::lock_guard l(m_);
      queue_.push_back(std::move(job));
      if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    cv_.notify_all();
  }
  void drain() {
    std::unique_lock l(m_);
    // Both tests are needed: a job being loaded has already left the queue. Since run pops it and
    // sets busy_ under one lock, no job can slip between the two.
    idle_.wait(l, [&] { return queue_.empty() && !busy_; });
  }
  // Only for a job that was pushed and not taken back; any other would never become ready and the
  // wait would not end.
  void waitFor(const AsyncLoad& job) {
    std::unique_lock l(m_);
    idle_.wait(l, [&] { return job.ready.load(); });
  }
  // Takes a job out of the queue if the worker has not started it; false when it has.
  bool takeBack(const std::shared_ptr<AsyncLoad>& job) {
    std::lock_guard l(m_);
    auto it = std::find(queue_.begin(), queue_.end(), job);
    if (it == queue_.end()) return false;
    queue_.erase(it);
    return true;
  }

 private:
  void run() {
    for (;;) {
      std::shared_ptr<AsyncLoad> job;
      {
        std::unique_lock l(m_);
        cv_.wait(l, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
      }
      // Runs with the mutex released, so the main thread can queue or take back jobs during a slow
      // read.
      load(*job);
    }
  }
  // A missing file leaves bytes empty and skips both branches, yet the job still becomes ready:
  // ready means finished, not succeeded.
  void load(AsyncLoad& job) {
    job.bytes = AssetStore::readFile(job.path, job.ending);
    if (job.bytes && job.backgroundDecode) {
      job.decodedAsset = decodeAs(job.ending, job.jsonKind, job.backgroundDecode, job.path, *job.bytes, job.decodeError,
                                  job.wrongKind);
      // Set even when the decoder returned null, so that isDone reports this failure instead of
      // decoding a second time.
      job.decoded = true;
    } else if (job.bytes && job.ending == ".json") {
      job.doc = parseJson(textOf(*job.bytes), &job.parseError);
      job.parsed = true;
    }
    {
      // The results above are written before ready, which publishes them. Changing ready and busy_
      // under the mutex ensures that a thread about to wait in drain or waitFor cannot miss the
      // notification.
      std::lock_guard l(m_);
      job.ready = true;
      busy_ = false;
    }
    idle_.notify_all();
  }
  std::mutex m_;
  std::condition_variable cv_, idle_;
  std::deque<std::shared_ptr<AsyncLoad>> queue_;
  std::thread thread_;
  bool stop_ = false, busy_ = false;
};

Worker& worker() {
  static Worker w;
  return w;
}

// Null both for a path never built and for a template destroyed since; in the second case the next
// build overwrites the stale id.
GameObject* cachedTemplate(const std::string& path) {
  auto it = cache().templates.find(path);
  if (it == cache().templates.end()) return nullptr;
  Object* o = Object::find(it->second);
  return o ? static_cast<GameObject*>(o) : nullptr;
}

GameObject* finishTemplate(const std::string& path, const nlohmann::json& doc, const std::string& parseError,
                           const std::vector<std::string>& chain, std::string& error) {
  // Checked again although callers may have looked already: two requests for one path can both be
  // under way, and the second must get the first one's object rather than build a twin.
  if (GameObject* c = cachedTemplate(path)) return c;
  if (cache().badTemplates.count(path)) {
    error = "template '" + path + "' could not be read earlier";
    return nullptr;
  }
  GameObject* t = nullptr;
  if (doc.is_discarded()) {
    error = "not valid JSON (" + parseError + ")";
  } else {
    TemplateReader reader(path, chain);
    t = reader.build(doc, error);
  }
  if (!t) {
    cache().badTemplates.insert(path);
    log::warning("template \"" + AssetStore::root() + "/" + path + ".json\" cannot be used: " + error);
    return nullptr;
  }
  cache().templates[path] = t->id();
  return t;
}

}  // namespace

// The worker reads the root for each file without a lock, so change it only while no load is under
// way. Cache keys hold relative paths, so assets from the old root keep being served until
// clearCache.
void AssetStore::setRoot(const std::string& dir) { rootDir() = dir; }
const std::string& AssetStore::root() { return rootDir(); }

std::string AssetStore::defaultRoot(const std::string& argv0) {
#ifdef __EMSCRIPTEN__
  // The browser build packs the store at /assets of its file system (cmake/web_targets.cmake);
  // argv[0] there names no file (a page) or one of the host's (node).
  (void)argv0;
  return "/assets";
#else
  std::error_code ec;
  fs::path exe = fs::weakly_canonical(fs::path(argv0), ec);
  // Where the system offers this link it replaces argv[0], which may be a bare command name found
  // through the search path and would then resolve against the working directory. With
  // /opt/game/bin/run the folder tried next is /opt/game/bin/assets.
  if (fs::path p = fs::read_symlink("/proc/self/exe", ec); !ec) exe = p;
  fs::path beside = exe.parent_path() / "assets";
  if (fs::is_directory(beside, ec)) return beside.string();
#ifdef AX_DEFAULT_ASSETS
  return AX_DEFAULT_ASSETS;
#else
  return "assets";
#endif
#endif
}

// Accepts a relative path of non-empty parts joined by single slashes: "Textures/UI/coin" passes,
// while "/a", "a//b" and "../a" are refused.
bool AssetStore::isSafePath(std::string_view path) {
  if (path.empty() || path.size() > 1024) return false;
  if (path.front() == '/' || path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos ||
      path.find(':') != std::string_view::npos)
    return false;
  size_t start = 0;
  // The bound includes the end so that a trailing slash is caught: for "a/" the slash at 1 moves
  // start to 2, equal to the size, and the last part comes out empty.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    // Unsigned, because the bytes of non-ASCII UTF-8 characters would be negative in a signed char
    // and be refused as control characters.
    for (unsigned char ch : part)
      if (ch < 0x20) return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

// Called from both threads. An empty file gives an empty vector, which callers treat as found;
// nullopt stands for a refused path, a missing file or one that cannot be opened.
std::optional<std::vector<uint8_t>> AssetStore::readFile(std::string_view path, std::string_view ending) {
  if (!isSafePath(path)) return std::nullopt;
  std::string file = root() + "/" + std::string(path) + std::string(ending);
  std::error_code ec;
  // Keeps directories out, which on some systems open as a stream without an error.
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes;
}

// Drops the reason for a failure: a missing file gives null silently, while a template that fails
// to build has been logged by finishTemplate.
GameObject* AssetStore::loadTemplate(const std::string& path) {
  std::string error;
  return loadTemplateChained(path, {}, error);
}

GameObject* AssetStore::loadTemplateChained(const std::string& path, const std::vector<std::string>& chain,
                                            std::string& error) {
  if (GameObject* c = cachedTemplate(path)) return c;
  auto bytes = readFile(path, ".json");
  if (!bytes) {
    error = "template '" + path + "' not found";
    return nullptr;
  }
  std::string parseError;
  nlohmann::json doc = parseJson(textOf(*bytes), &parseError);
  // Unparsable text and objects without a "kind" go on to finishTemplate, which logs and remembers
  // what it cannot use.
  if (!doc.is_discarded() && doc.is_object() && doc.contains("kind") && doc["kind"] != "template") {
    error = "'" + path + "' is not a template";
    return nullptr;  // another kind of asset: none, quietly
  }
  return finishTemplate(path, doc, parseError, chain, error);
}

// Caches under the given path like a file load, so if that path is already cached the bytes are
// ignored and the existing template is returned.
GameObject* AssetStore::buildTemplate(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  std::string parseError;
  nlohmann::json doc = parseJson(textOf(bytes), &parseError);
  return finishTemplate(path, doc, parseError, {}, error);
}

void AssetStore::registerErased(std::type_index type, std::string ending, std::string jsonKind, ErasedDecoder d,
                                bool background) {
  kinds()[type] = {std::move(ending), std::move(jsonKind), std::move(d), background};
}

// Empty means the type is not registered, and callers rely on that, so a kind needs a non-empty
// ending.
std::string AssetStore::endingOf(std::type_index type) {
  auto it = kinds().find(type);
  return it == kinds().end() ? std::string() : it->second.ending;
}

// Replaces whatever was cached, and wins over an earlier failure too, since loadErased looks at
// the assets before the bad set.
void AssetStore::provideErased(std::type_index type, const std::string& path, std::shared_ptr<void> asset) {
  cache().assets[{type, path}] = std::move(asset);
}

std::shared_ptr<void> AssetStore::decodeErased(std::type_index type, const std::string& path,
                                               const std::vector<uint8_t>& bytes, std::string& error, bool& wrongKind) {
  wrongKind = false;
  auto it = kinds().find(type);
  if (it == kinds().end()) {
    error = "no decoder for this asset kind";
    return nullptr;
  }
  return decodeAs(it->second.ending, it->second.jsonKind, it->second.decode, path, bytes, error, wrongKind);
}

static std::shared_ptr<AsyncLoad> takePrefetched(std::type_index type, const std::string& path);

std::shared_ptr<void> AssetStore::loadErased(std::type_index type, const std::string& path) {
  auto key = std::make_pair(type, path);
  if (auto it = cache().assets.find(key); it != cache().assets.end()) return it->second;
  if (cache().badAssets.count(key)) return nullptr;
  // A prefetch the worker is on (or has done) is finished rather than read twice; one it has not
  // started yet is dropped and read here.
  if (std::shared_ptr<AsyncLoad> job = takePrefetched(type, path); job && !worker().takeBack(job)) {
    // The explicit wait is needed because isDone merely returns false for an unfinished job when
    // polling does not wait. The temporary request then caches the result and logs any failure,
    // just as for an asynchronous load.
    worker().waitFor(*job);
    AssetRequest taken(job);
    taken.isDone();
    return job->asset;
  }
  std::string ending = endingOf(type);
  if (ending.empty()) {
    log::error("asset '" + path + "': no decoder registered for its kind");
    return nullptr;
  }
  auto bytes = readFile(path, ending);
  // Not remembered as bad, so a file that appears later is found by the next call.
  if (!bytes) return nullptr;
  std::string error;
  bool wrongKind = false;
  auto asset = decodeErased(type, path, *bytes, error, wrongKind);
  if (!asset) {
    cache().badAssets.insert(key);
    if (!wrongKind) log::warning("asset \"" + root() + "/" + path + ending + "\" cannot be used: " + error);
    return nullptr;
  }
  cache().assets[key] = asset;
  return asset;
}

// A kind with a background decoder hands it to the job, so the worker never reads the kind table.
static void decodeInBackgroundIfAllowed(AsyncLoad& job) {
  auto it = kinds().find(job.type);
  if (it == kinds().end() || !it->second.background) return;
  job.jsonKind = it->second.jsonKind;
  job.backgroundDecode = it->second.decode;
}

// Removes the entry, so a prefetch serves one taker; a later request for the same path queues a
// job of its own.
static std::shared_ptr<AsyncLoad> takePrefetched(std::type_index type, const std::string& path) {
  auto it = cache().prefetched.find({type, path});
  if (it == cache().prefetched.end()) return nullptr;
  std::shared_ptr<AsyncLoad> job = std::move(it->second);
  cache().prefetched.erase(it);
  return job;
}

void AssetStore::prefetchTemplate(const std::string& path) {
  auto key = std::make_pair(std::type_index(typeid(void)), path);
  if (cache().prefetched.count(key) || cachedTemplate(path)) return;
  auto job = std::make_shared<AsyncLoad>();
  job->path = path;
  job->isTemplate = true;
  job->ending = ".json";
  worker().push(job);
  cache().prefetched[key] = std::move(job);
}

void AssetStore::prefetchErased(std::type_index type, const std::string& path) {
  auto key = std::make_pair(type, path);
  std::string ending = endingOf(type);
  if (ending.empty() || cache().prefetched.count(key) || cache().assets.count(key)) return;
  auto job = std::make_shared<AsyncLoad>();
  job->path = path;
  job->type = type;
  job->ending = std::move(ending);
  // Must come before the push, after which the worker may already be reading these fields.
  decodeInBackgroundIfAllowed(*job);
  worker().push(job);
  cache().prefetched[key] = std::move(job);
}

AssetRequest AssetStore::requestTemplate(const std::string& path) {
  if (auto job = takePrefetched(typeid(void), path)) return AssetRequest(std::move(job));
  auto job = std::make_shared<AsyncLoad>();
  job->path = path;
  job->isTemplate = true;
  job->ending = ".json";
  worker().push(job);
  return AssetRequest(job);
}

AssetRequest AssetStore::requestErased(std::type_index type, const std::string& path) {
  if (auto job = takePrefetched(type, path)) return AssetRequest(std::move(job));
  auto job = std::make_shared<AsyncLoad>();
  job->path = path;
  job->type = type;
  job->ending = endingOf(type);
  if (job->ending.empty()) {
    log::error("asset '" + path + "': no decoder registered for its kind");
    // Never queued, so it is marked ready by hand; isDone then finds no bytes and reports a
    // finished request without an asset, instead of waiting for the worker.
    job->ready = true;
  } else {
    decodeInBackgroundIfAllowed(*job);
    worker().push(job);
  }
  return AssetRequest(job);
}

// Requests already handed out keep their own jobs and will put their results into the new cache
// when finished. Dropped prefetches are still read if queued, but nobody takes the result.
void AssetStore::clearCache() {
  World* w = World::current();
  for (auto& [path, id] : cache().templates)
    if (Object* o = Object::find(id); o && w) w->discardTemplate(static_cast<GameObject*>(o));
  cache() = Cache{};
}

// Waits for the worker only: results reach the cache later, when each request is asked whether it
// is done.
void AssetStore::drain() { worker().drain(); }

// The first call that finds the job ready also finishes it: it builds or decodes, fills the cache
// and logs. It therefore belongs on the main thread and can take noticeable time; later calls
// return at once. True says nothing of success.
bool AssetRequest::isDone() const {
  if (!s_) return true;
  if (!s_->ready.load() && waitForWorker) worker().waitFor(*s_);
  if (!s_->ready.load()) return false;
  if (s_->finalized) return true;
  s_->finalized = true;
  AsyncLoad& j = *s_;
  if (!j.bytes) return true;
  if (j.isTemplate) {
    if (j.doc.is_object() && j.doc.contains("kind") && j.doc["kind"] != "template") return true;
    std::string error;
    if (GameObject* t = finishTemplate(j.path, j.doc, j.parseError, {}, error)) j.templ = t->id();
    return true;
  }
  auto key = std::make_pair(j.type, j.path);
  // A direct load or another request may have supplied this asset in the meantime. Using that one
  // keeps a single shared instance per key, and the worker's copy is dropped.
  if (auto it = cache().assets.find(key); it != cache().assets.end()) {
    j.asset = it->second;
    return true;
  }
  std::string error;
  bool wrongKind = false;
  if (j.decoded) {
    j.asset = std::move(j.decodedAsset);
    error = std::move(j.decodeError);
    wrongKind = j.wrongKind;
  } else {
    j.asset = AssetStore::decodeErased(j.type, j.path, *j.bytes, error, wrongKind);
  }
  if (j.asset) {
    cache().assets[key] = j.asset;
  } else {
    cache().badAssets.insert(key);
    if (!wrongKind)
      log::warning("asset \"" + AssetStore::root() + "/" + j.path + j.ending + "\" cannot be used: " + error);
  }
  return true;
}

// Looks the object up by id on each call, so it gives null once the template has been destroyed,
// even if an earlier call succeeded.
GameObject* AssetRequest::asTemplate() const {
  if (!s_ || !isDone() || !s_->isTemplate) return nullptr;
  Object* o = Object::find(s_->templ);
  return o ? static_cast<GameObject*>(o) : nullptr;
}

std::shared_ptr<void> AssetRequest::erased(std::type_index type) const {
  // The type must match exactly, because the pointer is untyped and nothing after this could
  // notice a wrong cast.
  if (!s_ || !isDone() || s_->isTemplate || s_->type != type) return nullptr;
  return s_->asset;
}

const std::string& AssetRequest::path() const {
  // Gives an empty request something lasting to return a reference to.
  static const std::string none;
  return s_ ? s_->path : none;
}

}  // namespace ax
