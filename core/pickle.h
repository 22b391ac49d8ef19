// A reader and writer for the one file format the account files use:
// Python's pickle, protocol 4, restricted to plain data (none, truth
// values, whole numbers of any size, floats, texts, byte strings, lists,
// tuples read as lists, and dicts). Anything that would look up, build or
// call an object is refused: an account file is data, never code.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pickle {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Value;
using List = std::vector<Value>;
// Dicts keep their insertion order, as Python's do.
using Dict = std::vector<std::pair<Value, Value>>;

// A whole number too large for 64 bits, kept as its two's-complement
// little-endian bytes (the form pickle itself uses).
struct BigInt {
    std::vector<std::uint8_t> bytes;
    bool operator==(const BigInt&) const = default;
};

struct Bytes {
    std::vector<std::uint8_t> data;
    bool operator==(const Bytes&) const = default;
};

struct None {
    bool operator==(const None&) const = default;
};

// Lists and dicts are held by shared, immutable nodes: a file that refers
// to one list from many places (pickle's memo) gives a value that holds it
// once, as Python's does, so such a file cannot multiply into an
// exponential tree, and copying a value is cheap.
struct Value {
    using ListPtr = std::shared_ptr<const List>;
    using DictPtr = std::shared_ptr<const Dict>;
    using Storage = std::variant<None, bool, std::int64_t, BigInt, double, std::string, Bytes,
                                 ListPtr, DictPtr>;
    Storage v;

    Value() : v(None{}) {}
    Value(None) : v(None{}) {}
    Value(bool b) : v(b) {}
    Value(int i) : v(static_cast<std::int64_t>(i)) {}
    Value(std::int64_t i) : v(i) {}
    Value(BigInt b) : v(std::move(b)) {}
    Value(double d) : v(d) {}
    Value(const char* s) : v(std::string(s)) {}
    Value(std::string s) : v(std::move(s)) {}
    Value(Bytes b) : v(std::move(b)) {}
    Value(List l) : v(std::make_shared<const List>(std::move(l))) {}
    Value(Dict d) : v(std::make_shared<const Dict>(std::move(d))) {}
    // Shares an existing node (never null).
    explicit Value(ListPtr l) : v(l ? std::move(l) : std::make_shared<const List>()) {}
    explicit Value(DictPtr d) : v(d ? std::move(d) : std::make_shared<const Dict>()) {}

    bool is_none() const { return std::holds_alternative<None>(v); }
    bool is_bool() const { return std::holds_alternative<bool>(v); }
    bool is_int() const { return std::holds_alternative<std::int64_t>(v); }
    bool is_float() const { return std::holds_alternative<double>(v); }
    bool is_str() const { return std::holds_alternative<std::string>(v); }
    bool is_bytes() const { return std::holds_alternative<Bytes>(v); }
    bool is_list() const { return std::holds_alternative<ListPtr>(v); }
    bool is_dict() const { return std::holds_alternative<DictPtr>(v); }

    bool as_bool() const { return std::get<bool>(v); }
    std::int64_t as_int() const { return std::get<std::int64_t>(v); }
    double as_float() const { return std::get<double>(v); }
    const std::string& as_str() const { return std::get<std::string>(v); }
    const Bytes& as_bytes() const { return std::get<Bytes>(v); }
    const List& as_list() const { return *std::get<ListPtr>(v); }
    const Dict& as_dict() const { return *std::get<DictPtr>(v); }

    // Looks a text key up in a dict; nullptr when absent or not a dict.
    const Value* find(const std::string& key) const;

    // Equal contents; a node shared by both sides is equal without a look inside.
    bool operator==(const Value& o) const;
};

// Reads one pickled object. Throws Error, and nothing else, on damaged
// input or on any opcode outside plain data (GLOBAL, REDUCE, BUILD, ...).
// The work is linear in the size of the input: each object is built once,
// however often the memo refers to it, and a dict's keys are found by hash.
Value loads(const std::vector<std::uint8_t>& data);
Value loads(const std::string& data);

// Writes one object in protocol 4. A list or dict that the value holds in
// several places is written once and referred to through the memo.
std::vector<std::uint8_t> dumps(const Value& value);

}  // namespace pickle
