#include "game/session/UserData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/json.h"
#include "engine/core/number_text.h"
#include "engine/prefs/pref_store.h"
#include "game/core/Vesk.h"
#include "game/session/PrefStoreExt.h"

namespace {

using json = nlohmann::json;

// A stored value quoted in a log line, cut short so a huge text cannot flood the log.
std::string quote(const json& v) {
  std::string s = v.dump(-1, ' ', false, json::error_handler_t::replace);
  if (s.size() > 80) s = s.substr(0, 77) + "...";
  return s;
}

bool toInt32(const json& v, int32_t& out) {
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    out = static_cast<int32_t>(u);
    return true;
  }
  if (v.is_number_integer()) {
    int64_t i = v.get<int64_t>();
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(i);
    return true;
  }
  return false;
}

bool toFloat(const json& v, float& out) {
  if (!v.is_number()) return false;
  double d = v.get<double>();
  const double max = std::numeric_limits<float>::max();
  // The shortest text of the largest float reads back as a double just above it, still within
  // rounding distance (half a step, 2^103); beyond that the number does not fit a float.
  const double roundsToMax = max + std::ldexp(1.0, 103);
  if (!(std::fabs(d) < roundsToMax)) return false;
  out = static_cast<float>(std::clamp(d, -max, max));
  return true;
}

// Reads one field when present; a value of the wrong kind leaves the default and says so.
template <typename T, typename Convert>
void readField(const json& obj, const char* name, T& field, const char* kind, Convert convert) {
  auto it = obj.find(name);
  if (it == obj.end()) return;
  T value = field;
  if (convert(*it, value)) {
    field = std::move(value);
    return;
  }
  Vesk::LogWarning(std::string("Profile: field '") + name + "' holds " + quote(*it) + ", not " + kind +
                   "; it takes its default");
}

bool toBool(const json& v, bool& out) {
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

bool toIntList(const json& v, std::vector<int32_t>& out) {
  if (!v.is_array()) return false;
  std::vector<int32_t> list;
  list.reserve(v.size());
  for (const json& e : v) {
    int32_t i = 0;
    if (!toInt32(e, i)) return false;
    list.push_back(i);
  }
  out = std::move(list);
  return true;
}

bool toBoolList(const json& v, std::vector<bool>& out) {
  if (!v.is_array()) return false;
  std::vector<bool> list;
  list.reserve(v.size());
  for (const json& e : v) {
    if (!e.is_boolean()) return false;
    list.push_back(e.get<bool>());
  }
  out = std::move(list);
  return true;
}

// The float as the JSON number with the fewest digits that reads back to the same float
// (0.1f is written 0.1, not 0.10000000149011612).
json floatNumber(float f) {
  const std::string text = ax::shortestText(f);
  double d = f;
  ax::parseDouble(text.data(), text.data() + text.size(), d);
  return d;
}

}  // namespace

std::string UserData::ToJson() const {
  float fill = latestFill;
  if (!std::isfinite(fill)) {
    // JSON has no NaN or infinity; a broken fill would make the whole text unreadable.
    Vesk::LogWarning("Profile: latestFill is not a finite number; it is saved as 0");
    fill = 0.0f;
  }
  nlohmann::ordered_json j;
  j["sound"] = sound;
  j["vibrate"] = vibrate;
  j["BGM"] = BGM;
  j["tutorial"] = tutorial;
  j["saveStar"] = nlohmann::ordered_json::array();
  for (int32_t s : saveStar) j["saveStar"].push_back(s);
  j["skinUnlock"] = nlohmann::ordered_json::array();
  for (bool b : skinUnlock) j["skinUnlock"].push_back(b);
  j["skinUsed"] = skinUsed;
  j["totalSkin"] = totalSkin;
  j["completedHouse"] = completedHouse;
  j["latestFill"] = floatNumber(fill);
  j["savedWood"] = savedWood;
  j["randomHouse"] = randomHouse;
  j["level"] = level;
  j["money"] = money;
  return j.dump();
}

std::optional<UserData> UserData::FromJson(std::string_view text, std::string* whyNot) {
  std::string why;
  json j = ax::parseJson(text, &why);
  if (j.is_discarded()) {
    if (whyNot) *whyNot = why;
    return std::nullopt;
  }
  if (!j.is_object()) {
    if (whyNot) *whyNot = "the text is a JSON " + std::string(j.type_name()) + ", not an object";
    return std::nullopt;
  }
  UserData d;
  readField(j, "sound", d.sound, "a boolean", toBool);
  readField(j, "vibrate", d.vibrate, "a boolean", toBool);
  readField(j, "BGM", d.BGM, "a boolean", toBool);
  readField(j, "tutorial", d.tutorial, "a boolean", toBool);
  readField(j, "saveStar", d.saveStar, "a list of integers", toIntList);
  readField(j, "skinUnlock", d.skinUnlock, "a list of booleans", toBoolList);
  readField(j, "skinUsed", d.skinUsed, "a 32-bit integer", toInt32);
  readField(j, "totalSkin", d.totalSkin, "a 32-bit integer", toInt32);
  readField(j, "completedHouse", d.completedHouse, "a 32-bit integer", toInt32);
  readField(j, "latestFill", d.latestFill, "a float", toFloat);
  readField(j, "savedWood", d.savedWood, "a 32-bit integer", toInt32);
  readField(j, "randomHouse", d.randomHouse, "a 32-bit integer", toInt32);
  readField(j, "level", d.level, "a 32-bit integer", toInt32);
  readField(j, "money", d.money, "a 32-bit integer", toInt32);
  return d;
}

int UserData::Repair() {
  const UserData defaults;
  int repaired = 0;
  auto check = [&](const char* name, int32_t& field, int32_t def, bool ok, const char* table) {
    if (ok) return;
    Vesk::LogWarning(std::string("Profile: ") + name + " " + std::to_string(field) + " is outside " + table +
                     "; it is reset to " + std::to_string(def));
    field = def;
    ++repaired;
  };
  // The equipped skin indexes the six skins.
  check("skinUsed", skinUsed, defaults.skinUsed, skinUsed >= 0 && skinUsed < PrefStoreExt::SKIN_COUNT,
        "the skins 0 to 5");
  // The next house of the collection indexes its pictures and flags; 8 means all are built.
  check("randomHouse", randomHouse, defaults.randomHouse, randomHouse >= 0 && randomHouse <= PrefStoreExt::HOUSE_COUNT,
        "the houses 0 to 8");
  // Up to 8 it names a house template directly; above it the house is drawn at random.
  check("completedHouse", completedHouse, defaults.completedHouse, completedHouse >= 0,
        "the house templates (0 or more)");
  // Levels count from 1; a level below it would pick a stage that does not exist.
  check("level", level, defaults.level, level >= 1, "the levels (1 or more)");
  // Skins bought count from 0 to the five for sale; a count outside would make the price of the
  // next one negative (a purchase that pays) or beyond any balance.
  const int32_t skins = std::clamp<int32_t>(totalSkin, 0, PrefStoreExt::SKIN_COUNT - 1);
  if (skins != totalSkin) {
    Vesk::LogWarning("Profile: totalSkin " + std::to_string(totalSkin) +
                     " is outside the skins for sale (0 to 5); it is taken as " + std::to_string(skins));
    totalSkin = skins;
    ++repaired;
  }
  return repaired;
}

UserData UserData::Load() {
  ax::PrefStore& store = ax::PrefStore::main();
  const std::string& key = PrefStoreExt::DATA_KEY;
  std::string text = store.getString(key, "");
  std::string why;
  if (text.empty()) {
    // An empty text is a fresh start. A row the store could not read, or a number under the key
    // (a string read yields the fallback), cannot be the profile: it is kept aside like an
    // unreadable text before the first save replaces it.
    if (auto raw = store.unreadableValue(key)) {
      text = raw->bytes;
      why = "it is stored as " + raw->storage + " under the type '" + raw->type + "'";
    } else if (store.hasKey(key) && store.getString(key, "-") == "-") {
      float f = store.getFloat(key, std::nanf(""));
      text = std::isnan(f) ? std::to_string(store.getInt(key)) : floatNumber(f).dump();
      why = "it is a number, not a text";
    } else {
      return UserData{};
    }
  } else {
    std::optional<UserData> parsed = FromJson(text, &why);
    if (parsed) {
      parsed->Repair();
      return *parsed;
    }
  }
  std::string keptWhy;
  std::string kept = PrefStoreExt::KeepAside("profile", "json", text, keptWhy);
  std::string head = "Profile: the saved profile cannot be read (" + why + "); starting on a fresh profile; ";
  if (!kept.empty()) {
    Vesk::LogError(head + "the unreadable value is kept in " + kept);
  } else {
    // The store itself still holds it until the next save; the log keeps what a line can hold.
    constexpr size_t kShown = 4096;
    std::string shown = text.size() <= kShown
                            ? text
                            : text.substr(0, kShown) + "... (" + std::to_string(text.size()) + " bytes in all)";
    Vesk::LogError(head + "it could not be kept in a file (" + keptWhy + "), so here it is: " + shown);
  }
  return UserData{};
}

void UserData::Save() const {
  ax::PrefStore& store = ax::PrefStore::main();
  store.setString(PrefStoreExt::DATA_KEY, ToJson());
  store.flush();
}
