#pragma once
// The building blocks the sign-in form draws its pages from. Sizes are in
// points times the form's scale s.
#include <optional>
#include <string_view>

#include <imgui.h>

#include "gatehouse/form.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::gatehouse {

// The toolkit id of the form's field `key`: the same in every window, so the
// field keeps (and loses) its edit state by key alone.
ImGuiID field_id(std::string_view key);

// The inner margin of a field: 8s rounded, within -128..127.
float field_margin(float s);

struct FieldSettings {
  char* buffer = nullptr;
  std::size_t capacity = 0;
  std::string_view key;
  std::size_t char_limit = 0;  // 0: none beyond the buffer
  bool masked = false;
  std::string_view placeholder;
  float width = 0;  // outer width
  bool enabled = true;
};

template <std::size_t N>
FieldSettings field_of(FixedText<N>& text, std::string_view key, std::size_t limit, float width, bool enabled) {
  return {text.data(), N, key, limit, false, {}, width, enabled};
}

look::Response form_text_field(look::Area& area, const look::LookKit& kit, const FieldSettings& field, float s);
void field_caption(look::Area& area, std::string_view text, float s);
// A label wrapped to `width`; returns its rectangle.
look::Rect form_body_text(look::Area& area, std::string_view text, float width, float s);
look::Response password_row(look::Area& area, const look::LookKit& kit, SignInForm& form, bool enabled, float width,
                            std::string_view show_hide_hover, float s);
look::Response mail_code_field(look::Area& area, const look::LookKit& kit, SignInForm& form, bool enabled, float width,
                               float s);
bool form_tick(look::Area& area, std::string_view label, bool& value, bool enabled, float s,
               std::string_view hover = {});
look::Response form_link(look::Area& area, std::string_view text, bool enabled, float s);
look::Response pair_button(look::Area& area, const look::LookKit& kit, std::string_view label, bool enabled, float s);
look::Response primary_button(look::Area& area, const look::LookKit& kit, std::string_view label, bool enabled,
                              float s);
// (sign in pressed, create account pressed)
std::pair<bool, bool> sign_in_pair(look::Area& area, const look::LookKit& kit, SignInForm& form, bool ready, bool busy,
                                   float s);
bool back_to_sign_in_link(look::Area& area, bool busy, float s);
// The fixed-height band with the spinner or the message; returns the height
// it took (more than the band only for a message of three rows or more).
float message_line(look::Area& area, const std::optional<FormMessage>& message, bool busy, float s);
// The band's own height for scale s: two rows of 12s text and 4s.
float message_band_height(look::UiContext& ctx, float s);

void show_hover_text(const look::Response& r, std::string_view text);

}  // namespace brusk::gatehouse
