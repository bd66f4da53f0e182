/*
 * Checks that set_up_account refuses bad service or notice addresses with a readable message. It
 * also checks that, given saved files in the user folder, it restores the sign-in, display name
 * and icon, and installs the result as the process account.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "account/account_setup.h"

namespace brusk::account {
namespace {

namespace fs = std::filesystem;

TEST(AccountSetupTest, RefusedAddressesAndSavedSignIn) {
  // Each address must be refused with a non-empty message; start_threads stays false so no
  // background work starts.
  for (const char* bad : {"http://localhost:8787", "https://-x", "ftp://x"}) {
    AccountSetupInput in;
    in.service = bad;
    in.start_threads = false;
    auto got = set_up_account(in);
    ASSERT_FALSE(got) << bad;
    EXPECT_FALSE(got.error().empty());
  }
  AccountSetupInput notice;
  notice.service = "https://svc.example";
  notice.notice = "https://bad host";
  notice.start_threads = false;
  EXPECT_EQ(set_up_account(notice).error(), "the address has a bad host name");

  const fs::path root = fs::temp_directory_path() / ("account-setup-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  ::setenv("APPDATA", (root / "config").c_str(), 1);  // the protection key stays in the test folder
  ASSERT_TRUE(key_file_store(root / "account-key.dat")->save(std::string(64, 'e')));
  // The surrounding spaces are trimmed on load, giving Hero.
  std::ofstream(root / "account-name.txt") << "  Hero  ";
  std::ofstream(root / "account-icon.txt") << "icon:boss_ashfield";

  AccountSetupInput in;
  in.service = "http://127.0.0.1:9";
  in.pass_folder = root / "pass";
  in.user_root = root;
  in.start_threads = false;
  auto setup = set_up_account(in);
  ASSERT_TRUE(setup) << setup.error();
  EXPECT_TRUE(setup->saved_sign_in);
  EXPECT_EQ(session_display_name(*setup->account->session()), "Hero");
  EXPECT_TRUE(setup->account->session()->session.icon.has_value());
  // process_account returns the same handle that set_up_account built.
  EXPECT_EQ(process_account(), setup->account);
  EXPECT_EQ(setup->account->version_text(), "0.2.0");
  ::unsetenv("APPDATA");
  fs::remove_all(root);
}

}  // namespace
}  // namespace brusk::account
