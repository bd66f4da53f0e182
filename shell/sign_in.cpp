#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "layout/lookup.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/widgets.h"
#include "shell/art.h"
#include "shell/chrome.h"
#include "shell/shell.h"
#include "shell/sign_in_host.h"
#include "shell/ui_util.h"

namespace brusk::shell {

using look::Color32;
using look::FontId;
namespace palette = look::palette;

namespace {

float gv(std::string_view key, float fallback) { return layout::sheet_var("launcher-gatehouse", key, fallback); }

constexpr float kPlaqueAspect = 0.33271718f;

}  // namespace

SignInPlacement place_sign_in(Rect I, Rect A, const GatehouseNumbers& L) {
  SignInPlacement out;
  const float Iw = I.width(), Ih = I.height();
  const float s = Ih <= Iw ? std::min(Iw / L.window_w, Ih / L.window_h) : A.width() / (L.card_scale * L.card_w);
  out.kc = L.card_scale * s;
  out.kl = L.logo_scale * s;
  ImVec2 C{I.min.x + Iw * L.card_x / L.window_w, I.min.y + Ih * L.card_y / L.window_h};
  ImVec2 d{s * (L.logo_x - L.card_x), s * (L.logo_y - L.card_y)};
  auto group = [&] {
    const Rect card = Rect::from_min_size(C, {out.kc * L.card_w, out.kc * L.card_h});
    const Rect logo = Rect::from_min_size({C.x + d.x, C.y + d.y}, {out.kl * L.logo_seen_w, out.kl * L.logo_seen_h});
    return std::pair{card, logo};
  };
  auto unite = [](Rect a, Rect b) {
    return Rect{{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)}, {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)}};
  };
  auto [card, logo] = group();
  Rect U = unite(card, logo);
  const float k = std::min({A.width() / std::max(U.width(), 1.0f), A.height() / std::max(U.height(), 1.0f), 1.0f});
  if (k < 1) {
    out.kc *= k;
    out.kl *= k;
    d = {d.x * k, d.y * k};
    std::tie(card, logo) = group();
    U = unite(card, logo);
  }
  ImVec2 shift{0, 0};
  if (Iw < Ih) shift.x = I.center().x - U.center().x;
  shift.y = I.center().y - U.center().y;
  auto moved = [&](Rect r) { return Rect{{r.min.x + shift.x, r.min.y + shift.y}, {r.max.x + shift.x, r.max.y + shift.y}}; };
  U = moved(U);
  if (U.min.x < A.min.x) shift.x += A.min.x - U.min.x;
  else if (U.max.x > A.max.x) shift.x -= U.max.x - A.max.x;
  if (U.min.y < A.min.y) shift.y += A.min.y - U.min.y;
  else if (U.max.y > A.max.y) shift.y -= U.max.y - A.max.y;
  U = unite(card, logo);
  out.card = moved(card);
  out.logo_seen = moved(logo);
  out.group = moved(U);
  return out;
}

float slide_step(float progress, float target, std::optional<double> last, double now, float slide_seconds) {
  if (!last) return target;
  const double dt = now - *last;
  if (dt < 0 || dt >= 0.25) return target;
  const float step = float(dt) / std::max(slide_seconds, 0.001f);
  if (progress < target) return std::min(target, progress + step);
  return std::max(target, progress - step);
}

void sign_in_screen_frame(look::Area& ui, ShellState& state, ShellHost& host, Rect R, Rect I) {
  look::UiContext& ctx = ui.ctx();
  const look::LookKit& kit = state.look_kit;
  SignInFrameState& si = state.sign_in;
  const Rect A = R.shrink(14);
  look::Painter p = ui.painter().with_clip_rect(I);
  p.rect_filled(I, 0, palette::kNearBlack);
  p.rect_filled(I, 0, Color32::from_straight(8, 7, 6, 70));
  p.mesh(look::gradient_rect_mesh(kit.white, {I.min, {I.max.x, I.min.y + gv("top-shade", 80)}},
                                  Color32::premultiplied(0, 0, 0, 150), Color32::transparent()));
  p.mesh(look::gradient_rect_mesh(kit.white, {{I.min.x, I.max.y - gv("foot-shade", 0.3f) * I.height()}, I.max},
                                  Color32::transparent(), Color32::premultiplied(0, 0, 0, 150)));

  GatehouseNumbers L;
  L.window_w = gv("window-w", 1280);
  L.window_h = gv("window-h", 760);
  L.card_w = gv("card-w", 452);
  L.card_h = gv("card-h", 424);
  L.card_x = gv("card-x", 35);
  L.card_y = gv("card-y", 144.9f);
  L.logo_x = gv("logo-x", 250.3f);
  L.logo_y = gv("logo-y", 19.3f);
  L.logo_inset_x = gv("logo-inset-x", 15.5f);
  L.logo_inset_y = gv("logo-inset-y", 17.5f);
  L.logo_seen_w = gv("logo-seen-w", 79.5f);
  L.logo_seen_h = gv("logo-seen-h", 77);
  L.card_scale = gv("card-scale", 1.217f);
  L.logo_scale = gv("logo-scale", 1.48f);
  L.logo_square = gv("logo-square", 112);
  const SignInPlacement place = place_sign_in(I, A, L);
  const float kc = place.kc, kl = place.kl;
  window_drag_bar(ui, {A.min, {A.max.x, A.min.y + gv("strip-h", 36)}}, "shell-sign-in-bar", host.window_control());

  // Room for the form, and the tall card of Make an account.
  const float plaque_w = gv("plaque-w", 330), form_gap = gv("form-gap", 6), foot_pad = gv("foot-pad", 18);
  const float footer = gv("footer", 40);
  Rect card = place.card;
  const float fixed = (plaque_w * kPlaqueAspect + form_gap + foot_pad + footer) * kc + 6;
  const float room = (card.max.y - 6 - (foot_pad + footer) * kc) - (card.min.y + (plaque_w * kPlaqueAspect + form_gap) * kc);
  card.max.y = std::min(card.max.y + std::max(si.sign_in_height - room / kc, 0.0f) * kc, A.max.y);
  const Rect logo_square = Rect::from_min_size(
      {place.logo_seen.min.x - L.logo_inset_x * kl, place.logo_seen.min.y - L.logo_inset_y * kl},
      {L.logo_square * kl, L.logo_square * kl});
  float tall_top = std::min(logo_square.min.y, card.max.y - fixed - kc * si.sign_up_height);
  tall_top = std::max(tall_top, std::min(card.min.y, A.min.y + gv("top-row", 40)));
  const float kt = si.sign_up_height > 0
                       ? std::clamp((card.max.y - tall_top - fixed) / si.sign_up_height, 0.1f * kc, kc)
                       : kc;

  // The slide into Make an account.
  const float target = host.sign_in_form_ready() ? 1.0f : 0.0f;
  const double now = ctx.time();
  si.slide_progress = slide_step(si.slide_progress, target, si.last_slide_time, now, gv("slide", 0.42f));
  si.last_slide_time = now;
  if (si.slide_progress != target && !si.slide_override) ctx.request_repaint();
  const float E = ease_in_out(si.slide_override.value_or(si.slide_progress));
  const float f = si.knock_override.value_or(0.0f);

  const float ke = kc + (kt - kc) * E;
  const float card_top = card.min.y + (tall_top - card.min.y) * E;
  Rect logo = logo_square;
  const float rise = (logo.max.y - I.min.y + gv("logo-clear", 8)) * E;
  logo.min.y -= rise;
  logo.max.y -= rise;
  const float K = -(std::max(card.max.y, logo.max.y) - I.min.y + gv("knock-clear", 24)) * f * (1 - E);
  const float pw = plaque_w * kc;
  const Rect plaque = Rect::from_min_size({card.center().x - pw / 2, card_top + K}, {pw, pw * kPlaqueAspect});
  const Rect panel{{card.min.x, card_top + gv("panel-top", 52) * kc + K}, {card.max.x, card.max.y + K}};
  look::paint_ornate_frame(kit, p, panel, 0);

  // The form.
  const float side = gv("form-side", 46) * kc;
  const Rect form{{card.min.x + side, plaque.max.y + form_gap * kc},
                  {card.max.x - side, std::max(panel.max.y - 6 - (foot_pad + footer) * kc,
                                               plaque.max.y + form_gap * kc + gv("form-least", 24) * kc)}};
  float h = 0;
  {
    ChildRegion scroll("shell-sign-in-form", form.expand(8, 2).intersect(I), true);
    look::Area inside(ctx);
    const float top = ImGui::GetCursorScreenPos().y;
    host.sign_in_form_panel(inside, ke);
    h = ImGui::GetCursorScreenPos().y - top;
  }
  const float r = h / std::max(ke, 0.001f);
  float& remembered = target > 0 ? si.sign_up_height : si.sign_in_height;
  const bool shrinking_ok = !(target > 0 && ke < 0.999f * kc);
  if ((shrinking_ok && std::abs(r - remembered) > 0.5f) || (!shrinking_ok && (r > remembered + 0.5f || r < remembered * 0.92f))) {
    remembered = r;
    ctx.request_repaint();
  }
  const float rule_top = form.min.y + std::min(h, form.height()) + gv("rule-gap", 6) * kc;
  const Rect rule{{form.min.x, rule_top}, {form.max.x, rule_top + gv("rule-h", 14) * kc}};
  look::steel_divider(kit, p, rule);
  if (server_status_line(ui, p, host, form.center().x, rule.max.y + gv("line-gap", 10) * kc, kc))
    ctx.request_repaint_after(std::chrono::seconds(1));
  if (kit.wrought_metal) p.mesh(look::nine_slice_mesh(kit.wrought_metal, panel, look::frame_slices(0), Color32::rgb(255, 255, 255)));

  if (host.sign_in_can_close()) {
    const float inset = gv("close-inset", 18) + gv("close-more", 8) * kc;
    const float close = gv("close", 26);
    ImGui::SetCursorScreenPos({card.max.x - inset - close, panel.min.y + inset});
    const auto b = look::kit_button(ui, kit, "x##shell-sign-in-close", nullptr, 16, FontId::museum(12), 26, 8, 7,
                                    false, false, false);
    hover_text(b, "Back to the launcher. Installing and the news work signed out; Play needs a sign-in.");
    if (b.clicked) host.close_sign_in();
  }

  if (!si.plaque.tried) {
    si.plaque.tried = true;
    si.plaque.texture = make_builtin_picture(ctx, kSignInPlaque);
  }
  if (si.plaque.texture)
    p.image(si.plaque.texture, plaque, {{4.0f / 2172, 0}, {1 - 4.0f / 2172, 1 - 4.0f / 724}}, Color32::rgb(255, 255, 255));
  const std::string title = host.sign_in_form_texts();
  float size = 22 * kc;
  auto g = look::layout_text(ctx, title, FontId::museum(size), palette::kGold);
  const float room_w = gv("plate-w", 0.74f) * plaque.width();
  if (g->size.x > room_w && g->size.x > 0) {
    size *= room_w / g->size.x;
    g = look::layout_text(ctx, title, FontId::museum(size), palette::kGold);
  }
  const ImVec2 at{plaque.center().x - g->size.x / 2, plaque.min.y + gv("plate-y", 0.62f) * plaque.height() - g->size.y / 2};
  p.galley({at.x + kc, at.y + 1.5f * kc}, *g, Color32::premultiplied(0, 0, 0, 220));
  p.galley(at, *g);
  if (state.sign_in_logo) p.image(state.sign_in_logo, logo, {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));

  window_frame(ui, kit, R, state.spark_phase, host.window_control());
}

}  // namespace brusk::shell
