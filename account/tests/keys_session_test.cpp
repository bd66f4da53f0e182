/*
 * Exercises the account layer through its public functions: file-backed and memory-backed key
 * stores, the locked account session with its name, icon and unlock lists, key-text checks,
 * sign-up text helpers, and the live board that polls a service and mirrors features and news to
 * disk. The fixture gives each test its own empty folder under the system temp directory and
 * removes it afterwards. Functions that take the inner session are called with session->lock held,
 * while those taking the whole session are called without it. The board test stubs the service
 * with a fake whose only working calls are features and news.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "account/account.h"
#include "account/key_store.h"
#include "account/live_board.h"
#include "account/sign_up.h"
#include "account/unlocks.h"
#include "platform/data_protection.h"

namespace brusk::account {
namespace {

namespace fs = std::filesystem;

// Both keys are 64 lower-case hex characters, the only shape the stores accept; the second differs
// so a test can tell which key was read back.
const std::string kKey(64, 'a');
const std::string kOtherKey = std::string(63, 'b') + "c";

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps concurrent runs and separate tests apart, and the remove_all
    // first clears leftovers from an earlier crashed run.
    root_ = fs::temp_directory_path() / ("account-test-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Only a path: nothing here creates it, so the protection code must make the folder and its
    // key file itself.
    protection_ = root_ / "config";
  }
  void TearDown() override { fs::remove_all(root_); }
  // Returns the raw bytes of the whole file, so comparisons see exactly what was written.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path root_, protection_;
};

TEST_F(TempFolder, KeyFilesRoundTripAndRefuseWhatIsNotTheirs) {
  const fs::path file = root_ / "user" / "account-key.dat";
  auto store = key_file_store(file, protection_);
  // No file exists yet, so load yields nothing rather than failing loudly.
  EXPECT_FALSE(store->load());
  ASSERT_TRUE(store->save(kKey));  // makes the missing folder
  EXPECT_EQ(store->load()->view(), kKey);
  std::string first = read(file);
  EXPECT_EQ(first.find(kKey), std::string::npos);  // not in the clear
  ASSERT_TRUE(store->save(kKey));
  EXPECT_NE(read(file), first);  // fresh protection each time
  EXPECT_EQ(store->load()->view(), kKey);
  for (const auto& e : fs::directory_iterator(file.parent_path())) EXPECT_EQ(e.path(), file);  // no temporary left
  // Masking with perms::all drops the file-type bits, leaving only the mode to compare with owner
  // read and write.
  EXPECT_EQ((fs::status(protection_ / "data-protection.key").permissions() & fs::perms::all),
            fs::perms::owner_read | fs::perms::owner_write);

  // Bad key texts leave the file byte for byte.
  std::string before = read(file);
  // Cases: 63 and 65 characters, an upper-case first character, and a valid key with a trailing
  // newline; each is refused with the same text.
  for (const std::string& bad : {std::string(63, 'a'), std::string(65, 'a'), "A" + std::string(63, 'a'), kKey + "\n"}) {
    auto refused = store->save(bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().own_text, "not a returning-player key");
  }
  EXPECT_EQ(read(file), before);

  // A file from another key (another user or machine) fails like a damaged one, and stays.
  auto foreign = key_file_source(file, root_ / "other-config");
  EXPECT_FALSE(foreign->load());
  EXPECT_EQ(read(file), before);
  std::string damaged = before;
  // Flipping the lowest bit of a middle byte must make the integrity check reject the file.
  damaged[damaged.size() / 2] ^= 1;
  std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
  EXPECT_FALSE(store->load());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "";
  EXPECT_FALSE(store->load());

  // Plain content that is not a key text yields no key.
  for (const std::string& plain : {kKey + "\n", std::string(64, 'A')}) {
    // Content protected with the store's own entropy still fails when it is not a key text, so
    // load checks the key shape after unprotecting.
    auto blob = platform::protect_data(plain, "kalum-brusk-keys launcherstore", protection_);
    ASSERT_TRUE(blob);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << *blob;
    EXPECT_FALSE(store->load());
  }
  // Another entropy cannot be read back.
  auto other = platform::protect_data(kKey, "another entropy of thirty byte", protection_);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << *other;
  EXPECT_FALSE(store->load());

  store->erase();
  EXPECT_FALSE(fs::exists(file));
  // Erasing an absent file must not fail.
  store->erase();  // nothing there: nothing reported
}

TEST_F(TempFolder, KeyFilesRefuseLinks) {
  const fs::path real = root_ / "real";
  fs::create_directories(real);
  auto real_store = key_file_store(real / "account-key.dat", protection_);
  ASSERT_TRUE(real_store->save(kKey));

  // The key file itself is a link.
  const fs::path linked_file = root_ / "account-key.dat";
  // The link points at a valid key file, yet load refuses it, save is refused with its own text,
  // and erase leaves the link in place.
  fs::create_symlink(real / "account-key.dat", linked_file);
  auto store = key_file_store(linked_file, protection_);
  EXPECT_FALSE(store->load());
  auto saved = store->save(kOtherKey);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().own_text, "the key file or its folder is a link");
  store->erase();
  EXPECT_TRUE(fs::is_symlink(linked_file));
  // The real key is untouched after every call made through the link.
  EXPECT_EQ(real_store->load()->view(), kKey);

  // The user root is a link; nothing is made through it, not even a folder.
  fs::create_directory_symlink(real, root_ / "root-link");
  // A linked folder anywhere in the path is refused just like a linked file.
  auto through = key_file_store(root_ / "root-link" / "account-key.dat", protection_);
  EXPECT_FALSE(through->load());
  EXPECT_FALSE(through->save(kOtherKey));
  through->erase();
  EXPECT_EQ(real_store->load()->view(), kKey);
}

TEST(MemoryKeys, HoldForTheRunOnly) {
  // Same interface as the file store but held in memory only, so erase simply forgets the key.
  auto store = memory_key_store();
  EXPECT_FALSE(store->load());
  ASSERT_TRUE(store->save(kKey));
  EXPECT_EQ(store->load()->view(), kKey);
  store->erase();
  EXPECT_FALSE(store->load());
  auto source = memory_key_source();
  // A separately made memory source applies the same key-text check.
  EXPECT_EQ(source->save("short").error().own_text, "not a returning-player key");
}

TEST_F(TempFolder, SessionKeyNameAndIcon) {
  auto session = new_account_session(memory_key_store());
  session->session.name_file = root_ / "account-name.txt";
  session->session.icon_file = root_ / "account-icon.txt";
  // A fresh session has no key until one is stored.
  EXPECT_FALSE(session_key(*session));

  {
    std::lock_guard guard(session->lock);
    // The three refused texts leave change_count at exactly 1 before a good key is stored.
    for (const std::string& bad : {std::string(63, 'a'), std::string(65, 'a'), "A" + std::string(63, 'a')})
      store_sign_in_key(session->session, bad, true, true);
    EXPECT_EQ(session->session.change_count, 1u);
    // Set before a good key is stored; the check below expects storing the key to clear it.
    session->session.refused_not_supported = true;
    // Judging by later calls, the third argument ends up as mail_verified and the fourth decides
    // whether the key is kept on disk.
    store_sign_in_key(session->session, kKey, true, true);
    session->session.display_name = "Hero";
    save_account_name(session->session);
  }
  auto snap = session_snapshot(*session);
  // The good key raises the count from 1 to 2.
  EXPECT_EQ(snap.change_count, 2u);
  ASSERT_TRUE(snap.key);
  EXPECT_TRUE(snap.key->mail_verified);
  EXPECT_FALSE(session->session.refused_not_supported);
  EXPECT_EQ(read(root_ / "account-name.txt"), "Hero");
  EXPECT_EQ(session->session.key_store->load()->view(), kKey);

  auto icon = pass::parse_account_icon("icon:boss_ashfield");
  ASSERT_TRUE(icon);
  // Writes the icon in the same text form it was parsed from.
  set_local_icon(*session, *icon);
  EXPECT_EQ(read(root_ / "account-icon.txt"), "icon:boss_ashfield");

  add_unlocks(*session, {"b"});
  add_unlocks(*session, {"a", "b", "a"});
  // add_unlocks drops repeats and keeps first-seen order: {"b"} then {"a","b","a"} gives b, a.
  EXPECT_EQ(unlocked_items(*session), (std::vector<std::string>{"b", "a"}));

  // A key that is not kept deletes the saved one and leaves no name file.
  {
    std::lock_guard guard(session->lock);
    // With the fourth argument false the previously saved key is erased and save_account_name
    // removes the name file.
    store_sign_in_key(session->session, kOtherKey, false, false);
    save_account_name(session->session);
  }
  EXPECT_FALSE(session->session.key_store->load());
  EXPECT_FALSE(fs::exists(root_ / "account-name.txt"));

  sign_out_local(*session);
  EXPECT_FALSE(session_key(*session));
  EXPECT_FALSE(session_display_name(*session));
  // Count trace: good key 2, unkept key 3, sign-out 4.
  EXPECT_EQ(session_snapshot(*session).change_count, 4u);
  // Signing out clears key and name but keeps the icon and the unlocks.
  EXPECT_TRUE(fs::exists(root_ / "account-icon.txt"));
  EXPECT_TRUE(session->session.icon.has_value());
  EXPECT_EQ(unlocked_items(*session).size(), 2u);

  // A name stored without a key is not reported.
  session->session.display_name = "Ghost";
  // The name is reported only while a key is present.
  EXPECT_FALSE(session_display_name(*session));

  // A linked name file is neither written through nor removed.
  fs::create_symlink(root_ / "elsewhere.txt", root_ / "account-name.txt");
  {
    std::lock_guard guard(session->lock);
    store_sign_in_key(session->session, kKey, false, true);
    save_account_name(session->session);
  }
  // The link target does not exist, and saving the name must neither create it nor replace the
  // link.
  EXPECT_FALSE(fs::exists(root_ / "elsewhere.txt"));
  EXPECT_TRUE(fs::is_symlink(root_ / "account-name.txt"));
}

TEST_F(TempFolder, FailedKeySaveIsReportedAndTheKeyKeptForTheRun) {
  fs::create_directories(root_ / "real");
  fs::create_directory_symlink(root_ / "real", root_ / "link");
  // The directory link in the key path makes every save through this store fail.
  auto session = new_account_session(key_file_store(root_ / "link" / "account-key.dat", protection_));
  ::testing::internal::CaptureStderr();
  {
    std::lock_guard guard(session->lock);
    store_sign_in_key(session->session, kKey, false, true);
  }
  std::string err = ::testing::internal::GetCapturedStderr();
  // The failure is reported on stderr with this exact text.
  EXPECT_EQ(err, "account key not saved (permission denied)\n");
  EXPECT_TRUE(session->session.key_save_failed);
  // The key still serves the run from memory even though it was not saved.
  EXPECT_TRUE(session_key(*session));
  sign_out_local(*session);
  // Signing out clears the failure flag together with the key.
  EXPECT_FALSE(session->session.key_save_failed);
}

TEST(ReturningKey, OnlyLowerCaseHex) {
  auto source = memory_key_source();
  bool flag = true;
  auto present = [&](bool p) { flag = p; };
  // The callback receives whether a usable key was found: false for upper-case hex, true for a
  // valid key.
  EXPECT_FALSE(check_key_hex64(*source, SecretBuffer(std::string(64, 'A')), present));
  EXPECT_FALSE(flag);
  EXPECT_EQ(check_key_hex64(*source, SecretBuffer(kKey), present)->view(), kKey);
  EXPECT_TRUE(flag);
  ASSERT_TRUE(source->save(kOtherKey));
  // Once the source holds a saved key, that stored key is returned instead of the one passed in.
  EXPECT_EQ(check_key_hex64(*source, SecretBuffer(kKey), present)->view(), kOtherKey);
}

TEST(SignUpTexts, MailCodeIntroAndCredentials) {
  const std::string code(64, 'f');
  EXPECT_EQ(code_from_mail_text("https://brusk.example/verify#" + code), code);
  // Upper-case hex split by spaces and a line break still yields the lower-case 64-character code.
  EXPECT_EQ(code_from_mail_text(" FFFF FFFF\n" + std::string(56, 'F') + "\xE3\x80\x80"), code);
  // An empty fragment, a non-hex character, and 63 or 65 characters all yield no code.
  EXPECT_FALSE(code_from_mail_text("https://x/#"));
  EXPECT_FALSE(code_from_mail_text(std::string(63, 'f') + "g"));
  EXPECT_FALSE(code_from_mail_text(std::string(63, 'f')));
  EXPECT_FALSE(code_from_mail_text(std::string(65, 'f')));
  EXPECT_EQ(sign_up_intro_text(), "Invite only for now: use the invite code you were given.");
  // Problems are reported one at a time, in this order: missing e-mail, then password length, then
  // differing confirmation.
  EXPECT_EQ(check_credentials("", "short", "x").error(), pass::FormProblem::EmailMissing);
  EXPECT_EQ(check_credentials("a@b.example", "short", "x").error(), pass::FormProblem::PasswordTooShort);
  EXPECT_EQ(check_credentials("a@b.example", "a long password", "a long passwore").error(),
            pass::FormProblem::PasswordsDiffer);
  EXPECT_TRUE(check_credentials("a@b.example", "a long password", "a long password"));
  Board open;
  open.sign_up_open = true;
  // replace_board changes the process-wide board that sign_up_intro_text reads, so this state
  // outlives the test.
  replace_board(open);
  EXPECT_EQ(sign_up_intro_text(), "Make your free Brusk.net account with your e-mail. No Steam needed.");
}

// Answers features and news from fixed values, or nothing.
class FakeBoardClient final : public AccountApi {
 public:
  // Returned unchanged by features and news, so the test can change answers between cycles; every
  // other call fails with the same error.
  std::optional<Board> board;
  std::optional<NewsFeed> feed;
  std::optional<Board> features() override { return board; }
  std::optional<NewsFeed> news() override { return feed; }
  ServiceResult<WorldLoginGrantAnswer> world_login_grant(std::string_view, std::string_view, const WorldGrantBody&) override { return std::unexpected(16); }
  ServiceResult<StartAnswer> session_start(const SessionStartBody&) override { return std::unexpected(16); }
  ServiceResult<SecretBuffer> session_renew(const SessionPassBody&) override { return std::unexpected(16); }
  ServiceResult<SecretBuffer> lobby_pass(const LobbyPassBody&) override { return std::unexpected(16); }
  ServiceResult<SecretBuffer> trade_session_pass(const TradeSessionBody&) override { return std::unexpected(16); }
  std::expected<AccessPassAnswer, AccessRefusal> session_access(const SessionPassBody&) override { return std::unexpected(AccessRefusal::unavailable); }
  void session_end(const SessionEndBody&) override {}
  std::optional<std::string> service_notice() override { return std::nullopt; }
  ServiceResult<bool> sign_up(const SignUpBody&) override { return std::unexpected(16); }
  ServiceResult<SignInAnswer> sign_in(const SignInBody&) override { return std::unexpected(16); }
  ServiceResult<void> sign_out_all(std::string_view) override { return std::unexpected(16); }
  ServiceResult<void> ask_reset(std::string_view) override { return std::unexpected(16); }
  ServiceResult<void> verify_mail(std::string_view) override { return std::unexpected(16); }
  ServiceResult<void> ask_verify_mail(std::string_view) override { return std::unexpected(16); }
  ServiceResult<void> set_password(const NewPasswordBody&) override { return std::unexpected(16); }
  ServiceResult<SecretBuffer> social_pass(std::string_view) override { return std::unexpected(16); }
  ServiceResult<void> set_icon(const IconBody&) override { return std::unexpected(16); }
  ServiceResult<SecretBuffer> trade_pass(const TradePassBody&) override { return std::unexpected(16); }
  ServiceResult<void> report_unlocks(const UnlocksBody&) override { return std::unexpected(16); }
};

TEST_F(TempFolder, LiveBoardWritesOnlyChanges) {
  auto owned = std::make_unique<FakeBoardClient>();
  FakeBoardClient& fake = *owned;
  const fs::path pass = root_ / "pass";
  fs::create_directories(pass);
  // The board takes ownership of the fake, and the reference kept above still lets the test change
  // its answers.
  LiveBoard live(pass, std::move(owned));

  Board board;
  board.revision = 3;
  fake.board = board;
  fake.feed = NewsFeed{{NewsItem{"n", "", "", "T", "", "", std::nullopt, std::nullopt}}};
  // One cycle fetches both answers, replaces the process-wide board and writes both files.
  live.cycle();
  EXPECT_EQ(current_board(), board);
  EXPECT_EQ(read(pass / "features.json"), board_json(board));
  EXPECT_EQ(read(pass / "news.json"), R"({"items":[{"id":"n","date":"","tag":"","title":"T","text":"","picture":null,"link":null}]})");

  // Same answers: no write (a file removed in between stays removed).
  fs::remove(pass / "features.json");
  fs::remove(pass / "news.json");
  live.cycle();
  EXPECT_FALSE(fs::exists(pass / "features.json"));
  EXPECT_FALSE(fs::exists(pass / "news.json"));

  // Features fail, news changes: only news.json, the board stays.
  fake.board.reset();
  fake.feed->items[0].title = "U";
  live.cycle();
  EXPECT_FALSE(fs::exists(pass / "features.json"));
  EXPECT_NE(read(pass / "news.json").find("\"U\""), std::string::npos);
  EXPECT_EQ(current_board(), board);

  // A features.json that cannot be written: the board is still replaced, and
  // the next cycle writes the file once it can.
  board.revision = 4;
  fake.board = board;
  // A folder in place of features.json makes that write fail.
  fs::create_directories(pass / "features.json");
  live.cycle();
  EXPECT_EQ(current_board().revision, 4u);
  fs::remove(pass / "features.json");
  // The earlier failed write is not taken as done, so this cycle writes the file even though the
  // board did not change.
  live.cycle();
  EXPECT_EQ(read(pass / "features.json"), board_json(board));

  // A document with "v" of 2 is ignored, and one with "v" of 1 replaces the board with its
  // revision.
  load_features_board("{\"v\":2}");
  EXPECT_EQ(current_board().revision, 4u);
  load_features_board("{\"v\":1,\"revision\":9}");
  EXPECT_EQ(current_board().revision, 9u);
}

}  // namespace
}  // namespace brusk::account
