/*
 * Turns a pointer to a member into type-erased functions that read the member from JSON, copy it
 * between instances and, for reference types, list the ids it holds. The member's type picks the
 * FieldIO and FieldRefs versions at compile time, and the vector, array and record versions call
 * FieldIO again for their parts. A failed read returns false with the reason in err, and
 * containers put an index or field name in front of it on the way out. Object paths are only
 * queued while reading, so a destination must stay in place until they are resolved. The macros at
 * the end build the field lists from member names.
 */
#pragma once
// How each kind of designer field is read from a template and copied with an
// instance. Included only by the .cpp files that register components.
#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"

namespace ax {

// Holds a reference, not a copy, so it must not outlive the JSON value it was built from.
struct JsonValue {
  const nlohmann::json& j;
};

/// What reading a designer field needs from the template being built: object paths resolved
/// once the whole tree exists, nested templates and assets. The template reader provides it.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  /// Resolves an object path once the whole tree exists; set returns false when the target does not fit.
  virtual void deferObject(std::string path, std::function<bool(GameObject*)> set) = 0;
  /// A nested template (cycles are refused).
  virtual GameObject* loadTemplate(const std::string& path, std::string& error) = 0;
  template <class A>
  std::shared_ptr<A> loadAsset(const std::string& path, std::string& error) {
    // A virtual function cannot be a template, so the type travels as typeid(A) and the result
    // comes back as void. The cast is unchecked: an override must return null or a pointer that
    // was made from an A.
    return std::static_pointer_cast<A>(loadErased(typeid(A), path, error));
  }
  template <class A>
  std::shared_ptr<A> inlineAsset(const nlohmann::json& j, std::string& error) {
    return std::static_pointer_cast<A>(inlineErased(typeid(A), j, error));
  }

 protected:
  virtual std::shared_ptr<void> loadErased(std::type_index type, const std::string& path, std::string& error) = 0;
  virtual std::shared_ptr<void> inlineErased(std::type_index type, const nlohmann::json& j, std::string& error) = 0;
};

// Declared without a body, so registering a member of an unsupported type fails to compile. The
// second parameter exists for the versions below that are chosen by a condition on the type.
template <class V, class = void>
struct FieldIO;

namespace detail {
// Demands exactly n numbers and writes them as it goes: for [1, "a"] with n = 2, out[0] is already
// 1 when the read fails.
inline bool readFloats(const nlohmann::json& j, float* out, size_t n, std::string& err) {
  if (!j.is_array() || j.size() != n) {
    err = "expected an array of " + std::to_string(n) + " numbers";
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) {
      err = "expected numbers";
      return false;
    }
    out[i] = j[i].get<float>();
  }
  return true;
}
}  // namespace detail

template <>
struct FieldIO<bool> {
  static bool read(bool& d, const nlohmann::json& j, FieldContext&, std::string& err) {
    // The comma expression sets err and returns false in one statement. Numbers such as 0 and 1
    // are refused.
    if (!j.is_boolean()) return err = "expected true or false", false;
    d = j.get<bool>();
    return true;
  }
  static void copy(bool& d, const bool& s, const RemapTable&) { d = s; }
};

// bool counts as arithmetic too, so it is excluded here and keeps its own version, which accepts
// only true or false.
template <class V>
struct FieldIO<V, std::enable_if_t<std::is_arithmetic_v<V> && !std::is_same_v<V, bool>>> {
  static bool read(V& d, const nlohmann::json& j, FieldContext&, std::string& err) {
    if (!j.is_number()) return err = "expected a number", false;
    if constexpr (std::is_integral_v<V>) {
      // The parser stores 3.0 as a floating-point number, so it is refused for an integer member,
      // while 3 is accepted for a float one.
      if (!j.is_number_integer()) return err = "expected a whole number", false;
    }
    d = j.get<V>();
    return true;
  }
  static void copy(V& d, const V& s, const RemapTable&) { d = s; }
};

// Templates hold the enumerator's number and names are refused, so renumbering an enumeration
// changes what existing templates mean.
template <class V>
struct FieldIO<V, std::enable_if_t<std::is_enum_v<V>>> {
  static bool read(V& d, const nlohmann::json& j, FieldContext&, std::string& err) {
    if (!j.is_number_integer()) return err = "expected the enumeration's number", false;
    d = static_cast<V>(j.get<int>());
    return true;
  }
  static void copy(V& d, const V& s, const RemapTable&) { d = s; }
};

template <>
struct FieldIO<std::string> {
  static bool read(std::string& d, const nlohmann::json& j, FieldContext&, std::string& err) {
    if (!j.is_string()) return err = "expected a string", false;
    d = j.get<std::string>();
    return true;
  }
  static void copy(std::string& d, const std::string& s, const RemapTable&) { d = s; }
};

template <>
struct FieldIO<Vec2> {
  static bool read(Vec2& d, const nlohmann::json& j, FieldContext&, std::string& err) {
    return detail::readFloats(j, &d.x, 2, err);
  }
  static void copy(Vec2& d, const Vec2& s, const RemapTable&) { d = s; }
};

template <>
struct FieldIO<Vec3> {
  static bool read(Vec3& d, const nlohmann::json& j, FieldContext&, std::string& err) {
    // Read into a local array first, so that a bad element leaves d as it was.
    float f[3];
    if (!detail::readFloats(j, f, 3, err)) return false;
    d = {f[0], f[1], f[2]};
    return true;
  }
  static void copy(Vec3& d, const Vec3& s, const RemapTable&) { d = s; }
};

template <>
struct FieldIO<Quat> {
  // Euler degrees [x, y, z], or a quaternion [x, y, z, w].
  static bool read(Quat& d, const nlohmann::json& j, FieldContext&, std::string& err) {
    float f[4];
    // The element count alone decides the form. Four numbers are normalized, so [0, 0, 0, 2] gives
    // the same rotation as [0, 0, 0, 1].
    if (j.is_array() && j.size() == 4) {
      if (!detail::readFloats(j, f, 4, err)) return false;
      d = Quat{f[0], f[1], f[2], f[3]}.normalized();
      return true;
    }
    // Replaces the message from readFloats, so a wrong length and a non-number both report the
    // expected form.
    if (!detail::readFloats(j, f, 3, err)) return err = "expected euler angles [x, y, z]", false;
    d = Quat::euler(f[0], f[1], f[2]);
    return true;
  }
  static void copy(Quat& d, const Quat& s, const RemapTable&) { d = s; }
};

/// Reads "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] in 0..1.
bool readColor(Color& d, const nlohmann::json& j, std::string& err);

template <>
struct FieldIO<Color> {
  static bool read(Color& d, const nlohmann::json& j, FieldContext&, std::string& err) { return readColor(d, j, err); }
  static void copy(Color& d, const Color& s, const RemapTable&) { d = s; }
};

template <>
struct FieldIO<Ref<GameObject>> {
  // "path/in/template" for an object of the same template; {"asset": "..."} for a template asset.
  static bool read(Ref<GameObject>& d, const nlohmann::json& j, FieldContext& r, std::string& err) {
    if (j.is_null()) return d = nullptr, true;
    // An object without a string under "asset" falls through to the path check below and is
    // refused there.
    if (j.is_object() && j.contains("asset") && j["asset"].is_string()) {
      GameObject* t = r.loadTemplate(j["asset"].get<std::string>(), err);
      if (!t) return false;
      d = t;
      return true;
    }
    if (!j.is_string()) return err = "expected an object path", false;
    // The named object may not exist yet, so read succeeds before the reference is set. The setter
    // captures d by reference: the component or container element holding it must not move or be
    // destroyed until the setter has run.
    r.deferObject(j.get<std::string>(), [&d](GameObject* g) {
      d = g;
      return true;
    });
    return true;
  }
  static void copy(Ref<GameObject>& d, const Ref<GameObject>& s, const RemapTable& m) {
    // The id goes through the remap table instead of being copied as it is, so that a reference to
    // an object inside the source can lead to its counterpart in the copy.
    d = Ref<GameObject>::fromId(m(s.id()));
  }
};

template <class T>
struct FieldIO<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  // "path/in/template" naming the object that carries the component.
  static bool read(Ref<T>& d, const nlohmann::json& j, FieldContext& r, std::string& err) {
    if (j.is_null()) return d = nullptr, true;
    if (!j.is_string()) return err = "expected an object path", false;
    // Unlike the GameObject version, this setter reports failure when the object is missing or
    // carries no T, and it leaves the reference null then.
    r.deferObject(j.get<std::string>(), [&d](GameObject* g) {
      T* c = g ? g->getComponent<T>() : nullptr;
      d = c;
      return c != nullptr;
    });
    return true;
  }
  static void copy(Ref<T>& d, const Ref<T>& s, const RemapTable& m) { d = Ref<T>::fromId(m(s.id())); }
};

template <class A>
struct FieldIO<std::shared_ptr<A>> {
  // A resource path, {"asset": path}, or an inline description the asset kind understands.
  static bool read(std::shared_ptr<A>& d, const nlohmann::json& j, FieldContext& r, std::string& err) {
    if (j.is_null()) return d = nullptr, true;
    // The result of the assignment is the return value, so a load that gives null both clears d
    // and fails the read.
    if (j.is_string()) return bool(d = r.template loadAsset<A>(j.get<std::string>(), err));
    if (j.is_object() && j.contains("asset") && j["asset"].is_string())
      return bool(d = r.template loadAsset<A>(j["asset"].get<std::string>(), err));
    // Must come after the "asset" test, or {"asset": path} would be taken for an inline
    // description.
    if (j.is_object()) return bool(d = r.template inlineAsset<A>(j, err));
    err = "expected a resource path";
    return false;
  }
  // Copies the pointer, not the asset, so an instance and its source share one object.
  static void copy(std::shared_ptr<A>& d, const std::shared_ptr<A>& s, const RemapTable&) { d = s; }
};

template <class V>
struct FieldIO<std::vector<V>> {
  static bool read(std::vector<V>& d, const nlohmann::json& j, FieldContext& r, std::string& err) {
    if (!j.is_array()) return err = "expected an array", false;
    d.clear();
    // Sized once, before any element is read: deferred setters keep references to elements, and
    // growing the vector step by step would move those elements away. The clear above makes each
    // element start from its default, not from an old value.
    d.resize(j.size());
    // Nested containers stack their indices: a bad third number in the second inner list reads
    // "[1] [2] expected a number".
    for (size_t i = 0; i < j.size(); ++i)
      if (!FieldIO<V>::read(d[i], j[i], r, err)) return err = "[" + std::to_string(i) + "] " + err, false;
    return true;
  }
  static void copy(std::vector<V>& d, const std::vector<V>& s, const RemapTable& m) {
    d.resize(s.size());
    // Goes element by element, not by vector assignment, so that references inside the elements
    // are remapped.
    for (size_t i = 0; i < s.size(); ++i) FieldIO<V>::copy(d[i], s[i], m);
  }
};

template <class V, size_t N>
struct FieldIO<std::array<V, N>> {
  static bool read(std::array<V, N>& d, const nlohmann::json& j, FieldContext& r, std::string& err) {
    // The length is fixed by the type, so a shorter list is refused rather than leaving the
    // remaining elements at their defaults.
    if (!j.is_array() || j.size() != N) return err = "expected an array of " + std::to_string(N), false;
    for (size_t i = 0; i < N; ++i)
      if (!FieldIO<V>::read(d[i], j[i], r, err)) return err = "[" + std::to_string(i) + "] " + err, false;
    return true;
  }
  static void copy(std::array<V, N>& d, const std::array<V, N>& s, const RemapTable& m) {
    for (size_t i = 0; i < N; ++i) FieldIO<V>::copy(d[i], s[i], m);
  }
};

// Which field kinds hold references, and the ids they hold (read by name at run time).
template <class V, class = void>
struct FieldRefs {
  // The fallback for types that are not references; makeField then leaves refs unset.
  static constexpr bool kIsRef = false;
  static void collect(const V&, std::vector<ObjectId>&) {}
};
template <class T>
struct FieldRefs<Ref<T>> {
  static constexpr bool kIsRef = true;
  // The id is added without a test, so an empty reference contributes an entry as well.
  static void collect(const Ref<T>& v, std::vector<ObjectId>& out) { out.push_back(v.id()); }
};
template <class V>
struct FieldRefs<std::vector<V>> {
  // Taken from the element type, so containers nested to any depth count as references when their
  // innermost element is one.
  static constexpr bool kIsRef = FieldRefs<V>::kIsRef;
  static void collect(const std::vector<V>& v, std::vector<ObjectId>& out) {
    for (const V& e : v) FieldRefs<V>::collect(e, out);
  }
};
template <class V, size_t N>
struct FieldRefs<std::array<V, N>> {
  static constexpr bool kIsRef = FieldRefs<V>::kIsRef;
  static void collect(const std::array<V, N>& v, std::vector<ObjectId>& out) {
    for (const V& e : v) FieldRefs<V>::collect(e, out);
  }
};

// Captures only the member pointer, so one FieldInfo serves every instance of C. The casts from
// Component to C are unchecked: the functions may be called only with components that really are a
// C.
template <class C, class V>
FieldInfo makeField(const char* name, V C::*member) {
  FieldInfo f;
  f.name = name;
  f.copy = [member](Component* dst, const Component* src, const RemapTable& m) {
    FieldIO<V>::copy(static_cast<C*>(dst)->*member, static_cast<const C*>(src)->*member, m);
  };
  f.read = [member](Component* dst, const JsonValue& v, FieldContext& r, std::string& err) {
    return FieldIO<V>::read(static_cast<C*>(dst)->*member, v.j, r, err);
  };
  // Assigned only for fields that can hold references, so code that walks the fields must check
  // refs before calling it.
  if constexpr (FieldRefs<V>::kIsRef) {
    f.refs = [member](const Component* src, std::vector<ObjectId>& out) {
      FieldRefs<V>::collect(static_cast<const C*>(src)->*member, out);
    };
  }
  return f;
}

// Records: plain structs inside components, read as JSON objects by field name.
template <class S>
struct RecordFields;

// Selected when RecordFields<S>::list() exists, so AX_RECORD for a struct must be visible before
// the struct is first used as a field.
template <class S>
struct FieldIO<S, std::void_t<decltype(RecordFields<S>::list())>> {
  static bool read(S& d, const nlohmann::json& j, FieldContext& r, std::string& err) {
    if (!j.is_object()) return err = "expected an object", false;
    // Walks the keys in the JSON, not the list of fields: a field left out keeps its current
    // value, while a misspelt key is an error instead of being ignored.
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool found = false;
      for (auto& f : RecordFields<S>::list())
        if (f.name == it.key()) {
          found = true;
          // The key goes in front of the inner message, so a record inside a vector reports for
          // example "[2] speed: expected a number".
          if (!f.read(d, it.value(), r, err)) return err = it.key() + ": " + err, false;
        }
      if (!found) return err = "unknown field '" + it.key() + "'", false;
    }
    return true;
  }
  static void copy(S& d, const S& s, const RemapTable& m) {
    // Copies only the members named in AX_RECORD. A member left out of that list keeps the
    // destination's value.
    for (auto& f : RecordFields<S>::list()) f.copy(d, s, m);
  }
};

// Hides the member's type behind two functions, so members of different types fit in one list.
// They take S itself, so no cast is needed as in makeField.
template <class S>
struct RecordField {
  std::string name;
  std::function<bool(S&, const nlohmann::json&, FieldContext&, std::string&)> read;
  std::function<void(S&, const S&, const RemapTable&)> copy;
};

template <class S, class V>
RecordField<S> makeRecordField(const char* name, V S::*member) {
  return {name,
          [member](S& d, const nlohmann::json& j, FieldContext& r, std::string& err) {
            return FieldIO<V>::read(d.*member, j, r, err);
          },
          [member](S& d, const S& s, const RemapTable& m) { FieldIO<V>::copy(d.*member, s.*member, m); }};
}

}  // namespace ax

// Kept apart from AX_FOR_EACH_AGAIN so that the name and its parentheses meet only in the next
// scan, which delays the call by one pass.
#define AX_PARENS ()
// Each level rescans its text four times, which gives at least 4 x 4 x 4 x 4 = 256 passes. Each
// pass can release one more list entry, so this bounds the length of a field list.
#define AX_EXPAND(...) AX_EXPAND4(AX_EXPAND4(AX_EXPAND4(AX_EXPAND4(__VA_ARGS__))))
#define AX_EXPAND4(...) AX_EXPAND3(AX_EXPAND3(AX_EXPAND3(AX_EXPAND3(__VA_ARGS__))))
#define AX_EXPAND3(...) AX_EXPAND2(AX_EXPAND2(AX_EXPAND2(AX_EXPAND2(__VA_ARGS__))))
#define AX_EXPAND2(...) AX_EXPAND1(AX_EXPAND1(AX_EXPAND1(AX_EXPAND1(__VA_ARGS__))))
#define AX_EXPAND1(...) __VA_ARGS__
// An empty list expands to nothing, so a class without designer fields can still be registered.
#define AX_FOR_EACH(macro, C, ...) __VA_OPT__(AX_EXPAND(AX_FOR_EACH_HELPER(macro, C, __VA_ARGS__)))
// Handles one entry and leaves the rest for the next scan: (M, C, x, y) becomes M(C, x) followed
// by a delayed call with (M, C, y), which yields M(C, y) and stops.
#define AX_FOR_EACH_HELPER(macro, C, a1, ...) \
  macro(C, a1) __VA_OPT__(AX_FOR_EACH_AGAIN AX_PARENS(macro, C, __VA_ARGS__))
// A macro is not expanded again inside its own expansion, so the recursion goes through this
// second name.
#define AX_FOR_EACH_AGAIN() AX_FOR_EACH_HELPER
// Relies on the local t in AX_REGISTER. It expands inside a member function of the class, so
// private members can be listed; the member's name becomes the field's name.
#define AX_FIELD_ENTRY(C, f) t.fields.push_back(::ax::makeField(#f, &C::f));
// Relies on the local v in AX_RECORD. It expands outside the struct, so the listed members must be
// accessible from there, and renaming one changes its JSON key.
#define AX_RECORD_ENTRY(C, f) v.push_back(::ax::makeRecordField(#f, &C::f));

/// Defines how a component class registers, with its designer fields (in one .cpp file). The
/// module's init lists the class: ax::registerComponent<Class>().
#define AX_REGISTER(Class, ...)                                              \
  void Class::registerType() {                                               \
    static bool registered = false; /* a second registration is harmless */  \
    if (registered) return;                                                  \
    registered = true;                                                       \
    ::ax::ComponentType t;                                                   \
    t.name = #Class;                                                         \
    t.create = [] { return std::unique_ptr<::ax::Component>(new Class()); }; \
    t.hooks = ::ax::hookBitsOf<Class>();                                     \
    AX_FOR_EACH(AX_FIELD_ENTRY, Class, __VA_ARGS__)                          \
    ::ax::Registry::add(std::move(t));                                       \
  }

// Relies on the local ops in AX_OPERATIONS; the function's name becomes the operation's name.
#define AX_OPERATION_ENTRY(C, op) ops.push_back(::ax::makeOperation(#op, &C::op));

/// Defines the named operations of a component class (member functions without an argument or
/// with a bool, int, float or string one), for persistent calls in templates. In one .cpp file;
/// the module's init lists them: ax::registerOperations<Class>().
#define AX_OPERATIONS(Class, ...)                                           \
  void Class::registerOperations() {                                        \
    static bool registered = false; /* a second registration is harmless */ \
    if (registered) return;                                                 \
    registered = true;                                                      \
    std::vector<::ax::OperationInfo> ops;                                   \
    AX_FOR_EACH(AX_OPERATION_ENTRY, Class, __VA_ARGS__)                     \
    ::ax::Registry::addOperations(#Class, std::move(ops));                  \
  }

/// Declares the fields of a record struct (in a header, at global scope).
#define AX_RECORD(Struct, ...)                                     \
  template <>                                                      \
  struct ax::RecordFields<Struct> {                                \
    static const std::vector<::ax::RecordField<Struct>>& list() {  \
      static const std::vector<::ax::RecordField<Struct>> l = [] { \
        std::vector<::ax::RecordField<Struct>> v;                  \
        AX_FOR_EACH(AX_RECORD_ENTRY, Struct, __VA_ARGS__)          \
        return v;                                                  \
      }();                                                         \
      return l;                                                    \
    }                                                              \
  };
