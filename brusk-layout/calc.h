#pragma once
// Formulas of [calc] tables, the number tables of one solve, and the reading
// of length values. All arithmetic is 32-bit float.
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>


namespace brusk::layout {

struct Sheet;

// Deeper formulas are refused with a message rather than risking the stack.
inline constexpr int kMaxFormulaDepth = 100;
// A chain of [calc] entries reading one another may go this deep.
inline constexpr std::size_t kMaxCalcChain = 100;

enum class FormulaOp : std::uint8_t { Add, Subtract, Multiply, Divide };
enum class FormulaFn : std::uint8_t { Min, Max, Clamp, Floor, Ceil, Round, Abs };

struct FormulaNode {
  enum class Kind : std::uint8_t { Number, Name, Negation, Operation, Call };
  Kind kind = Kind::Number;
  FormulaOp op = FormulaOp::Add;
  FormulaFn fn = FormulaFn::Min;
  float number = 0;
  // Negation: a = child. Operation: a = left, b = right. Call: arguments are
  // args[a .. a + b).
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::string name;
  std::uint32_t hash = 0;  // of the name, for the lookup
};

// A parsed formula: its nodes in one list, children before their parents.
struct Formula {
  std::vector<FormulaNode> nodes;
  std::vector<std::uint32_t> args;
  std::uint32_t root = 0;
};

// Names to numbers, ordered by name (byte order), one number per name.
class NumberTable {
 public:
  using Entry = std::pair<std::string, float>;
  using const_iterator = std::vector<Entry>::const_iterator;

  NumberTable() = default;
  NumberTable(std::initializer_list<Entry> entries);

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != end(); }
  // The number under the name; throws std::out_of_range without one.
  float at(std::string_view name) const;
  void insert_or_assign(std::string_view name, float value);

  // Takes name-sorted entries with unique names as they are.
  static NumberTable from_sorted(std::vector<Entry> entries);

 private:
  std::vector<Entry> entries_;
};

// The tables of one work_out_numbers run. Names are views into texts that
// outlive the run (the sheets, the inputs, the formulas).
struct CalcTables {
  // Both sorted by name, one entry per name.
  std::vector<std::pair<std::string_view, const Formula*>> formulas;
  std::vector<std::pair<std::string_view, float>> numbers;
  // Per formula: its value once worked out, and 0 not yet, 1 on the path,
  // 2 worked out.
  std::vector<float> computed;
  std::vector<std::uint8_t> state;
  // Formulas being worked out, outermost first.
  std::vector<std::uint32_t> path;

  // Open-addressed index over both lists (0 empty; formula i is i + 1,
  // number j is (j + 1) | kNumberBit), built by build_index.
  std::vector<std::uint32_t> slots;
  static constexpr std::uint32_t kNumberBit = 0x80000000u;
  void build_index();

  // Tables over plain numbers and no formulas (the table must outlive them).
  static CalcTables over(const NumberTable& numbers);
};

std::uint32_t name_hash(std::string_view name);

struct Room {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

std::expected<Formula, std::string> parse_formula(std::string_view text);
std::expected<float, std::string> evaluate_formula(const Formula& formula, CalcTables& tables);
std::expected<float, std::string> resolve_number(std::string_view name, CalcTables& tables);

// Every number of a screen for one solve: the sheets' [var] numbers, the
// room's built-ins, the caller's inputs and the worked-out [calc] entries.
std::expected<NumberTable, std::string> work_out_numbers(std::span<const Sheet> sheets, const Room& room,
                                                         std::span<const std::pair<std::string, float>> inputs);

enum class LengthKind : std::uint8_t { Points, Percent, Auto, Name };

struct Length {
  LengthKind kind = LengthKind::Auto;
  float value = 0;   // points, or the percent as written (50 for "50%")
  std::string name;  // without the @

  static Length points(float v) { return {LengthKind::Points, v, {}}; }
  static Length percent(float v) { return {LengthKind::Percent, v, {}}; }
  static Length automatic() { return {}; }
  static Length named(std::string n) { return {LengthKind::Name, 0, std::move(n)}; }
  bool operator==(const Length&) const = default;
};


}  // namespace brusk::layout
