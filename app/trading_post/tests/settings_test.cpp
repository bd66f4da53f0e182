// The settings file: the exact text written, the reader's rules line by
// line, foreign and oversized files, the file's place, and one write per
// change made by the page's frame for a market with a key.
#include <gtest/gtest.h>

#include <fstream>

#include "app/trading_post/settings.h"
#include "app/trading_post/shopping/lists.h"
#include "app/trading_post/state.h"
#include "app/trading_post/tests/fake_market.h"
#include "brusk-basics/testing/temp_folder.h"

namespace brusk::app::trading_post {
namespace {

namespace fs = std::filesystem;
using basics::testing::TempDir;

// Reads the file in binary mode so "\r\n" and every other byte come back unchanged; a missing file
// gives an empty string.
std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes the parent folders first so a test can put a file in a folder that does not exist yet.
void write_file(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Only the words and the quantity are set; every other field keeps its default, which is the form
// the settings file stores terms in.
SearchFilter words(std::string w, std::uint16_t qty = 1) {
  SearchFilter f;
  f.words = std::move(w);
  f.qty = qty;
  return f;
}

// Default settings give exactly twelve lines in a fixed order, with version first; with no lists
// or recents nothing follows first_tab.
TEST(SettingsFile, WrittenText) {
  TradingPostSettings s;
  EXPECT_EQ(write_settings_text(s, {}, {}),
            "version=1\nundercut_pct=1\nundercut=5\nhours=24\nremember_hours=1\nselect_next=1\nconfirm_low=1\n"
            "show_start=0\nlist_search_on_open=1\nscan_gear=1\nahead=1\nfirst_tab=Shopping\n");
  s.first_tab = kLedger;
  s.undercut_pct = false;
  s.undercut = 150;
  // The first list's name holds a newline and its second term is an empty filter. Neither the open
  // flag nor the id appears in the expected text below.
  std::vector<ShoppingList> lists = {{"Before\na run", {words("healing draught", 10), {}}, true, 1},
                                     {"Empty", {}, false, 2}};
  // The expected text shows each of '\r' and '\n' replaced by one space ("line  break"), so values
  // never split a line.
  std::vector<SearchFilter> recents = {words("line\r\nbreak")};
  const std::string text = write_settings_text(s, lists, recents);
  // With undercut_pct off, the undercut is written as 150 rather than clamped.
  EXPECT_TRUE(text.starts_with("version=1\nundercut_pct=0\nundercut=150\n"));
  // The empty filter is written as a bare "term=", and the list's newline has become a space.
  EXPECT_TRUE(text.ends_with("first_tab=Ledger\nlist=Before a run\nterm=healing draught | qty=10\nterm=\n"
                             "list=Empty\nrecent=line  break\n"))
      << text;
}

// Each case's lambda turns default settings into what the reader must produce, so an empty lambda
// means that line was refused and the default kept.
TEST(SettingsFile, ReaderRules) {
  struct Case {
    const char* text;
    std::function<void(TradingPostSettings&)> want;
  };
  // The cases show these reader rules. Spaces around a line or a value are trimmed. An hours of 48
  // or +48 is taken, but 36 and -12 are refused. An ahead of 0 or one too big for 32 bits is
  // refused, while 25 is clamped to 9. A first_tab value ignores case, and an unknown tab is
  // refused. Lines with no '=', an empty key or an unknown key are skipped, and a later duplicate
  // wins.
  const Case cases[] = {
      {"  version=1  \nhours=48", [](auto& s) { s.hours = 48; }},
      {"version=1\nhours=36", [](auto&) {}},
      {"version=1\nhours=+48", [](auto& s) { s.hours = 48; }},
      {"version=1\nhours=-12", [](auto&) {}},
      {"version=1\nahead=0", [](auto&) {}},
      {"version=1\nahead=25", [](auto& s) { s.ahead = 9; }},
      {"version=1\nahead=4294967296", [](auto&) {}},
      {"version=1\nundercut_pct=1\nundercut=150", [](auto& s) { s.undercut = 99; }},
      {"version=1\nundercut_pct=0\nundercut=150",
       [](auto& s) {
         // With undercut_pct off, the undercut is an absolute amount and 150 is kept. With it on,
         // the same 150 is clamped to 99, whichever of the two lines comes first.
         s.undercut_pct = false;
         s.undercut = 150;
       }},
      {"version=1\nundercut=150\nundercut_pct=1", [](auto& s) { s.undercut = 99; }},
      {"version=1\nundercut_pct=0\nundercut=99999999",
       [](auto& s) {
         // 99999999 is clamped to 9'999'999 rather than refused.
         s.undercut_pct = false;
         s.undercut = 9'999'999;
       }},
      {"version=1\nfirst_tab=LEDGER", [](auto& s) { s.first_tab = kLedger; }},
      {"version=1\nfirst_tab=  selling  ", [](auto& s) { s.first_tab = kSelling; }},
      {"version=1\nfirst_tab=nowhere", [](auto&) {}},
      {"version=1\r\nshow_start=1\r\nscan_gear=yes\r\n",
       [](auto& s) {
         // "\r\n" endings are read like "\n". "yes" is not taken as true: scan_gear ends false
         // even though its default is true.
         s.show_start = true;
         s.scan_gear = false;
       }},
      {"version=1\nno equals sign\n=5\nmystery=1\nhours=12\nhours=48", [](auto& s) { s.hours = 48; }},
  };
  for (const auto& c : cases) {
    TradingPostSettings want;
    c.want(want);
    // The second argument is the base that the file's lines overwrite; unmentioned keys keep its
    // values.
    auto read = parse_settings_text(c.text, TradingPostSettings{});
    ASSERT_TRUE(read) << c.text;
    EXPECT_EQ(read->settings, want) << c.text;
  }
  // An empty text, a blank line before version, another version number or no version line at all
  // marks a file as foreign, so version=1 must be the very first line.
  for (const char* foreign : {"", "\nversion=1", "version=2\nhours=12", "hours=12"})
    EXPECT_FALSE(parse_settings_text(foreign, {})) << foreign;
}

TEST(SettingsFile, ListsTermsAndRecents) {
  // The term before any list line has nothing to belong to and is dropped. The list name has
  // surrounding spaces and 50 letters, to show trimming and the 40-character cut.
  std::string text = "version=1\nterm=dropped\nrecent=first\nlist=  " + std::string(50, 'n') +
                     "  \nterm=  healing draught | qty=10\nterm=\nlist=Second\nterm=fire bomb\n";
  // Twenty-five more recents follow "first", for 26 in all, past the cap of 20.
  for (int i = 0; i < 25; ++i) text += "recent=r" + std::to_string(i) + "\n";
  auto read = parse_settings_text(text, {});
  ASSERT_TRUE(read);
  ASSERT_EQ(read->lists.size(), 2u);
  EXPECT_EQ(read->lists[0].name, std::string(40, 'n'));
  // The open flag is not stored: the first list read comes back open and the later ones closed.
  EXPECT_TRUE(read->lists[0].open);
  EXPECT_FALSE(read->lists[1].open);
  // Ids are handed out while reading, one distinct id per list.
  EXPECT_NE(read->lists[0].id, read->lists[1].id);
  ASSERT_EQ(read->lists[0].searches.size(), 2u);
  EXPECT_EQ(read->lists[0].searches[0], words("healing draught", 10));
  // An empty "term=" reads back as a default filter.
  EXPECT_EQ(read->lists[0].searches[1], SearchFilter{});  // the "Everything" search
  // The recents keep file order and stop at 20: "first", then r0 through r18.
  EXPECT_EQ(read->recents.size(), 20u);
  EXPECT_EQ(read->recents[0].words, "first");
  EXPECT_EQ(read->recents[19].words, "r18");
}

TEST(SettingsFile, KeysAndPlace) {
  // Keys of ASCII letters, digits, '.', '-' and '_' pass. An empty key, a leading dot (which
  // covers ".."), a slash, a space, non-ASCII bytes or more than 128 characters are refused.
  for (const char* good : {"a", "Account-01.x_y", "k.txt"}) EXPECT_TRUE(usable_settings_key(good)) << good;
  for (std::string bad : {std::string(), std::string(".hidden"), std::string("a/b"), std::string("a b"),
                          std::string("../up"), std::string(129, 'k'), std::string("é")})
    EXPECT_FALSE(usable_settings_key(bad)) << bad;
  EXPECT_TRUE(usable_settings_key(std::string(128, 'k')));
  // The file is the key plus ".txt" inside the given folder.
  EXPECT_EQ(settings_path("acct", "/l/trading-post"), fs::path("/l/trading-post/acct.txt"));
}

TEST(SettingsFile, ReadingFilesAndSaving) {
  TempDir t;
  const fs::path folder = t.path / "trading-post";
  TradingPostSettings s;
  std::vector<ShoppingList> lists = {{"Kept", {}, true, 9}};
  std::vector<SearchFilter> recents;
  // An unusable key fails outright, unlike a missing file, which succeeds with defaults.
  EXPECT_FALSE(read_settings("bad key", folder, s, lists, recents));

  // Missing: defaults stay, the lists stay, and the file would be written whole.
  auto missing = read_settings("acct", folder, s, lists, recents);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->foreign);
  EXPECT_EQ(missing->saved_text, write_settings_text(s, lists, recents));
  // No file means nothing replaces the lists passed in, so "Kept" remains.
  EXPECT_EQ(lists.size(), 1u);

  // Oversized and non-UTF-8 files are not read.
  write_file(folder / "big.txt", "version=1\nhours=12\n" + std::string(300'000, '#'));
  // Resets to defaults so the next check cannot pass on a value left by an earlier read.
  s = {};
  ASSERT_TRUE(read_settings("big", folder, s, lists, recents));
  EXPECT_EQ(s.hours, 24);
  // A lone 0xE9 byte is not valid UTF-8, so the whole file is refused, not only that line, while
  // the call itself still succeeds.
  write_file(folder / "latin.txt", "version=1\nhours=12\nlist=Caf\xe9\n");
  ASSERT_TRUE(read_settings("latin", folder, s, lists, recents));
  EXPECT_EQ(s.hours, 24);

  // Foreign: nothing read, never written.
  write_file(folder / "old.txt", "version=2\nhours=12\n");
  auto old = read_settings("old", folder, s, lists, recents);
  ASSERT_TRUE(old);
  // A file with another version is flagged foreign, and the settings passed in are left as they
  // were.
  EXPECT_TRUE(old->foreign);
  EXPECT_EQ(s.hours, 24);

  // A good file replaces the lists, even with none.
  write_file(folder / "good.txt", "version=1\nhours=12\n");
  auto good = read_settings("good", folder, s, lists, recents);
  ASSERT_TRUE(good);
  EXPECT_EQ(s.hours, 12);
  // A readable file replaces the lists passed in, even when it names none.
  EXPECT_TRUE(lists.empty());
  EXPECT_EQ(good->saved_text, write_settings_text(s, lists, recents));

  // Saving goes through <key>.txt.new, which does not stay.
  good->saved_text = "version=1\nhours=48\n";
  write_file(folder / "good.txt.new", "left over");
  ASSERT_TRUE(save_settings(*good));
  EXPECT_EQ(file_text(folder / "good.txt"), "version=1\nhours=48\n");
  EXPECT_FALSE(fs::exists(folder / "good.txt.new"));
  // A folder that cannot be made fails quietly.
  write_file(t.path / "plain-file", "x");
  // The target folder would sit under a regular file, so making it fails. save_settings reports
  // false rather than throwing.
  SettingsFile blocked{t.path / "plain-file" / "k.txt", "version=1\n", false, std::nullopt};
  EXPECT_FALSE(save_settings(blocked));
}

// The frame reads the file once per stall and writes once per change.
TEST(SettingsFile, OneWritePerChangeThroughTheFrame) {
  TempDir t;
  const fs::path folder = t.path / "trading-post";
  // The hand-written file differs from the writer's form: it has fewer keys and a different order.
  write_file(folder / "acct.txt", "version=1\nfirst_tab=Cancelling\nhours=12\n");
  TradingPostState state = new_trading_post_state();
  state.settings_folder = folder;
  auto fake = std::make_unique<testing::FakeMarket>();
  fake->key = "acct";
  testing::FakeMarket* market = fake.get();
  state.market = MarketStall{};
  state.market->market = std::move(fake);
  // Loading reads the file for the market's key. The zero "own_listings" count shows that loading
  // makes no market call.
  load_settings(state);
  ASSERT_TRUE(state.settings_file);
  EXPECT_EQ(state.market->settings.hours, 12);
  EXPECT_EQ(market->count("own_listings"), 0);

  // The modification time proves no write happened, which comparing the text alone could not show.
  const auto written = [&] { return fs::last_write_time(folder / "acct.txt"); };
  const auto before = written();
  // The file's own bytes differ from what the writer would produce, yet no frame writes. The
  // baseline is the text of the values as read, not the text on disk.
  for (int i = 0; i < 3; ++i) save_settings_if_changed(state);
  EXPECT_EQ(file_text(folder / "acct.txt"), "version=1\nfirst_tab=Cancelling\nhours=12\n");  // untouched
  EXPECT_EQ(written(), before);

  state.market->settings.show_start = true;
  save_settings_if_changed(state);
  const std::string after = file_text(folder / "acct.txt");
  // After one change the whole file is rewritten in the writer's form, here with no lists and no
  // recents.
  EXPECT_EQ(after, write_settings_text(state.market->settings, {}, {}));
  EXPECT_NE(after.find("show_start=1\n"), std::string::npos);
  EXPECT_NE(after.find("first_tab=Cancelling\n"), std::string::npos);
  // The next frames find the same text: no write, even with the file gone.
  fs::remove(folder / "acct.txt");
  save_settings_if_changed(state);
  EXPECT_FALSE(fs::exists(folder / "acct.txt"));
  // A list change is a change too.
  make_list(state.shopping, *state.market, "Potions");
  save_settings_if_changed(state);
  EXPECT_NE(file_text(folder / "acct.txt").find("list=Potions\n"), std::string::npos);

  // A foreign file is left alone whatever changes.
  write_file(folder / "acct.txt", "version=7\n");
  // Reloading picks up the foreign file. After that, no change to the settings writes to it.
  load_settings(state);
  ASSERT_TRUE(state.settings_file->foreign);
  state.market->settings.ahead = 5;
  save_settings_if_changed(state);
  EXPECT_EQ(file_text(folder / "acct.txt"), "version=7\n");
}

// The lists never grow past what the reader takes: such a change is refused
// with a notice and nothing is lost or written.
TEST(SettingsFile, ListsStayWithinTheCap) {
  TempDir t;
  const fs::path folder = t.path / "trading-post";
  TradingPostState state = new_trading_post_state();
  state.settings_folder = folder;
  auto fake = std::make_unique<testing::FakeMarket>();
  fake->key = "acct";
  state.market = MarketStall{};
  state.market->market = std::move(fake);
  load_settings(state);
  ShoppingState& shopping = state.shopping;
  make_list(shopping, *state.market, "Big");
  const SearchFilter long_words = words(std::string(1000, 'w'));
  // Fill the list up to just under the cap.
  while (write_settings_text(state.market->settings, shopping.lists, shopping.recents).size() + 1010 <=
         kSettingsFileCap)
    shopping.lists[0].searches.push_back(long_words);
  // The filled list is saved once so the later checks have a file to compare with.
  save_settings_if_changed(state);
  const std::string saved = file_text(folder / "acct.txt");
  const auto searches = shopping.lists[0].searches.size();

  SearchFilter one_more = words(std::string(1000, 'x'));
  // One more long term is refused with kListsTooBig as an error notice, and the list keeps its
  // count.
  add_to_picked_list(shopping, *state.market, one_more, false);
  EXPECT_EQ(shopping.lists[0].searches.size(), searches);
  EXPECT_EQ(state.market->notice, kListsTooBig);
  EXPECT_TRUE(state.market->notice_is_error);
  // An import that adds a list with a 2000-character term is refused too, and no list is added.
  import_lists(shopping, *state.market, "List: More\n" + std::string(2000, 'y'));
  EXPECT_EQ(shopping.lists.size(), 1u);
  // Whether these two 40-character lists are made or refused, the writer's text must stay within
  // the cap.
  make_list(shopping, *state.market, std::string(40, 'z'));
  make_list(shopping, *state.market, std::string(40, 'z'));
  EXPECT_LE(write_settings_text(state.market->settings, shopping.lists, shopping.recents).size(), kSettingsFileCap);
  // A recent that would not fit is searched but not remembered.
  remember_search(shopping, *state.market, words(std::string(5000, 'r')));
  EXPECT_TRUE(shopping.recents.empty());
  save_settings_if_changed(state);
  const std::string after = file_text(folder / "acct.txt");
  EXPECT_LE(after.size(), kSettingsFileCap);
  auto read = parse_settings_text(after, {});
  ASSERT_TRUE(read);
  // The file read back still holds every search of the filled list, so nothing was lost when the
  // changes were refused.
  EXPECT_EQ(read->lists[0].searches.size(), searches);
  EXPECT_GE(after.size(), saved.size());
}

}  // namespace
}  // namespace brusk::app::trading_post
