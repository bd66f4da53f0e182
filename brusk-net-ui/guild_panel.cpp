/*
 * Draws the guild panel's five pages into an ImGui window, each as cards stacked top to bottom.
 * guild_panel picks the page function by GuildPage. Each page builds view data from the talk state
 * and group pages through the guild_pages helpers, then draws that data inside scoped Card
 * objects. Buttons never act on their own: a click appends its SocialAction to the caller's
 * `actions`. The board and events pages show an editor while the matching draft in PageDrafts is
 * set, and settle the editor's EditorOutcome through apply_outcome once its card has closed.
 */
#include "brusk-net-ui/guild_panel.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "look/one_line.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::net_ui {
namespace {

using look::FontId;

// Colour of the line confirming that the rules were accepted.
constexpr Rgb8 kDone{115, 199, 107};
// The least height of the kit's text buttons.
constexpr float kButtonHeight = 26;

// Every text style below goes through this one helper and differs only in point size and colour;
// `width` is handed to the wrapped label unchanged.
look::Response text(look::Area& ui, std::string_view s, float size, Rgb8 c, float width = 0) {
  return shell::wrapped_label(ui, s, FontId::proportional(size), colour_of(c), width);
}
// Sizes: headings 16, card titles 15, emphasis and body 14, notes and errors 12; titles are gold,
// body parchment, notes muted.
void heading(look::Area& ui, std::string_view s) { text(ui, s, 16, kGold); }
void card_title(look::Area& ui, std::string_view s) { text(ui, s, 15, kGold); }
void emphasis(look::Area& ui, std::string_view s) { text(ui, s, 14, kGold); }
void body(look::Area& ui, std::string_view s) { text(ui, s, 14, kParchment); }
look::Response note(look::Area& ui, std::string_view s, float width = 0) { return text(ui, s, 12, kMuted, width); }
void error_line(look::Area& ui, std::string_view s) { text(ui, s, 12, kAlarmRed); }

// A card spanning the available width: its content drawn first, its fill
// and stroke painted under it; 6 points of room after it.
class Card {
 public:
  // Content goes on draw channel 1 and the card's fill goes on channel 0, painted by the
  // destructor once the content's height is known; merging puts channel 0 underneath. Content is
  // inset 8 points on every side.
  explicit Card(std::string_view id) {
    // The begin/end form of PushID takes the string_view as it is, with no terminator needed, and
    // scopes the ids of every widget in the card.
    ImGui::PushID(id.data(), id.data() + id.size());
    list_ = ImGui::GetWindowDrawList();
    start_ = ImGui::GetCursorScreenPos();
    // The floor of 40 keeps the inner width (width_ - 16) positive, at least 24.
    width_ = std::max(ImGui::GetContentRegionAvail().x, 40.0f);
    list_->ChannelsSplit(2);
    list_->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos({start_.x + 8, start_.y + 8});
    ImGui::BeginGroup();
    ImGui::PushItemWidth(width_ - 16);
    // PushTextWrapPos expects a window-relative x, so the window's position is subtracted from the
    // screen edge that sits 8 points in from the right.
    ImGui::PushTextWrapPos(start_.x + width_ - 8 - ImGui::GetWindowPos().x);
    // A zero-height item as wide as the inner area makes the group, and with it the card's
    // content, span the full width.
    ImGui::Dummy({width_ - 16, 0});
  }
  // Pops run in the reverse order of the constructor's pushes. After EndGroup the group is the
  // last item, so its bottom plus 8 points of padding sets the card's height. The card is then
  // filled and stroked on channel 0, and the cursor moves below it with 6 points of room.
  ~Card() {
    ImGui::PopTextWrapPos();
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    const float bottom = ImGui::GetItemRectMax().y + 8;
    list_->ChannelsSetCurrent(0);
    const ImVec2 max{start_.x + width_, bottom};
    list_->AddRectFilled(start_, max, IM_COL32(19, 15, 9, 255), 3);
    list_->AddRect(start_, max, IM_COL32(128, 99, 48, 255), 3, 0, 1);
    list_->ChannelsMerge();
    ImGui::SetCursorScreenPos({start_.x, bottom});
    ImGui::Dummy({width_, 6});
    ImGui::PopID();
  }
  // A copy would run the pops and the channel merge a second time.
  Card(const Card&) = delete;
  Card& operator=(const Card&) = delete;
  // The right edge of the card's content.
  float inner_right() const { return start_.x + width_ - 8; }

 private:
  // The window's draw list taken at construction; the destructor paints the card into its channel
  // 0.
  ImDrawList* list_;
  // The card's top-left corner, in screen coordinates.
  ImVec2 start_;
  float width_;
};

// ---- rules and vault ----

void rules_page(look::Area& ui, const GuildPanelInputs& in, std::vector<SocialAction>& actions) {
  // The rules card sits in its own scope, so it closes and takes its height before the records
  // card begins.
  const RulesView v = rules_view(in.talk, in.pages);
  {
    Card card("rules");
    note(ui, "The castle's rule");
    emphasis(ui, "1. No gold selling and no real-money trade.");
    if (!v.rules.empty()) {
      shell::add_space(6);
      note(ui, "This guild's rules");
      body(ui, v.rules);
    }
    shell::add_space(6);
    // If no accept button is offered, the confirmation shows only once the rules are accepted;
    // with neither, nothing is drawn here.
    if (v.accept) {
      button_with_tip(ui, in.kit, *v.accept, actions);
    } else if (v.accepted) {
      text(ui, "You accepted these rules.", 12, kDone);
    }
  }
  // The records card is drawn only when there is at least one record.
  if (v.records.empty()) return;
  Card card("records");
  const auto title = shell::label(ui, "Guild records", FontId::proportional(15), colour_of(kGold));
  shell::hover_text(title,
                    "Heroes of the Brusk are counted now. The guild's run records are not open yet: they come in a "
                    "later update.");
  // A grid: columns as wide as their texts, 16 apart, rows 4 apart (the
  // table pads each side of a cell by half of that).
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {8, 2});
  // BeginTable returns false when the table is not shown, and EndTable is then skipped. The style
  // var pushed above is popped either way.
  if (ImGui::BeginTable("##records", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
    for (const auto& row : v.records) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      // One line each: a wrapped text would narrow the column it sizes.
      shell::also_named(ui.ctx(), shell::label(ui, row.label, FontId::proportional(12), colour_of(kMuted)),
                        look::WidgetRole::Label, row.label);
      ImGui::TableNextColumn();
      shell::also_named(ui.ctx(), shell::label(ui, row.value, FontId::proportional(14), colour_of(kGold)),
                        look::WidgetRole::Label, row.value);
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

void vault_page(look::Area& ui, const GuildPanelInputs& in) {
  // Without a notice the page shows kVaultDefault.
  const auto notice = vault_notice(in.talk, in.pages);
  Card card("vault");
  heading(ui, "Guild Vault");
  body(ui, "The guild's shared items and Gold coffer, beside your class Vaults.");
  shell::add_space(6);
  note(ui, notice ? std::string_view(*notice) : kVaultDefault);
}

// ---- board ----

EditorOutcome post_editor(look::Area& ui, const look::LookKit& kit, PageDrafts& drafts, std::optional<OpenGroup> group) {
  // Precondition: drafts.post is set; the board page calls this only inside `if (drafts.post)`.
  PostDraft& d = *drafts.post;
  card_title(ui, "Post a party");
  note(ui, "Land");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(150);
  if (look::begin_combo("##post-land", land_choice_text(d.land))) {
    for (const auto& c : land_choices())
      if (look::selectable(c.name, c.id == d.land)) d.land = c.id;
    ImGui::EndCombo();
  }
  ImGui::SameLine();
  note(ui, "Gate (0 = any)");
  ImGui::SameLine();
  // The slider works in floats, and its value is rounded and floored at 0 before it is stored:
  // 12.6 becomes 13.
  float gate = static_cast<float>(d.gate);
  if (look::slim_slider(ui, gate, 0, 99, 1, 120, true).changed)
    d.gate = static_cast<std::uint32_t>(std::max(0.0f, std::round(gate)));
  ImGui::SameLine();
  body(ui, fmt::format("{}", d.gate));

  note(ui, "Classes wanted");
  // Four slot combos share the label "##slot", so each one gets its own ID scope by index.
  for (int i = 0; i < 4; ++i) {
    ImGui::SameLine();
    ImGui::PushID(i);
    ImGui::SetNextItemWidth(84);
    if (look::begin_combo("##slot", slot_choice_text(d.slots[i]))) {
      for (const auto& c : class_slot_choices())
        if (look::selectable(c.name, same_slot_choice(d.slots[i], c)))
          d.slots[i] = {c.present, c.class_id};
      ImGui::EndCombo();
    }
    ImGui::PopID();
  }
  look::framed_text_edit(kit, ui, d.note, "Note", ui.available_width());
  ImGui::Checkbox("Anyone may join", &d.anyone_may_join);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Off: players ask, and you pick who comes.");

  EditorOutcome out;
  // Without a click the default EditorOutcome is returned. Post builds the outcome from the draft
  // and the open group; Cancel closes the editor.
  if (look::text_button(ui, kit, "Post").clicked) out = post_outcome(d, group);
  ImGui::SameLine();
  if (look::text_button(ui, kit, "Cancel").clicked) out = EditorOutcome::close();
  if (drafts.error) error_line(ui, *drafts.error);
  return out;
}

// A player's name as the window draws names.
look::DrawnLabel name_of(const GuildPanelInputs& in, look::UiContext& ctx, std::string_view name, float size,
                         float width) {
  // A negative room, which callers compute as edge minus cursor minus reserved width, is clamped
  // to 0.
  width = std::max(width, 0.0f);
  // The window's own name drawer is preferred; the fallback lays the name out as one line of text
  // within `width`.
  if (in.name_label) return in.name_label(name, size, width);
  auto g = look::layout_text_within(ctx, look::one_line_text(name), FontId::proportional(size), colour_of(kParchment),
                                    width);
  look::DrawnLabel out;
  out.size = g->size;
  // The paint closure keeps its own copy of `g` and draws it at the point and colour it is handed.
  out.paint = [g](look::Painter& painter, ImVec2 at, look::Color32 colour) { painter.galley(at, *g, colour); };
  return out;
}

// A player's name at the cursor on one line, ending `rest` points before
// `right` (the card's content edge) so the row's other parts keep their
// place.
look::Response name_before(look::Area& ui, const GuildPanelInputs& in, std::string_view name, float size, Rgb8 c,
                           float rest, float right) {
  // Room for the name is the distance to `right` less `rest`: right 400, cursor 20 and rest 100
  // leave 280.
  const look::DrawnLabel label = name_of(in, ui.ctx(), name, size, right - ImGui::GetCursorScreenPos().x - rest);
  // The fixed id "##name" relies on the caller's ID scope to stay unique.
  const look::Response r = ui.allocate(label.size, look::Sense::Hover, ImGui::GetID("##name"));
  if (r.visible) {
    look::Painter painter = ui.painter();
    label.paint(painter, r.rect.min, colour_of(c));
  }
  return r;
}

// A slot's chip: its class, then who holds it (the name cut so that the
// chip keeps inside the card), then whether they asked.
void slot_chip(look::Area& ui, const GuildPanelInputs& in, const SlotView& s, bool first, float right) {
  // A chip is drawn as prefix "Class: ", then the name, then a suffix: "Open" for an empty slot,
  // otherwise " (asked)" or nothing.
  look::UiContext& ctx = ui.ctx();
  const FontId font = FontId::proportional(12);
  const look::Color32 colour = colour_of(s.colour);
  const auto prefix = look::layout_text(ctx, s.class_name + ": ", font, colour);
  const auto suffix = s.name.empty() ? look::layout_text(ctx, "Open", font, colour)
                                     : look::layout_text(ctx, s.asked ? " (asked)" : "", font, colour);
  const float pad_x = 6, pad_y = 3;
  // The chip's width without its name: both fixed texts plus 6 points of padding on each side.
  const float least = prefix->size.x + suffix->size.x + 2 * pad_x;
  // The chips flow on: one goes on a new line where its name would have
  // to give way on this one, and is cut only on a line of its own.
  if (!first) {
    ImGui::SameLine();
    // The full name is measured with practically unbounded room to decide whether the chip fits
    // whole on this line.
    const float whole = s.name.empty() ? 0 : name_of(in, ctx, s.name, 12, 1e9f).size.x;
    if (ImGui::GetCursorScreenPos().x + least + whole > right) ImGui::NewLine();
  }
  // An empty slot gets a zero-size label with no paint. Otherwise the name is cut to the room left
  // between the cursor and `right`.
  const look::DrawnLabel name = s.name.empty() ? look::DrawnLabel{{0, 0}, {}}
                                               : name_of(in, ctx, s.name, 12,
                                                         right - ImGui::GetCursorScreenPos().x - least);
  const float h = std::max({prefix->size.y, suffix->size.y, name.size.y});
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const look::Response r =
      ui.allocate({least + name.size.x, h + 2 * pad_y}, look::Sense::Hover, ImGui::GetID("chip"));
  look::Painter painter = ui.painter();
  // The chip has an outline only, 1.5 points thick, in the slot's colour.
  painter.rect_stroke(r.rect, 3, 1.5f, colour);
  float x = at.x + pad_x;
  const float cy = r.rect.center().y;
  // Each part is centred vertically on the chip and placed left to right.
  painter.galley({x, cy - prefix->size.y / 2}, *prefix);
  x += prefix->size.x;
  if (name.paint) name.paint(painter, {x, cy - name.size.y / 2}, colour);
  x += name.size.x;
  painter.galley({x, cy - suffix->size.y / 2}, *suffix);
  // The chip is registered as a label widget named by s.chip().
  ctx.record_widget({r.id, look::WidgetRole::Label, s.chip(), r.rect, true, false, r.hovered, false, 0});
}

void post_card(look::Area& ui, const PostView& v, const GuildPanelInputs& in, float right,
               std::vector<SocialAction>& actions) {
  const look::LookKit& kit = in.kit;
  // The poster's name leaves room for the land text, the time text and two item gaps, so both stay
  // on the row.
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float w = look::layout_text(ui.ctx(), v.time_left, FontId::proportional(12), {})->size.x;
  name_before(ui, in, v.poster_name, 14, kGold,
              look::layout_text(ui.ctx(), v.land, FontId::proportional(14), {})->size.x + w + 2 * spacing, right);
  ImGui::SameLine();
  body(ui, v.land);
  ImGui::SameLine();
  // This right-aligns the time. With the cursor at 200, 150 points left and w 50, x becomes 300;
  // when less than w is left, the cursor stays where it is.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetCursorPosX() + ui.available_width() - w));
  note(ui, v.time_left);
  if (!v.note.empty()) body(ui, v.note);
  for (std::size_t i = 0; i < v.slots.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    slot_chip(ui, in, v.slots[i], i == 0, right);
    ImGui::PopID();
  }
  // Each button's telling name joins its label with the post id, which keeps same-labelled buttons
  // on different posts apart.
  for (const auto& b : v.buttons) button_with_tip(ui, kit, b, actions, fmt::format("{} post {}", b.label, v.post_id));
  for (std::size_t i = 0; i < v.requests.size(); ++i) {
    const auto& r = v.requests[i];
    ImGui::PushID(static_cast<int>(i));
    // A requester's name leaves room for the two answer buttons and their gaps.
    name_before(ui, in, r.name, 14, kParchment,
                look::text_button_width(ui.ctx(), r.let_in.label) + look::text_button_width(ui.ctx(), r.turn_down.label) +
                    2 * spacing,
                right);
    ImGui::SameLine();
    button_with_tip(ui, kit, r.let_in, actions, fmt::format("Let in {}", r.name));
    ImGui::SameLine();
    button_with_tip(ui, kit, r.turn_down, actions, fmt::format("Turn down {}", r.name));
    ImGui::PopID();
  }
}

void board_page(look::Area& ui, const GuildPanelInputs& in, PageDrafts& drafts, std::vector<SocialAction>& actions) {
  const auto group = open_group(in.talk);
  // An empty list that outlives the call, so `posts` always points at a valid vector.
  static const std::vector<protocol::PartyPost> kNone;
  const std::vector<protocol::PartyPost>* posts = &kNone;
  if (group)
    if (const auto it = in.pages.party_posts.find(group->id); it != in.pages.party_posts.end()) posts = &it->second;
  // With no open group there are no views, and only the empty note is shown.
  const auto views = group ? post_views(*posts, group->id, in.own_code, in.now) : std::vector<PostView>{};
  // "Post a party" is offered only when a group is open, the player has no open post of their own,
  // group_may passes for 0x10, and no draft is already open.
  if (group && !has_open_own_post(*posts, in.own_code, in.now) && group_may(in.pages, group->id, 0x10) &&
      !drafts.post) {
    const auto r = look::text_button(ui, in.kit, "Post a party");
    shell::hover_text(r,
                      "Say where you're going and which classes you want. It closes when full, when the run starts, "
                      "or after 2 hours.");
    if (r.clicked) {
      // Opening a new draft also clears any error left from an earlier one.
      drafts.post = PostDraft{};
      drafts.error.reset();
    }
  }
  if (drafts.post) {
    EditorOutcome out;
    {
      Card card("post-editor");
      out = post_editor(ui, in.kit, drafts, group);
    }
    apply_outcome(drafts, drafts.post, std::move(out), actions);
  }
  // An open editor is still drawn above the empty-board note.
  if (views.empty()) {
    note(ui, "No parties looking right now. Post one!");
    return;
  }
  for (const auto& v : views) {
    // Each card's id carries the post id, which keeps widget ids distinct between posts.
    Card card(fmt::format("post-{}", v.post_id));
    post_card(ui, v, in, card.inner_right(), actions);
  }
}

// ---- events ----

EditorOutcome event_editor(look::Area& ui, const look::LookKit& kit, PageDrafts& drafts, std::optional<OpenGroup> group,
                           std::int64_t now, std::int64_t offset) {
  // Precondition: drafts.event is set.
  EventDraft& d = *drafts.event;
  card_title(ui, "New event");
  look::framed_text_edit(kit, ui, d.title, "Title", ui.available_width());
  look::framed_text_edit(kit, ui, d.note, "Note", ui.available_width());
  note(ui, "Day");
  ImGui::SameLine();
  const auto days = day_choices(now, offset);
  ImGui::SetNextItemWidth(110);
  // A day index of 7 or more shows an empty preview rather than reading past the seven choices.
  if (look::begin_combo("##event-day", d.day < 7 ? std::string_view(days[d.day]) : std::string_view())) {
    for (std::uint8_t i = 0; i < 7; ++i)
      if (look::selectable(days[i], d.day == i)) d.day = i;
    ImGui::EndCombo();
  }
  ImGui::SameLine();
  note(ui, "Time (hh:mm)");
  ImGui::SameLine();
  look::framed_text_edit(kit, ui, d.time, "20:00", 70);
  ImGui::SameLine();
  ImGui::Checkbox("Every week", &d.weekly);
  EditorOutcome out;
  // The "##event" suffixes keep these ids distinct from the board editor's Post and Cancel.
  if (look::text_button(ui, kit, "Post##event").clicked) out = event_outcome(d, group, now, offset);
  ImGui::SameLine();
  if (look::text_button(ui, kit, "Cancel##event").clicked) out = EditorOutcome::close();
  if (drafts.error) error_line(ui, *drafts.error);
  return out;
}

void event_card(look::Area& ui, const EventView& v, const look::LookKit& kit, std::vector<SocialAction>& actions) {
  card_title(ui, v.title);
  ImGui::SameLine();
  const std::string header = v.header();
  const float w = look::layout_text(ui.ctx(), header, FontId::proportional(12), {})->size.x;
  // The header is right-aligned the same way as a post's time.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetCursorPosX() + ui.available_width() - w));
  text(ui, header, 12, kParchment);
  if (!v.note.empty()) body(ui, v.note);
  note(ui, v.byline());
  if (!v.names.empty()) body(ui, v.names);
  for (std::size_t i = 0; i < v.answers.size(); ++i) {
    if (i) ImGui::SameLine();
    const AnswerButton& a = v.answers[i];
    // A choice of 255 never counts as marked.
    const bool marked = a.choice != 255 && a.choice == v.own_answer;
    // "##i" keeps answers with the same label distinct. A marked answer gets the extra glyph
    // argument.
    const auto r = look::text_button(ui, kit, fmt::format("{}##{}", a.button.label, i),
                                     marked ? std::optional<std::string_view>("\xE2\x9C\x94") : std::nullopt);
    shell::also_named(ui.ctx(), r, look::WidgetRole::Button, fmt::format("{} event {}", a.button.label, v.event_id));
    // Clicking the answer already marked sends nothing.
    if (r.clicked && !marked) actions.push_back(a.button.action);
  }
}

void events_page(look::Area& ui, const GuildPanelInputs& in, PageDrafts& drafts, std::vector<SocialAction>& actions) {
  const auto group = open_group(in.talk);
  const auto now = static_cast<std::int64_t>(in.now);
  std::vector<EventView> views;
  // `may` decides both the "New event" button and what event_views builds.
  const bool may = group && group_may(in.pages, group->id, 0x20);
  if (group)
    if (const auto it = in.pages.events.find(group->id); it != in.pages.events.end())
      views = event_views(it->second, group->id, may, now, in.offset);
  if (group && may && !drafts.event) {
    const auto r = look::text_button(ui, in.kit, "New event");
    shell::hover_text(r, "A dated raid or meet-up; members answer I'm in or Maybe and get a reminder on the bell.");
    if (r.clicked) {
      drafts.event = EventDraft{};
      drafts.error.reset();
    }
  }
  if (drafts.event) {
    EditorOutcome out;
    {
      Card card("event-editor");
      out = event_editor(ui, in.kit, drafts, group, now, in.offset);
    }
    apply_outcome(drafts, drafts.event, std::move(out), actions);
  }
  if (views.empty()) {
    note(ui, "No events planned.");
    return;
  }
  for (const auto& v : views) {
    Card card(fmt::format("event-{}", v.event_id));
    event_card(ui, v, in.kit, actions);
  }
}

// ---- moments ----

void moments_page(look::Area& ui, const GuildPanelInputs& in, std::vector<SocialAction>& actions) {
  const auto group = open_group(in.talk);
  // No open group, or no moments for it, gives the empty note.
  const auto* entries = group ? group_moments(in.pages, group->id) : nullptr;
  if (!entries || entries->empty()) {
    note(ui, "No Hero of the Brusk moments yet. Win a vote in a party run!");
    return;
  }
  // Row i takes entry i's id for its card and its applause name, so the rows must not outnumber
  // the entries.
  const auto rows = moment_rows(*entries, group->id, static_cast<std::int64_t>(in.now), in.offset);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const MomentRow& r = rows[i];
    Card card(fmt::format("moment-{}", (*entries)[i].entry_id));
    // The hero's name leaves room for the first line and one gap.
    name_before(ui, in, r.hero_name, 15, r.colour,
                look::layout_text(ui.ctx(), r.first_line, FontId::proportional(12), {})->size.x +
                    ImGui::GetStyle().ItemSpacing.x,
                card.inner_right());
    ImGui::SameLine();
    note(ui, r.first_line);
    text(ui, r.moment_text, 16, kParchment);
    // The second line, then the buttons laid out from the row's right end:
    // "Watch in game" last, at the very end, the applause before it.
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // The button row is laid out leftward from the card's content edge and centred on half a
    // button's height below the second line's top.
    shell::RightToLeftRow buttons(ui.ctx(), "moment-buttons", card.inner_right(),
                                  start.y + kButtonHeight / 2, spacing);
    buttons.item("watch", [&] {
      // "Watch in game" is always drawn disabled, and the previous enabled state is restored after
      // it.
      const bool was = ui.enabled();
      ui.set_enabled(false);
      const auto watch = look::text_button(ui, in.kit, "Watch in game");
      ui.set_enabled(was);
      shell::hover_text(watch, "Watch the moment's replay.");
    });
    buttons.item("applause", [&] {
      const auto clap = look::text_button(ui, in.kit, r.applause_label(),
                                          r.mine ? std::optional<std::string_view>("\xE2\x9C\x94") : std::nullopt);
      shell::also_named(ui.ctx(), clap, look::WidgetRole::Button,
                        fmt::format("Applaud moment {}", (*entries)[i].entry_id));
      if (clap.clicked) actions.push_back(r.react);
    });
    // The height of one line of 12-point text.
    const float line_h = look::layout_text(ui.ctx(), "Hg", FontId::proportional(12), {})->size.y;
    // The second line is centred against the buttons: a 16-point line sits (26 - 16) / 2 = 5
    // points down.
    ImGui::SetCursorScreenPos({start.x, start.y + std::max(kButtonHeight - line_h, 0.0f) / 2});
    // The second line wraps before the buttons' left edge and one gap, with a least width of 40.
    const auto second = note(ui, r.second_line, std::max(buttons.left() - spacing - start.x, 40.0f));
    // The next card starts below whichever is lower, the wrapped text or the button row.
    ImGui::SetCursorScreenPos({start.x, std::max(second.rect.max.y, start.y + kButtonHeight)});
    // A zero-size item after the cursor move makes the move count toward the card's size.
    ImGui::Dummy({0, 0});
  }
}

}  // namespace

// The colour is built from straight, non-premultiplied, alpha.
look::Color32 colour_of(Rgb8 c) { return look::Color32::from_straight(c.r, c.g, c.b, c.a); }

// The hover text is always set. The widget gets a telling name only when one is given.
void button_with_tip(look::Area& ui, const look::LookKit& kit, const ActionButton& button,
                     std::vector<SocialAction>& actions, std::string_view telling_name) {
  const auto r = look::text_button(ui, kit, button.label);
  shell::hover_text(r, button.hover);
  if (!telling_name.empty()) shell::also_named(ui.ctx(), r, look::WidgetRole::Button, std::string(telling_name));
  if (r.clicked) actions.push_back(button.action);
}

void guild_panel(look::Area& ui, GuildPage page, const GuildPanelInputs& in, PageDrafts& drafts,
                 std::vector<SocialAction>& actions) {
  // Only the Vault page takes neither drafts nor actions.
  switch (page) {
    case GuildPage::Rules: rules_page(ui, in, actions); break;
    case GuildPage::Vault: vault_page(ui, in); break;
    case GuildPage::LookingForGroup: board_page(ui, in, drafts, actions); break;
    case GuildPage::Events: events_page(ui, in, drafts, actions); break;
    case GuildPage::HeroMoments: moments_page(ui, in, actions); break;
  }
}

}  // namespace brusk::net_ui
