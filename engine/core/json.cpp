#include "engine/core/json.h"

namespace ax {
namespace {

struct TooDeep {};

}  // namespace

nlohmann::json parseJson(std::string_view text, std::string* error, int maxDepth) {
  using json = nlohmann::json;
  // depth counts the containers around the one that starts: stop at the first that goes too far
  // rather than read the rest.
  json::parser_callback_t limit = [maxDepth](int depth, json::parse_event_t event, json&) {
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) && depth >= maxDepth)
      throw TooDeep{};
    return true;
  };
  try {
    return json::parse(text.begin(), text.end(), limit);
  } catch (const TooDeep&) {
    if (error) *error = "nested deeper than " + std::to_string(maxDepth) + " levels";
  } catch (const json::exception& e) {
    if (error) *error = e.what();
  }
  return json(json::value_t::discarded);
}

}  // namespace ax
