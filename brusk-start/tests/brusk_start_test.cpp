/*
 * Tests the start helpers and the runner description reader with GoogleTest. File tests work in a
 * TempFolder, write their inputs through the binary helpers below and read results back whole. The
 * signing test draws a fresh random private key on each run.
 */
#include <gtest/gtest.h>
#include <openssl/rand.h>

#include <filesystem>
#include <fstream>

#include "brusk-basics/testing/temp_folder.h"
#include "brusk-start/paths.h"
#include "brusk-start/runner.h"
#include "brusk-start/signed_plan.h"
#include "brusk-start/status.h"

namespace fs = std::filesystem;
using namespace brusk::start;

namespace {

using TempFolder = brusk::basics::testing::TempDir;

// Reads the whole file in binary; a file that cannot be opened gives an empty string.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Binary mode puts every byte on disk exactly as the expectations spell it.
void write(const fs::path& p, std::string_view text) {
  std::ofstream(p, std::ios::binary) << text;
}

// The check handed to join_refusing_links; any ".." anywhere is refused, and the test expects this
// message back unchanged.
std::expected<void, std::string> no_dots(std::string_view p) {
  if (p.find("..") != std::string_view::npos) return std::unexpected(std::string("ambiguous package path"));
  return {};
}

}  // namespace

// In the printable case each multi-byte character gives one '?', and the tab and the trailing
// newline give one each.
TEST(StatusTexts, PipesAndPrintableAscii) {
  EXPECT_EQ(join_with_pipes("fail", "The game|did not start", "a|b"), "fail|The game/did not start|a/b");
  EXPECT_EQ(join_with_pipes("stage", "", ""), "stage||");
  // One "?" per character, whatever its length in bytes.
  EXPECT_EQ(printable_ascii("Caf\xC3\xA9 \xE2\x80\xA6\tend\n"), "Caf? ??end?");
}

TEST(StatusTexts, StatusFileIsWholeAndRefusesLinks) {
  TempFolder t;
  const auto status = t.path / kStatusFileName;
  ASSERT_TRUE(write_status_file(status, "stage|Loading|50% \xE2\x9C\x93"));
  EXPECT_EQ(read(status), "stage|Loading|50% ?");
  // A second write replaces the whole file, leaving nothing of the longer first text.
  ASSERT_TRUE(write_status_file(status, "done"));
  EXPECT_EQ(read(status), "done");

  write(t.path / "elsewhere.txt", "keep");
  fs::remove(status);
  // The status name becomes a link to another file; the write must fail and the target must still
  // hold "keep".
  fs::create_symlink(t.path / "elsewhere.txt", status);
  EXPECT_FALSE(write_status_file(status, "fail"));
  EXPECT_EQ(read(t.path / "elsewhere.txt"), "keep");
}

TEST(StatusTexts, StartBlocks) {
  EXPECT_EQ(fmt_start_block({StartBlock::Kind::AlreadyRunning}),
            "Kalum Brusk Thandrels is already running. Close the other game window first, then start this again.");
  // PortTaken is the one kind whose text carries a value, so only the port number is looked for.
  EXPECT_NE(fmt_start_block({StartBlock::Kind::PortTaken, 3725}).find("3725"), std::string::npos);
  for (auto kind : {StartBlock::Kind::StillRunning, StartBlock::Kind::AlreadyStartingHere})
    EXPECT_FALSE(fmt_start_block({kind}).empty());
}

TEST(StatusTexts, LogLinesAndStageTimings) {
  EXPECT_EQ(start_log_line(std::chrono::milliseconds(12345), "world server\nstarted"), "12.345 world server?started\n");
  EXPECT_EQ(start_log_line(std::chrono::milliseconds(7), "x"), "0.007 x\n");
  auto text = format_stage_timings({{"Getting ready", std::chrono::milliseconds(15)}, {"Loading", std::chrono::milliseconds(900)}},
                                   std::chrono::milliseconds(1000));
  EXPECT_EQ(text, "Getting ready\t15\nLoading\t900\ntotal\t1000\n");
  // One appended line has no tab and one has a negative count; both drop out, leaving the two
  // stages and the total.
  auto back = parse_stage_timings(text + "broken line\nx\t-3\n");
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[1].name, "Loading");
  EXPECT_EQ(back[2].took, std::chrono::milliseconds(1000));
}

TEST(Paths, JoinRefusingLinks) {
  TempFolder t;
  fs::create_directories(t.path / "game/bin");
  fs::create_directories(t.path / "other");
  fs::create_symlink(t.path / "other", t.path / "game/linked");
  fs::create_symlink(t.path / "other", t.path / "linked-game");

  // A part that does not exist yet is expected to pass; only existing links are refused.
  auto ok = join_refusing_links(t.path / "game", "bin/not-yet/file.txt", no_dots);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, t.path / "game/bin/not-yet/file.txt");
  EXPECT_EQ(join_refusing_links(t.path / "game", "linked/x.txt", no_dots).error(),
            "linked package paths are not supported ('linked/x.txt')");
  // A link as the base folder itself gets its own message, apart from a link inside the package
  // path.
  EXPECT_EQ(join_refusing_links(t.path / "linked-game", "bin", no_dots).error(), "linked game folders are not supported");
  EXPECT_EQ(join_refusing_links(t.path / "game", "../other", no_dots).error(), "ambiguous package path");
}

TEST(Paths, SamePath) {
  // same_path is expected to ignore letter case and slash kind, yet a trailing slash makes the
  // paths differ.
  EXPECT_TRUE(same_path("C:/Games/KBT/bin", "c:\\games\\kbt\\BIN"));
  EXPECT_FALSE(same_path("/games/a", "/games/b"));
  EXPECT_FALSE(same_path("/games/a", "/games/a/"));
}

TEST(Runner, JsonFieldsAndFormCheck) {
  const std::string v4 = R"({"format":"brusk-startup-runner/v4","image":"runner.png","frames":72,"frameWidth":64,
    "runFrames":12,"knockdownStart":12,"knockdownFrames":60,"knockdownId":121,"name":"a \"b\""})";
  EXPECT_EQ(json_field_text(v4, "image"), "runner.png");
  EXPECT_EQ(json_field_text(v4, "frameWidth"), "64");
  // Escaped quotes come back with their backslashes, as written in the JSON text.
  EXPECT_EQ(json_field_text(v4, "name"), "a \\\"b\\\"");
  EXPECT_EQ(json_field_text(v4, "missing"), std::nullopt);
  // A key named only inside a value is not a key.
  EXPECT_EQ(json_field_text(R"({"tag":"frames","x":1})", "frames"), std::nullopt);

  auto ok = runner_json_is_valid(v4);
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.knockdown_frames, 60u);
  const std::string v3 = R"({"format":"brusk-startup-runner/v3","frames":32,"runFrames":12,"knockdownStart":12,
    "knockdownFrames":20,"knockdownId":121})";
  EXPECT_EQ(runner_json_is_valid(v3).knockdown_frames, 20u);
  std::string wrong = v4;
  // Changing 72 frames to 71 alone is enough to fail the v4 check.
  wrong.replace(wrong.find("\"frames\":72"), 11, "\"frames\":71");
  EXPECT_FALSE(runner_json_is_valid(wrong).ok);
  EXPECT_FALSE(runner_json_is_valid(R"({"format":"brusk-startup-runner/v5"})").ok);
}

TEST(Runner, KeyValueSetting) {
  TempFolder t;
  // The last "name" line wins over the earlier ones, the empty "name=" included; its value keeps
  // the inner '=' and loses the outer spaces.
  write(t.path / "s.txt", "\xEF\xBB\xBF# comment\n  name = first \n\nother=x\nname=\nname = last=one \n");
  EXPECT_EQ(read_key_value_setting(t.path / "s.txt", "name"), "last=one");
  EXPECT_EQ(read_key_value_setting(t.path / "s.txt", "other"), "x");
  // A line without '=' defines no key, so its text cannot be looked up.
  EXPECT_EQ(read_key_value_setting(t.path / "s.txt", "# comment"), std::nullopt);
  EXPECT_EQ(read_key_value_setting(t.path / "missing.txt", "name"), std::nullopt);
  write(t.path / "bad.txt", "name=\xFF\n");
  // One byte that is not valid UTF-8 makes the whole file give nothing.
  EXPECT_EQ(read_key_value_setting(t.path / "bad.txt", "name"), std::nullopt);
}

TEST(SignedPlan, SignSplitVerify) {
  std::array<std::uint8_t, 32> priv{};
  ASSERT_EQ(RAND_bytes(priv.data(), priv.size()), 1);
  auto file = sign_start_plan(priv, "{\"format\":1}\n");
  ASSERT_TRUE(file);
  auto split = split_signed_plan(*file);
  ASSERT_TRUE(split);
  EXPECT_EQ(split->body, "{\"format\":1}\n");

  // Four hex digits instead of 128 break the form, and a text with no newline has no signature
  // line at all.
  EXPECT_EQ(split_signed_plan("ed25519:abcd\n{}").error(), "signature line unreadable");
  EXPECT_EQ(split_signed_plan("{}").error(), "signature line unreadable");
  // A real signature line with a body one byte over the cap, so only the size check can fail.
  std::string big = file->substr(0, file->find('\n') + 1) + std::string(kStartPlanBodyCap + 1, ' ');
  EXPECT_EQ(split_signed_plan(big).error(), "too large");

  EXPECT_EQ(parse_signer_keys("").value().size(), 0u);
  EXPECT_FALSE(parse_signer_keys("1234"));
  auto keys = parse_signer_keys(std::string(64, 'a') + ", " + std::string(64, 'B'));
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->size(), 2u);
  // Upper-case digits are accepted: 64 'B's give bytes of 0xBB.
  EXPECT_EQ((*keys)[1][0], 0xBB);
}

TEST(Runner, ReadWholeDescriptionAndDigest) {
  const std::string v4 = R"({"format":"brusk-startup-runner/v4","image":"runner.png","frames":72,"frameWidth":384,
    "frameHeight":384,"fps":16,"imageBytes":1234,"imageFnv1a64":"0123456789abcdef","runFrames":12,"knockdownStart":12,
    "knockdownFrames":60,"knockdownId":121,"knockdownDuration":3.5333333,"preset":"p","tag":"","name":"","source":"s"})";
  auto r = read_runner_animation(v4);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->frame_width, 384u);
  EXPECT_DOUBLE_EQ(r->knockdown_duration, 3.5333333);
  EXPECT_EQ(r->image_bytes, 1234u);
  EXPECT_EQ(r->source, "s");
  std::string broken = v4;
  // A quoted non-number in one number field fails the whole read.
  broken.replace(broken.find("\"fps\":16"), 8, "\"fps\":\"x\"");
  EXPECT_FALSE(read_runner_animation(broken));

  // The FNV-1a 64 reference values.
  EXPECT_EQ(fnv1a64_text(""), "cbf29ce484222325");
  // The empty input's digest is the FNV-1a 64-bit offset basis, since no byte is mixed in.
  EXPECT_EQ(fnv1a64_text("a"), "af63dc4c8601ec8c");
}
