/*
 * Works out an element's style from its screen's sheets in two stages: compute_style_refs scores
 * each rule by its best matching selector and folds the matching rules' declarations into a
 * StyleRefs of pointers, weakest first, so the strongest setter of each property is written last.
 * materialize then copies the pointed-to values into a StyleDecl, and compute_style runs both so
 * no pointer outlives the call. The refs point into the sheets' rules and are valid only while
 * those sheets live.
 */
#include "brusk-layout/cascade.h"

#include <vector>

namespace brusk::layout {
namespace {

// The specificity of the rule for this element, or -1 when it does not match.
int rule_specificity(const SheetRule& rule, const Element& element) {
  // Starts below every real score so a rule with no matching selector reports -1; otherwise its
  // best selector decides, e.g. selectors `*` and `.wide` on an element of class wide give 2.
  int best = -1;
  for (const auto& selector : rule.selectors) {
    switch (selector.form) {
      case Selector::Form::All: best = std::max(best, 0); break;
      case Selector::Form::Kind:
        if (selector.kind == element.kind) best = std::max(best, 1);
        break;
      case Selector::Form::Class:
        for (const auto& name : element.class_list)
          if (name == selector.text) {
            best = std::max(best, 2);
            break;
          }
        break;
      case Selector::Form::Id:
        // An id match is the highest score there is, so the remaining selectors need no look.
        if (selector.text == element.id) return 3;
        break;
    }
  }
  return best;
}

// Leaves the pointer alone when the rule does not set the property, so a later rule overrides only
// what it sets.
template <typename T, typename U>
void take(const T*& into, const std::optional<U>& from) {
  if (from) into = &*from;
}

void merge(StyleRefs& d, const StyleDecl& r) {
  take(d.width, r.width);
  take(d.height, r.height);
  take(d.min_width, r.min_width);
  take(d.min_height, r.min_height);
  take(d.max_width, r.max_width);
  take(d.max_height, r.max_height);
  take(d.aspect, r.aspect);
  take(d.margin, r.margin);
  take(d.padding, r.padding);
  take(d.inset, r.inset);
  take(d.gap, r.gap);
  take(d.direction, r.direction);
  take(d.wrap, r.wrap);
  take(d.grow, r.grow);
  take(d.shrink, r.shrink);
  take(d.basis, r.basis);
  take(d.align, r.align);
  take(d.align_self, r.align_self);
  take(d.justify, r.justify);
  take(d.position, r.position);
  take(d.z, r.z);
  take(d.hidden, r.hidden);
  take(d.fill, r.fill);
  take(d.border_colour, r.border_colour);
  take(d.text_colour, r.text_colour);
  take(d.font, r.font);
}

}  // namespace

StyleRefs compute_style_refs(const Element& element, std::span<const Sheet> sheets) {
  // Matches are applied by specificity, then by their order over all sheets;
  // visiting the matches once for each specificity gives that order without a sort.
  struct Match {
    const SheetRule* rule;
    int specificity;
  };
  // The first 64 matches sit on the stack; any beyond go to spilled, and match i is then spilled[i
  // - 64].
  constexpr std::size_t kInline = 64;
  Match inline_matches[kInline];
  std::vector<Match> spilled;
  std::size_t count = 0;
  int present = 0;  // bit set of the specificities seen
  for (const auto& sheet : sheets) {
    for (const auto& rule : sheet.rules) {
      const int specificity = rule_specificity(rule, element);
      if (specificity < 0) continue;
      // Scores run 0 to 3, so four bits record which levels have matches and empty levels are
      // skipped below.
      present |= 1 << specificity;
      if (count < kInline) inline_matches[count] = {&rule, specificity};
      else spilled.push_back({&rule, specificity});
      ++count;
    }
  }
  StyleRefs style;
  // Lower levels merge first and, within a level, earlier rules first, so the last write per
  // property wins: a .class rule in the first sheet still beats a kind rule in the last.
  for (int level = 0; level <= 3; ++level) {
    if ((present & (1 << level)) == 0) continue;
    for (std::size_t i = 0; i < count; ++i) {
      const Match& m = i < kInline ? inline_matches[i] : spilled[i - kInline];
      if (m.specificity == level) merge(style, m.rule->declarations);
    }
  }
  return style;
}

StyleDecl materialize(const StyleRefs& r) {
  StyleDecl d;
  if (r.width) d.width = *r.width;
  if (r.height) d.height = *r.height;
  if (r.min_width) d.min_width = *r.min_width;
  if (r.min_height) d.min_height = *r.min_height;
  if (r.max_width) d.max_width = *r.max_width;
  if (r.max_height) d.max_height = *r.max_height;
  if (r.aspect) d.aspect = *r.aspect;
  if (r.margin) d.margin = *r.margin;
  if (r.padding) d.padding = *r.padding;
  if (r.inset) d.inset = *r.inset;
  if (r.gap) d.gap = *r.gap;
  if (r.direction) d.direction = *r.direction;
  if (r.wrap) d.wrap = *r.wrap;
  if (r.grow) d.grow = *r.grow;
  if (r.shrink) d.shrink = *r.shrink;
  if (r.basis) d.basis = *r.basis;
  if (r.align) d.align = *r.align;
  if (r.align_self) d.align_self = *r.align_self;
  if (r.justify) d.justify = *r.justify;
  if (r.position) d.position = *r.position;
  if (r.z) d.z = *r.z;
  if (r.hidden) d.hidden = *r.hidden;
  if (r.fill) d.fill = *r.fill;
  if (r.border_colour) d.border_colour = *r.border_colour;
  if (r.text_colour) d.text_colour = *r.text_colour;
  if (r.font) d.font = *r.font;
  return d;
}

StyleDecl compute_style(const Element& element, std::span<const Sheet> sheets) {
  return materialize(compute_style_refs(element, sheets));
}

}  // namespace brusk::layout
