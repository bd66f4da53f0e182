// Texts from outside the program, 100,000 characters long (one unbroken
// word, and words), on the shell's pages: news cards and posts, patch notes,
// the How to Play catalog, the developer page and the top bar. Every page
// draws, and no draw list comes near the toolkit's 16-bit vertex limit.
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/tests/test_host.h"

namespace brusk::shell {
namespace {

// 65,536 is the count a 16-bit index can address; the test asks each draw list to stay under half
// of it, 32,768 vertices.
constexpr int kVertexLimit = 1 << 16;

// The shell's state and host for one page, drawn in a context the cases
// share (its fonts are baked once).
struct Shell {
  ShellState state{look::LookKit{}};
  testing::TestHost host;
  Shell() {
    host.kit = &state.look_kit;
    state.news_checked_at = ShellState::Clock::now();
  }
};

struct Case {
  const char* name;
  // Fills one page's fields with the given text before the page is drawn.
  std::function<void(Shell&, const std::string& text)> set_up;
};

// Puts the text in every field but the id. The body repeats it three times: as a paragraph, as a
// line starting with "- ", and as a paragraph after a blank line.
news::NewsItem item(const std::string& id, const std::string& text) {
  news::NewsItem n;
  n.id = id;
  n.date = text;
  n.tag = text;
  n.title = text;
  n.text = text;
  n.body = text + "\n- " + text + "\n\n" + text;
  return n;
}

// Gives every text of the catalog the text, including each bullet form, key pair, the picture's
// text and the callout. Both section widths are used, and the group holds two copies of the page.
ui_catalogs::HowToPlay catalog(const std::string& text) {
  ui_catalogs::HowToPage page;
  page.tab = page.title = page.lead = text;
  page.prompt = ui_catalogs::HowToPrompt{"", text, text, {{text, text}}};
  ui_catalogs::HowToSection section;
  section.heading = text;
  section.bullets = {text, "**" + text + "** [" + text + "] " + text, "! " + text};
  section.keys = {{text, text}, {text + "+" + text, text}};
  section.pictures = {ui_catalogs::HowToPicture{"", 64, 64, text}};
  page.sections = {section, section};
  page.sections[1].wide = true;
  page.callout = ui_catalogs::HowToCallout{"", text, text};
  ui_catalogs::HowToPlay out;
  out.title = out.footer = out.close = text;
  out.groups = {ui_catalogs::HowToGroup{text, {page, page}}};
  return out;
}

// Built once on first use; each case sets up one page and leaves the rest at the Shell's defaults.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"Home's news cards and the top bar",
       [](Shell& s, const std::string& text) {
         s.state.news_items = {item("a", text), item("b", text), item("c", text)};
         s.host.account_name = text;
         s.host.label = text;
         s.host.notices = {TopBarNotice{text, TopBarNotice::Notice}, TopBarNotice{text, TopBarNotice::FriendRequest}};
         // Opens the notices list, so both notices are drawn as well.
         s.state.notices_open = true;
       }},
      {"an open news post",
       [](Shell& s, const std::string& text) {
         s.state.news_items = {item("a", text)};
         // Matches the id of the only item, so the post itself is drawn rather than the cards.
         s.state.open_post = "a";
       }},
      {"patch notes",
       [](Shell& s, const std::string& text) {
         s.state.page = Page::PatchNotes;
         s.state.patch_notes.title = text;
         // A second member of 1 marks a heading, as in the patch note drawing; an empty line sits
         // between the long ones.
         s.state.patch_notes.lines = {{text, 1}, {text, 0}, {"", 0}, {text, 0}};
       }},
      {"How to Play",
       [](Shell& s, const std::string& text) {
         s.state.page = Page::HowToPlay;
         s.state.how_to.catalog = catalog(text);
         s.state.how_to.selected_page = 0;
       }},
      {"the developer page",
       [](Shell& s, const std::string& text) {
         s.state.page = Page::MeetZarnet;
         s.state.developer_texts = {text, text, text, text};
       }},
  };
  return all;
}

// most is the largest single draw list seen over every frame of a draw. total is the sum over the
// lists of the last frame only, since it is reset each frame.
struct Drawn {
  int most = 0;
  int total = 0;
};

// Draws four frames of the whole window with a fresh Shell. time is static, so it keeps rising
// across every call that shares the one context.
Drawn draw(look::UiContext& ctx, const Case& c, const std::string& text) {
  Shell s;
  c.set_up(s, text);
  Drawn out;
  static double time = 0;
  for (int i = 0; i < 4; ++i) {
    time += 1.0 / 60;
    ctx.begin_headless_frame(time, {-1, -1}, false);
    look::Area area(ctx);
    whole_window(s.host, s.state, area);
    ctx.end_frame();
    // GetDrawData reads the current toolkit context, so the test's context is made current first.
    ImGui::SetCurrentContext(ctx.imgui());
    const ImDrawData* data = ImGui::GetDrawData();
    out.total = 0;
    // With no draw data the loop is skipped and both counts stay as they are.
    for (int k = 0; data && k < data->CmdListsCount; ++k) {
      out.most = std::max(out.most, data->CmdLists[k]->VtxBuffer.Size);
      out.total += data->CmdLists[k]->VtxBuffer.Size;
    }
  }
  return out;
}

TEST(OutsideTexts, EveryPageDrawsAHundredThousandCharactersWellWithinTheVertexLimit) {
  // Built up to exactly 100,000 characters: 20,000 copies of "Qqqq ", the last one ending in a
  // space.
  std::string words;
  while (words.size() + 5 <= 100'000) words += "Qqqq ";
  // The same 1252 x 760 size as the shell's test window.
  auto ctx = look::UiContext::headless({1252, 760});
  look::install_fonts(*ctx);
  for (const Case& c : cases()) {
    // The same page with a short two-word text gives the baseline total that the long texts must
    // exceed.
    const Drawn plain = draw(*ctx, c, "Qqqq Qqqq");
    for (const auto& [shape, text] : {std::pair{"unbroken", std::string(100'000, 'Q')}, std::pair{"as words", words}}) {
      SCOPED_TRACE(std::string(c.name) + ", " + shape);
      const Drawn drawn = draw(*ctx, c, text);
      // Under 32,768 vertices in any one list.
      EXPECT_LT(drawn.most, kVertexLimit / 2);
      EXPECT_GT(drawn.total, plain.total);  // something of the text shows
    }
  }
}

}  // namespace
}  // namespace brusk::shell
