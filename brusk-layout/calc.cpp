/*
 * Parses arithmetic formulas into a flat node list, evaluates them against named numbers, and
 * works out a layout's [calc] entries into one sorted NumberTable; it also reads TOML lengths.
 * work_out_numbers gathers the sheets' [var] numbers, the room's built-ins and the caller's inputs
 * into CalcTables. It then parses or reuses each sheet's formulas, builds a hash index over both
 * lists and resolves every formula, caching results and catching formulas that read themselves.
 * Names inside formulas carry a hash made at parse time with name_hash, the same function the
 * index uses.
 */
#include "brusk-layout/calc.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include <fmt/format.h>

#include "brusk-layout/node_readers.h"

#include "brusk-layout/sheet.h"

namespace brusk::layout {
namespace {

// Each word's position is cast to FormulaFn in call(), so this list and that enum must name the
// functions in the same order.
constexpr std::string_view kFunctionNames[] = {"min", "max", "clamp", "floor", "ceil", "round", "abs"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_name_char(char c) { return is_letter(c) || is_digit(c) || c == '-' || c == '_'; }

// Recursive descent: sum handles + and −, product handles * and /, and factor handles unary minus,
// brackets, @names, numbers and calls. So * binds tighter than +, and both are left-associative.
// Nodes are appended to formula_.nodes as they are finished, children before parents, and are
// referred to by index.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // The whole text must be used: for "1 2" the parser reads 1 and then reports "2 is left over".
  std::expected<Formula, std::string> run() {
    auto root = sum();
    if (!root) return std::unexpected(std::move(root.error()));
    skip_space();
    if (at_ < text_.size()) return std::unexpected(fmt::format("{} is left over", text_.substr(at_)));
    // The node returned by the outermost sum is the root.
    formula_.root = root->index;
    return std::move(formula_);
  }

 private:
  // A node's index in formula_.nodes and the height of the tree under it, which is 1 for a leaf.
  struct Made {
    std::uint32_t index;
    int depth;
  };
  using Result = std::expected<Made, std::string>;

  std::string too_deep() const { return fmt::format("the formula nests more than {} deep", kMaxFormulaDepth); }

  void skip_space() {
    while (at_ < text_.size() && is_space(text_[at_])) ++at_;
  }

  // Depth is checked when a node is added, so a long chain such as 1+1+…+1 fails once its
  // left-leaning tree grows deeper than kMaxFormulaDepth, even without brackets.
  Result add(FormulaNode node, int depth) {
    if (depth > kMaxFormulaDepth) return std::unexpected(too_deep());
    formula_.nodes.push_back(std::move(node));
    return Made{static_cast<std::uint32_t>(formula_.nodes.size() - 1), depth};
  }

  Result operation(FormulaOp op, Made left, Made right) {
    FormulaNode node;
    node.kind = FormulaNode::Kind::Operation;
    node.op = op;
    node.a = left.index;
    node.b = right.index;
    // "1+2*3" makes the nodes 1, 2 and 3, then the product at depth 2 and the sum at depth 3.
    return add(std::move(node), std::max(left.depth, right.depth) + 1);
  }

  Result sum() {
    auto left = product();
    if (!left) return left;
    while (true) {
      skip_space();
      if (at_ >= text_.size() || (text_[at_] != '+' && text_[at_] != '-')) return left;
      const FormulaOp op = text_[at_] == '+' ? FormulaOp::Add : FormulaOp::Subtract;
      ++at_;
      auto right = product();
      if (!right) return right;
      left = operation(op, *left, *right);
      if (!left) return left;
    }
  }

  Result product() {
    auto left = factor();
    if (!left) return left;
    while (true) {
      skip_space();
      if (at_ >= text_.size() || (text_[at_] != '*' && text_[at_] != '/')) return left;
      const FormulaOp op = text_[at_] == '*' ? FormulaOp::Multiply : FormulaOp::Divide;
      ++at_;
      auto right = factor();
      if (!right) return right;
      left = operation(op, *left, *right);
      if (!left) return left;
    }
  }

  Result factor() {
    // nesting_ counts the factors open on the call stack, so deep brackets or repeated minus signs
    // are refused before recursion goes too deep, separately from the depth of the finished tree.
    if (++nesting_ > kMaxFormulaDepth) return std::unexpected(too_deep());
    auto out = factor_inner();
    --nesting_;
    return out;
  }

  Result factor_inner() {
    skip_space();
    if (at_ >= text_.size()) return std::unexpected(std::string("the formula ends too soon"));
    const char c = text_[at_];
    // Unary minus takes a whole factor, so "-2*3" is (−2)*3 and "--2" is two negations.
    if (c == '-') {
      ++at_;
      auto child = factor();
      if (!child) return child;
      FormulaNode node;
      node.kind = FormulaNode::Kind::Negation;
      node.a = child->index;
      return add(std::move(node), child->depth + 1);
    }
    if (c == '(') {
      ++at_;
      auto inner = sum();
      if (!inner) return inner;
      skip_space();
      if (at_ >= text_.size() || text_[at_] != ')') return std::unexpected(std::string("a ( is not closed"));
      ++at_;
      // Brackets make no node of their own; the inner sum's node is returned.
      return inner;
    }
    if (c == '@') {
      ++at_;
      std::size_t end = at_;
      while (end < text_.size() && is_name_char(text_[end])) ++end;
      while (end > at_ && text_[end - 1] == '-') --end;
      if (end == at_) return std::unexpected(std::string("an @ has no name after it"));
      FormulaNode node;
      node.kind = FormulaNode::Kind::Name;
      node.name = std::string(text_.substr(at_, end - at_));
      // Hashed once here so that evaluation does not need to hash the name again.
      node.hash = name_hash(node.name);
      at_ = end;
      return add(std::move(node), 1);
    }
    if (is_digit(c) || c == '.') {
      std::size_t end = at_;
      while (end < text_.size() && (is_digit(text_[end]) || text_[end] == '.')) ++end;
      const std::string_view run = text_.substr(at_, end - at_);
      float value = 0;
      const auto result = std::from_chars(run.data(), run.data() + run.size(), value);
      // from_chars must use every character of the run. Out-of-range values are let through and
      // are read again below.
      if (result.ptr != run.data() + run.size() ||
          (result.ec != std::errc{} && result.ec != std::errc::result_out_of_range))
        return std::unexpected(fmt::format("{} is not a number", run));
      if (result.ec == std::errc::result_out_of_range) {
        // Too large for a float gives infinity, too small gives 0: the nearest floats.
        value = std::strtof(std::string(run).c_str(), nullptr);
      }
      at_ = end;
      FormulaNode node;
      node.kind = FormulaNode::Kind::Number;
      node.number = value;
      return add(std::move(node), 1);
    }
    // A letter starts a function call; names need @.
    if (is_letter(c)) return call();
    // Name the whole character, not one byte of it.
    std::size_t length = 1;
    const auto u = static_cast<unsigned char>(c);
    // The length comes from the lead byte alone: 0xC0 and above is two bytes, 0xE0 three and 0xF0
    // four.
    if (u >= 0xF0) length = 4;
    else if (u >= 0xE0) length = 3;
    else if (u >= 0xC0) length = 2;
    return std::unexpected(fmt::format("{} is not part of a formula", text_.substr(at_, length)));
  }

  Result call() {
    std::size_t end = at_;
    std::string word;
    // Function names are read without case, so "MAX(" is max.
    while (end < text_.size() && is_letter(text_[end])) {
      char c = text_[end++];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      word += c;
    }
    at_ = end;
    // fn stays one past the end of the list when no name matches.
    std::size_t fn = std::size(kFunctionNames);
    for (std::size_t i = 0; i < std::size(kFunctionNames); ++i)
      if (kFunctionNames[i] == word) fn = i;
    if (fn == std::size(kFunctionNames))
      return std::unexpected(fmt::format("{} is not a function ({}); a name starts with @", word,
                                         fmt::join(std::begin(kFunctionNames), std::end(kFunctionNames), ", ")));
    skip_space();
    if (at_ >= text_.size() || text_[at_] != '(') return std::unexpected(fmt::format("{} wants ( after it", word));
    ++at_;
    std::vector<Made> arguments;
    skip_space();
    // Empty brackets give zero arguments, which the count check below refuses for every function.
    if (at_ < text_.size() && text_[at_] == ')') {
      ++at_;
    } else {
      while (true) {
        // Each argument is a full sum, so "max(1+2, @w)" is allowed; spaces after commas are
        // skipped.
        auto argument = sum();
        if (!argument) return argument;
        arguments.push_back(*argument);
        skip_space();
        if (at_ < text_.size() && text_[at_] == ')') {
          ++at_;
          break;
        }
        if (at_ < text_.size() && text_[at_] == ',') {
          ++at_;
          skip_space();
          continue;
        }
        return std::unexpected(fmt::format("{}( wants , or )", word));
      }
    }
    const auto function = static_cast<FormulaFn>(fn);
    const std::size_t count = arguments.size();
    // min and max take one or more values, clamp takes exactly three, and the rest take exactly
    // one.
    const bool count_ok = function == FormulaFn::Min || function == FormulaFn::Max ? count >= 1
                          : function == FormulaFn::Clamp                           ? count == 3
                                                                                   : count == 1;
    if (!count_ok) return std::unexpected(fmt::format("{} has the wrong number of values", word));
    FormulaNode node;
    node.kind = FormulaNode::Kind::Call;
    node.fn = function;
    // The arguments' node indices go into formula_.args only now, after every argument has been
    // parsed. Any calls nested inside them have already pushed their own indices, so this call's
    // indices form one run of b entries starting at a.
    node.a = static_cast<std::uint32_t>(formula_.args.size());
    node.b = static_cast<std::uint32_t>(count);
    int depth = 0;
    for (const auto& argument : arguments) {
      formula_.args.push_back(argument.index);
      depth = std::max(depth, argument.depth);
    }
    return add(std::move(node), depth + 1);
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int nesting_ = 0;
  Formula formula_;
};

std::expected<float, std::string> resolve_hashed(std::string_view name, std::uint32_t hash, CalcTables& tables);

// Evaluates recursively from the given node; the first error from any child is returned unchanged.
std::expected<float, std::string> evaluate_node(const Formula& formula, std::uint32_t index, CalcTables& tables) {
  const FormulaNode& node = formula.nodes[index];
  switch (node.kind) {
    case FormulaNode::Kind::Number: return node.number;
    case FormulaNode::Kind::Name: return resolve_hashed(node.name, node.hash, tables);
    case FormulaNode::Kind::Negation: {
      auto child = evaluate_node(formula, node.a, tables);
      if (!child) return child;
      return -*child;
    }
    case FormulaNode::Kind::Operation: {
      auto left = evaluate_node(formula, node.a, tables);
      if (!left) return left;
      auto right = evaluate_node(formula, node.b, tables);
      if (!right) return right;
      switch (node.op) {
        case FormulaOp::Add: return *left + *right;
        case FormulaOp::Subtract: return *left - *right;
        case FormulaOp::Multiply: return *left * *right;
        // Division by zero gives 0 rather than infinity or NaN.
        case FormulaOp::Divide: return *right == 0.0f ? 0.0f : *left / *right;
      }
      return 0.0f;
    }
    case FormulaNode::Kind::Call: {
      float values[3] = {0, 0, 0};
      // fmin and fmax ignore a NaN argument, so min and max return the other value.
      float running_min = std::numeric_limits<float>::infinity();
      float running_max = -std::numeric_limits<float>::infinity();
      for (std::uint32_t i = 0; i < node.b; ++i) {
        auto value = evaluate_node(formula, formula.args[node.a + i], tables);
        if (!value) return value;
        // Only the first three values are kept: clamp uses all three, and the one-value functions
        // use the first.
        if (i < 3) values[i] = *value;
        running_min = std::fmin(running_min, *value);
        running_max = std::fmax(running_max, *value);
      }
      switch (node.fn) {
        case FormulaFn::Min: return running_min;
        case FormulaFn::Max: return running_max;
        // clamp(x, lo, hi) is max(min(x, hi), lo), so when lo is above hi the result is lo.
        case FormulaFn::Clamp: return std::fmax(std::fmin(values[0], values[2]), values[1]);
        case FormulaFn::Floor: return std::floor(values[0]);
        case FormulaFn::Ceil: return std::ceil(values[0]);
        case FormulaFn::Round: return std::round(values[0]);
        case FormulaFn::Abs: return std::fabs(values[0]);
      }
      return 0.0f;
    }
  }
  return 0.0f;
}

// Sorts entries by name and keeps, of equal names, the one added last.
template <typename Entry>
void sort_keep_last(std::vector<Entry>& list) {
  // The stable sort keeps equal names in the order they were added, so the last of each run is the
  // latest: ("a",1), ("b",2), ("a",3) becomes ("a",3), ("b",2).
  std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
  std::size_t out = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Skips an entry when the next one has the same name.
    if (i + 1 < list.size() && list[i + 1].first == list[i].first) continue;
    list[out++] = list[i];
  }
  list.resize(out);
}

}  // namespace

std::expected<Formula, std::string> parse_formula(std::string_view text) { return Parser(text).run(); }

std::expected<float, std::string> evaluate_formula(const Formula& formula, CalcTables& tables) {
  // A Formula with no nodes has no root to read, so it is refused here.
  if (formula.nodes.empty()) return std::unexpected(std::string("the formula ends too soon"));
  return evaluate_node(formula, formula.root, tables);
}

std::uint32_t name_hash(std::string_view name) {
  // Folds each byte in with xor and then multiplies by a fixed prime, starting from a fixed value;
  // the 32-bit wrap-around is part of the result.
  std::uint32_t h = 2166136261u;
  for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

void CalcTables::build_index() {
  std::size_t size = 16;
  while (size < 2 * (formulas.size() + numbers.size())) size *= 2;
  slots.assign(size, 0);
  // Linear probing, where 0 marks an empty slot. Formula places are stored plus one, and number
  // places plus one with kNumberBit set.
  auto put = [&](std::string_view name, std::uint32_t value) {
    for (std::size_t i = name_hash(name) & (size - 1);; i = (i + 1) & (size - 1))
      if (slots[i] == 0) {
        slots[i] = value;
        return;
      }
  };
  // A formula and a number with the same name each get a slot; lookup chooses between them.
  for (std::uint32_t i = 0; i < formulas.size(); ++i) put(formulas[i].first, i + 1);
  for (std::uint32_t j = 0; j < numbers.size(); ++j) put(numbers[j].first, (j + 1) | kNumberBit);
}

namespace {

// Finds a name through the index: a formula's place, a number's place
// (with kNumberBit), or 0.
std::uint32_t lookup(const CalcTables& tables, std::string_view name, std::uint32_t hash) {
  // The probe stops at the first empty slot.
  const std::size_t mask = tables.slots.size() - 1;
  std::uint32_t found = 0;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint32_t slot = tables.slots[i];
    if (slot == 0) return found;
    const bool number = (slot & CalcTables::kNumberBit) != 0;
    const std::uint32_t at = (slot & ~CalcTables::kNumberBit) - 1;
    const std::string_view there = number ? tables.numbers[at].first : tables.formulas[at].first;
    if (there == name) {
      // A formula slot is returned at once, while a number is remembered and the probe goes on in
      // case a formula of the same name lies further along.
      if (!number) return slot;  // a formula wins over a number of its name
      found = slot;
    }
  }
}

std::expected<float, std::string> resolve_hashed(std::string_view name, std::uint32_t hash, CalcTables& tables) {
  // Tables made by over() have no index yet, so the first lookup builds it.
  if (tables.slots.empty()) tables.build_index();
  const std::uint32_t slot = lookup(tables, name, hash);
  if (slot & CalcTables::kNumberBit) return tables.numbers[(slot & ~CalcTables::kNumberBit) - 1].second;
  if (slot != 0) {
    const std::uint32_t index = slot - 1;
    const auto f = tables.formulas.begin() + index;
    // Grows state and computed if formulas were added after they were sized, marking the new ones
    // as not yet worked out.
    if (tables.state.size() < tables.formulas.size()) {
      tables.state.resize(tables.formulas.size(), 0);
      tables.computed.resize(tables.formulas.size(), 0);
    }
    // A state of 2 means worked out, 1 means being worked out on the current path, and 0 means not
    // yet.
    if (tables.state[index] == 2) return tables.computed[index];
    // Meeting a formula that is already on the path means a cycle; the message lists the path from
    // its start.
    if (tables.state[index] == 1) {
      std::string names;
      for (const auto on_path : tables.path) {
        if (!names.empty()) names += " -> ";
        names += tables.formulas[on_path].first;
      }
      return std::unexpected(fmt::format("[calc] {} reads itself", names));
    }
    // Limits how long a chain of [calc] entries reading one another may be, separately from
    // formula depth.
    if (tables.path.size() >= kMaxCalcChain)
      return std::unexpected(fmt::format("[calc] {} reads more than {} [calc] entries deep", name, kMaxCalcChain));
    tables.state[index] = 1;
    tables.path.push_back(index);
    auto value = evaluate_formula(*f->second, tables);
    tables.path.pop_back();
    if (!value) {
      // The state is reset on failure, so a later lookup tries again rather than reporting a
      // cycle.
      tables.state[index] = 0;
      // An error that already starts with "[calc]" came from a deeper entry and already names it,
      // so it passes up unchanged; other errors get this entry's name in front.
      if (value.error().starts_with("[calc]")) return value;
      return std::unexpected(fmt::format("[calc] {}: {}", name, value.error()));
    }
    // Infinite or NaN results, such as from a huge literal, are stored as 0.
    const float result = std::isfinite(*value) ? *value : 0.0f;
    tables.state[index] = 2;
    tables.computed[index] = result;
    return result;
  }
  // Neither a formula nor a number has this name.
  return std::unexpected(fmt::format("no number called @{}", name));
}

}  // namespace

std::expected<float, std::string> resolve_number(std::string_view name, CalcTables& tables) {
  return resolve_hashed(name, name_hash(name), tables);
}

// Only the numbers are copied, so the index is built on the first lookup.
CalcTables CalcTables::over(const NumberTable& numbers) {
  CalcTables tables;
  for (const auto& [name, value] : numbers) tables.numbers.emplace_back(name, value);
  return tables;
}

NumberTable::NumberTable(std::initializer_list<Entry> entries) {
  // insert_or_assign keeps the entries sorted and unique, so a repeated name keeps its last value.
  for (const auto& [name, value] : entries) insert_or_assign(name, value);
}

NumberTable::const_iterator NumberTable::find(std::string_view name) const {
  // entries_ is kept sorted by name, so lookup is a binary search.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                             [](const Entry& e, std::string_view n) { return e.first < n; });
  return (it != entries_.end() && it->first == name) ? it : entries_.end();
}

float NumberTable::at(std::string_view name) const {
  const auto it = find(name);
  if (it == end()) throw std::out_of_range(fmt::format("no number called {}", name));
  return it->second;
}

void NumberTable::insert_or_assign(std::string_view name, float value) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                             [](const Entry& e, std::string_view n) { return e.first < n; });
  if (it != entries_.end() && it->first == name) it->second = value;
  else entries_.insert(it, Entry{std::string(name), value});
}

// The entries must already be sorted and unique by name, since find depends on it; the merge in
// work_out_numbers produces such a list.
NumberTable NumberTable::from_sorted(std::vector<Entry> entries) {
  NumberTable table;
  table.entries_ = std::move(entries);
  return table;
}

std::expected<NumberTable, std::string> work_out_numbers(std::span<const Sheet> sheets, const Room& room,
                                                         std::span<const std::pair<std::string, float>> inputs) {
  CalcTables tables;
  // Later entries win: the sheets' [var] numbers in the screen's order, then
  // the room's built-ins, then the inputs in the order they were added.
  std::size_t var_count = 0;
  for (const auto& sheet : sheets) var_count += sheet.vars.size();
  tables.numbers.reserve(var_count + 4 + inputs.size());
  for (const auto& sheet : sheets)
    for (const auto& [name, value] : sheet.vars) tables.numbers.emplace_back(name, value);
  // From here on, the built-ins and inputs are values set by the caller.
  const std::size_t caller_set_from = tables.numbers.size();
  tables.numbers.emplace_back("width", room.width);
  tables.numbers.emplace_back("height", room.height);
  tables.numbers.emplace_back("x", room.x);
  tables.numbers.emplace_back("y", room.y);
  for (const auto& [name, value] : inputs) tables.numbers.emplace_back(name, value);
  std::vector<std::string_view> caller_set;
  caller_set.reserve(tables.numbers.size() - caller_set_from);
  for (std::size_t i = caller_set_from; i < tables.numbers.size(); ++i) caller_set.push_back(tables.numbers[i].first);
  std::sort(caller_set.begin(), caller_set.end());
  // After this, the latest entry of each name wins: an input over a built-in over a sheet's
  // number, and a later sheet over an earlier one.
  sort_keep_last(tables.numbers);

  // Formulas parsed when the sheet was read are used as they are; a sheet
  // made by hand has its texts parsed here.
  std::vector<std::unique_ptr<Formula>> parsed_here;
  for (const auto& sheet : sheets) {
    // A sheet's formulas count as already parsed only when there is one for each calc text.
    const bool parsed = sheet.calc_formulas.size() == sheet.calcs.size();
    for (std::size_t i = 0; i < sheet.calcs.size(); ++i) {
      const auto& [name, text] = sheet.calcs[i];
      // A calc sharing its name with a built-in or an input is dropped, so those values cannot be
      // overridden. A [var] number of the same name is instead replaced by the calc's result.
      if (std::binary_search(caller_set.begin(), caller_set.end(), std::string_view(name))) continue;
      const Formula* formula = parsed ? &sheet.calc_formulas[i] : nullptr;
      if (!formula) {
        auto made = parse_formula(text);
        if (!made) return std::unexpected(fmt::format("[calc] {}: {}", name, made.error()));
        // parsed_here owns the formulas parsed in this call, and tables.formulas points at them
        // until the function returns.
        parsed_here.push_back(std::make_unique<Formula>(std::move(*made)));
        formula = parsed_here.back().get();
      }
      tables.formulas.emplace_back(name, formula);
    }
  }
  // Of calcs with equal names, the one kept is from the later sheet, or from later in the same
  // sheet.
  sort_keep_last(tables.formulas);
  // state and computed line up by index with the sorted formulas.
  tables.state.assign(tables.formulas.size(), 0);
  tables.computed.assign(tables.formulas.size(), 0);
  tables.build_index();
  for (const auto& [name, formula] : tables.formulas) {
    // Every formula is resolved before the merge, so every computed value is filled in. Ones
    // already worked out as part of another come from the cache, and the first failure ends the
    // whole work.
    tables.path.clear();
    auto value = resolve_number(name, tables);
    if (!value) return std::unexpected(std::move(value.error()));
  }

  // The final table: the numbers, with every worked-out formula in place of
  // a number of its name or beside it.
  std::vector<NumberTable::Entry> out;
  out.reserve(tables.numbers.size() + tables.formulas.size());
  std::size_t n = 0, f = 0;
  while (n < tables.numbers.size() || f < tables.formulas.size()) {
    // Both lists are sorted by name. On equal names the formula is taken and the number of that
    // name is skipped.
    const bool take_formula =
        f < tables.formulas.size() && (n >= tables.numbers.size() || tables.formulas[f].first <= tables.numbers[n].first);
    if (take_formula) {
      if (n < tables.numbers.size() && tables.numbers[n].first == tables.formulas[f].first) ++n;
      out.emplace_back(std::string(tables.formulas[f].first), tables.computed[f]);
      ++f;
    } else {
      out.emplace_back(std::string(tables.numbers[n].first), tables.numbers[n].second);
      ++n;
    }
  }
  // The merged list is sorted and holds each name once.
  return NumberTable::from_sorted(std::move(out));
}

std::expected<Length, std::string> read_length(const toml::node& value) {
  // Bare TOML numbers are lengths in points.
  if (const auto* i = value.as_integer()) return Length::points(static_cast<float>(i->get()));
  if (const auto* f = value.as_floating_point()) return Length::points(static_cast<float>(f->get()));
  const auto* s = value.as_string();
  if (!s) return std::unexpected(fmt::format("{} is not a length", toml_notation(value)));
  const std::string_view text = trim_unicode(s->get());
  if (text == "auto") return Length::automatic();
  // "@name" is a named length, with any spaces after the @ trimmed.
  if (text.starts_with('@')) return Length::named(std::string(trim_unicode(text.substr(1))));
  if (text.ends_with('%')) {
    // The number before the % is trimmed, so "50 %" is accepted.
    const auto number = parse_decimal_f32(trim_unicode(text.substr(0, text.size() - 1)));
    if (!number) return std::unexpected(fmt::format("{} is not a percentage", text));
    return Length::percent(*number);
  }
  std::string_view rest = text;
  // The "px" suffix is optional: "12px", "12 px" and "12" all give 12 points.
  if (rest.size() >= 2 && rest.ends_with("px")) rest.remove_suffix(2);
  const auto number = parse_decimal_f32(trim_unicode(rest));
  if (!number) return std::unexpected(fmt::format("{} is not a length", text));
  return Length::points(*number);
}

}  // namespace brusk::layout
