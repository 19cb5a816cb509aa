#include "demo/format/demo_json.h"

#include <cstdint>
#include <iterator>

namespace demo::json {
namespace {

// Deeper nesting than the trailer's list of rounds is never written.
constexpr std::size_t deepest = 4;
// Beyond any value a demo writes; keeps every sum below overflow.
constexpr std::int64_t largestNumber = 999'999'999'999;

bool IsPrintable(std::string_view text) {
  for (char c : text)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

// The input as nlohmann's lexer reads it, keeping how far it has read: the
// place a value the handler refuses ends.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    if (at_ > *furthest_) *furthest_ = at_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  const char** furthest_;
};

// Builds the value from nlohmann's events, refusing at the first that a
// demo never writes.
class StrictBuilder {
 public:
  using number_integer_t = Value::number_integer_t;
  using number_unsigned_t = Value::number_unsigned_t;
  using number_float_t = Value::number_float_t;
  using string_t = Value::string_t;
  using binary_t = Value::binary_t;

  explicit StrictBuilder(Value* root) : root_(root) {}

  bool null() { return false; }
  bool boolean(bool flag) { return Put(flag); }
  bool number_integer(number_integer_t number) {
    return number >= -largestNumber && number <= largestNumber && Put(number);
  }
  bool number_unsigned(number_unsigned_t number) {
    return number <= static_cast<number_unsigned_t>(largestNumber) &&
           Put(static_cast<number_integer_t>(number));
  }
  bool number_float(number_float_t, const string_t&) { return false; }
  bool string(string_t& text) { return IsPrintable(text) && Put(std::move(text)); }
  bool binary(binary_t&) { return false; }
  bool start_object(std::size_t) { return Open(Value::object()); }
  bool key(string_t& name) {
    if (!IsPrintable(name) || open_.back()->contains(name)) return false;
    key_ = std::move(name);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(Value::array()); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
    lexerError_ = position;
    return false;
  }

  // Where the lexer found text that is not JSON, or 0.
  std::size_t LexerError() const { return lexerError_; }

 private:
  Value* Put(Value value) {
    if (open_.size() > deepest) return nullptr;
    if (open_.empty()) {
      *root_ = std::move(value);
      return root_;
    }
    Value& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    Value& member = container[key_];
    member = std::move(value);
    return &member;
  }
  bool Open(Value value) {
    Value* placed = Put(std::move(value));
    if (!placed) return false;
    open_.push_back(placed);
    return true;
  }
  bool Close() {
    open_.pop_back();
    return true;
  }

  Value* root_;
  // The containers being filled, outermost first; each stays where it is
  // while it is open, as only the innermost grows.
  std::vector<Value*> open_;
  std::string key_;
  std::size_t lexerError_ = 0;
};

}  // namespace

bool Parse(std::string_view text, Value* value, std::size_t* errorAt) {
  const char* furthest = text.data();
  StrictBuilder builder(value);
  const bool parsed = Value::sax_parse(CountingIterator(text.data(), &furthest),
                                       CountingIterator(text.data() + text.size(), &furthest), &builder);
  if (parsed) return true;
  // Both point one past the byte that did not fit.
  const std::size_t past =
      builder.LexerError() ? builder.LexerError() : static_cast<std::size_t>(furthest - text.data());
  if (errorAt) *errorAt = past > 0 ? past - 1 : 0;
  *value = Value();
  return false;
}

std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c >= 0x20 && c <= 0x7e) out.push_back(c);
  return out;
}

Value RoundsValue(const std::vector<Round>& rounds) {
  Value list = Value::array();
  for (const Round& round : rounds)
    list.push_back(Value{{"score", round.score}, {"lives", round.lives}, {"baseFell", round.baseFell}});
  return list;
}

Value TableValue(const Table& table) {
  Value list = Value::array();
  for (int score : table) list.push_back(score);
  return list;
}

}  // namespace demo::json
