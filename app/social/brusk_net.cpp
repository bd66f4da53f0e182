// The Brusk Net window over the launcher: its frame, title strip and resize
// grip around the regions that brusk_net_parts.h lists.
#include "app/social/brusk_net.h"

#include "app/launcher_app.h"
#include "app/social/actions.h"
#include "app/social/brusk_net_parts.h"
#include "brusk-net-client/talk_queries.h"
#include "look/frames.h"
#include "shell/ui_util.h"

namespace brusk::app::social {

using namespace net_window;

namespace {

// The feed reloads only when news_feed_modified differs from the stamp seen last. The outer
// optional of news_seen tells "never looked" apart from a seen stamp that was itself empty, so a
// missing feed is checked once instead of every frame.
void reload_news(AppState& app, BruskNetWindow& w) {
  const auto seen = news::news_feed_modified();
  if (w.news_seen && *w.news_seen == seen) return;
  w.news_seen = seen;
  w.news = news::load_news_feed(app.game_folder).items;
}

}  // namespace

// Feeds three talk events (the group list, its detail and its entry page) through both appliers,
// then opens guild 1 on the rail and its channel 1.
void seed_guild_records_preview(SocialState& social) {
  using namespace protocol;
  GroupInfo g;
  g.id = 1;
  g.kind = GroupKind::Guild;
  g.name = "Emberwatch";
  g.tag = "EMB";
  g.third_text = "Hold the gate.";
  g.number = 12;
  g.big_number = 1'790'000'000;
  GroupDetail d;
  d.group = g;
  d.ranks = {{0, "Guildmaster", 0x7fff}, {1, "Officer", 0x3dff}, {2, "Veteran", 0x1035}, {3, "Member", 0x0011},
             {4, "Recruit", 0x0011}};
  GroupChannel rules;
  rules.id = 1;
  rules.section = "Info";
  rules.name = "rules";
  rules.kind = Choice<7>{2};
  d.channels = {rules};
  d.rules = "Be kind, share the loot, and call your pulls.";
  d.rules_accepted = true;
  d.second_text = "English";
  GroupEntryPage page;
  page.group_id = 1;
  page.numbers = {3, 41, 0, 0, 0};
  for (const TalkEvent& e : std::vector<TalkEvent>{Groups{{g}, 0, {}}, d, page}) {
    net_client::apply_talk_event(social.net, e);
    net_client::apply_talk_event_aux(social.net.pages, e);
  }
  (void)net_client::open_place_by_id(social.net, 1, RailItem::Guild);
  (void)net_client::open_place(social.net, PlaceKey::group_channel(1));
  social.brusk_net_open = true;
}

// Resets every picture holder; the profile's game icons are cleared as a list.
void release_brusk_net_pictures(BruskNetWindow& w) {
  w.crests = {};
  w.revavorore = {};
  w.profile.pictures.kalums = {};
  w.profile.pictures.crests = {};
  w.profile.pictures.game_icons.clear();
}

// The rect is the saved one, or on first open the one that first_window_rect derives from the
// screen numbers. settle_window_rect fits it to the screen both before drawing and again before it
// is stored.
void brusk_net_frame(AppState& app, look::UiContext& ctx, look::Rect screen) {
  SocialState& social = app.social;
  BruskNetWindow& w = app.brusk_net;
  net_ui::register_brusk_net_files();
  const net_ui::NetNumbers n = net_ui::brusk_net_screen();
  const net_ui::NetRect scr = to_net(screen);
  net_ui::NetRect rect = w.rect ? to_net(*w.rect) : net_ui::first_window_rect(n, scr);
  rect = net_ui::settle_window_rect(rect, scr);
  reload_news(app, w);

  // A profile page asks for its profile only when it is opened; a draft
  // that was saved goes once the service answered.
  if (w.profile.draft && w.profile.draft->saved &&
      (!social.net.talk.profile_extra || social.net.talk.profile_error != net_client::kNoProfileError))
    w.profile.draft.reset();

  // The drawing parts below gather their actions here; they are sent only after the window, the
  // card and the notices have been drawn.
  std::vector<SocialAction> actions;
  const net_ui::PageHeader header = net_ui::page_header(social.net.talk, people_of(social));
  const net_ui::ComposerState composer = net_ui::composer_state(social.net.talk, header);
  // members_shown decides from the Members toggle and the window width; window_rects then leaves
  // out the member list when it is hidden and the composer when there is none.
  const bool members = net_ui::members_shown(social.net.talk, w.members, rect.width, n);
  const net_ui::WindowRects r = net_ui::window_rects(rect, !members, !composer.present);
  const Rect win = to_rect(rect);

  ImGui::SetNextWindowPos(win.min);
  ImGui::SetNextWindowSize(win.size());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  // The position and size are set from rect every frame and NoMove stops ImGui from moving the
  // window, so w.rect is the only record of where the window is.
  ImGui::Begin("brusk-net-window", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse);
  look::Area ui(ctx);
  look::Painter p = ui.painter();
  look::paint_ornate_frame(app.look, p, win, 0);

  // Title strip: drag to move; close at its right.
  const Rect title = to_rect(r.title_bar);
  const Rect close = Rect::from_center_size({title.max.x - 12, title.center().y}, {20, 20});
  // The drag area ends 2 px left of the close box, so the two never overlap.
  const auto drag = sensed(ui, Rect{title.min, {close.min.x - 2, title.max.y}}, "net-title", "Brusk Net",
                           look::Sense::ClickAndDrag);
  // The window moves by this frame's mouse delta; the new position is stored in w.rect and drawn
  // next frame.
  if (drag.dragged) {
    rect.x += ImGui::GetIO().MouseDelta.x;
    rect.y += ImGui::GetIO().MouseDelta.y;
  }
  anchored(p, title.center(), 0.5f, 0.5f, "Brusk Net", FontId::proportional(17), kGold);
  const auto close_r = sensed(ui, close, "net-close", "Close Brusk Net");
  anchored(p, close.center(), 0.5f, 0.5f, "\xE2\x9C\x95", FontId::proportional(14), close_r.hovered ? kGold : kMuted);
  shell::hover_text(close_r, "Close Brusk Net");

  // The bell's count and the notices pop-up both use this one list of entries.
  const auto notices = net_client::bell_entries(social.net.talk, social.net.model);
  draw_rail(app, w, ui, p, r, n, actions);
  draw_bell(app, ui, p, r, n, notices.size());
  draw_column(app, w, ui, p, r, n, actions);
  draw_own_plate(app, p, r, n);
  side_panel(app, w, ui, p, r, n, composer, actions);
  // The member list's width is zero when it is hidden.
  if (r.members.width > 0) draw_members(app, w, ui, p, r, n);

  // Resize grip at the bottom-right corner.
  const Rect grip = Rect::from_min_size({win.max.x - 16, win.max.y - 16}, {16, 16});
  const auto resize = sensed(ui, grip, "net-resize", "Resize Brusk Net", look::Sense::ClickAndDrag);
  if (resize.hovered || resize.dragged) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNWSE);
  // brusk_net_window_size turns the dragged width and height into the window's allowed size.
  if (resize.dragged) {
    const auto [nw, nh] = net_ui::brusk_net_window_size(rect.width + ImGui::GetIO().MouseDelta.x,
                                                        rect.height + ImGui::GetIO().MouseDelta.y);
    rect.width = nw;
    rect.height = nh;
  }
  // The kit's frame once more over the whole window, the scrolled lists
  // included: a child area drawn after them that takes no input.
  if (app.look.wrought_metal) {
    // The cursor is moved to the window's corner so that the overlay child covers win exactly.
    ImGui::SetCursorScreenPos(win.min);
    ImGui::BeginChild("##net-frame-overlay", win.size(), false,
                      ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                          ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings);
    look::Painter over = look::Area(ctx).painter();
    over.mesh(look::nine_slice_mesh(app.look.wrought_metal, win, look::frame_slices(0), Color32::rgb(255, 255, 255)));
    ImGui::EndChild();
  }
  ImGui::End();
  ImGui::PopStyleVar();

  // The card and the notices are drawn after End, outside the window, through ctx.
  if (r.members.width > 0) draw_card(app, w, ctx, r, actions);
  if (social.net.talk.notices_open) draw_notices(app, ctx, r, notices, actions);

  w.rect = to_rect(net_ui::settle_window_rect(rect, scr));
  // Closing takes effect after this frame's actions are gathered, and they are still sent below.
  if (close_r.clicked) social.brusk_net_open = false;
  flush_social_actions(social, std::move(actions));
}

}  // namespace brusk::app::social
