// Redaction speed over a generated 64 MiB crash log: our crash-log redaction
// beside a plain RE2 global replace of the same log rules, in the same run.
// Compare the two "bytes_per_second" figures (MB/s) of one run only.
#include <benchmark/benchmark.h>
#include <re2/re2.h>

#include <string>
#include <vector>

#include "brusk-redact/crash_log.h"
#include "brusk-redact/privacy.h"

namespace {

using namespace brusk::redact;

// 64 << 20 is 67,108,864 bytes, the exact size of the generated log.
constexpr std::size_t kLogBytes = std::size_t{64} << 20;

const std::string& generated_log() {
  // Built on the first call and shared by both benchmarks; that call comes before each timing
  // loop, so building it is not timed.
  static const std::string log = [] {
    static constexpr const char* kLines[] = {
        "12.345 [info] world tick 88123 took 4 ms, 312 entities, 17 players in range",
        "12.346 [info] loading /home/anna/Games/Brusk/data/pack-03.dat (1.2 MB)",
        "12.347 [warn] retrying connection to 10.0.4.17:7777 after 250 ms",
        "12.348 [info] Zauberspruch \"Flammenwand\" gewirkt von Jürgen auf Ebene 12 – Schaden 341",
        "12.349 [debug] texture atlas 2048x2048 rebuilt: 411 glyphs, 3 pages, 0 evictions",
        "12.350 [info] guild: meet at the gate in five",
        "12.351 [error] upload failed for anna@example.com: token=9f8e7d6c5b4a",
        "12.352 [info] peer fe80::1ff:fe23:4567:890a%eth0 reachable, rtt 3 ms",
        "12.353 [trace] frame 991 cpu 6.1 ms gpu 4.4 ms present 0.3 ms",
        "12.354 [info] 東京サーバーに接続しました。待ち時間 42 ms",
        "12.355 [info] save written to C:\\Users\\Anna\\AppData\\Roaming\\Brusk\\save-2.dat",
        "12.356 [info] the quick brown fox jumps over the lazy dog again and again and again",
    };
    std::string text;
    text.reserve(kLogBytes + 256);
    // Cycles through the lines, each ending in a newline, until the text reaches the size, then
    // cuts it to exactly kLogBytes, so the last line may be partial; the extra 256 bytes of
    // reserve leave room for the overshoot of one line.
    for (std::size_t i = 0; text.size() < kLogBytes; ++i) {
      text += kLines[i % std::size(kLines)];
      text += '\n';
    }
    text.resize(kLogBytes);
    return text;
  }();
  return log;
}

// Folder rules built from the home and game paths that the sample lines contain, plus name rules
// for a host and an account name.
CrashRedaction bench_context() {
  CrashRedaction c;
  c.game_folder_rule = folder_pattern("/home/anna/Games/Brusk");
  c.user_folder_rule = folder_pattern("/home/anna");
  c.login_texts = {"anna.login@example.com"};
  c.pass_values = {"0123456789abcdef0123"};
  c.machine_names.name_rules = {name_rule({"ANNA-DESKTOP"}, kHostLabel), name_rule({"Anna"}, kAccountLabel)};
  return c;
}

void BM_RedactCrashLog(benchmark::State& state) {
  const std::string& log = generated_log();
  const CrashRedaction context = bench_context();
  // DoNotOptimize keeps the returned string, so the call is not dropped; the bytes processed let
  // the library report MB/s.
  for (auto _ : state) benchmark::DoNotOptimize(redact_crash_log(context, log));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(log.size()));
}

// The same 27 log rules, each as one RE2::GlobalReplace over the whole text.
void BM_PlainRe2Replace(benchmark::State& state) {
  const std::string& log = generated_log();
  const std::vector<PrivacyRule> rules = build_privacy_rules(true);
  std::vector<std::string> rewrites;
  for (const PrivacyRule& rule : rules) {
    std::string rewrite;
    // Turns each replacement into RE2 rewrite syntax: ${1} becomes \1 and a literal backslash is
    // doubled, since RE2 reads a backslash as an escape; i += 3 with the loop's ++i skips all four
    // characters of ${1}.
    for (std::size_t i = 0; i < rule.replacement.size(); ++i) {
      if (rule.replacement.compare(i, 4, "${1}") == 0) {
        rewrite += "\\1";
        i += 3;
      } else if (rule.replacement[i] == '\\') {
        rewrite += "\\\\";
      } else {
        rewrite += rule.replacement[i];
      }
    }
    rewrites.push_back(std::move(rewrite));
  }
  for (auto _ : state) {
    // A fresh copy on each iteration, because GlobalReplace edits in place; the copy falls inside
    // the timed loop.
    std::string text = log;
    // Each rule is a separate pass over the whole text and sees the previous rule's output.
    for (std::size_t i = 0; i < rules.size(); ++i) re2::RE2::GlobalReplace(&text, *rules[i].pattern, rewrites[i]);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(log.size()));
}

}  // namespace

// One iteration each, reported in milliseconds.
BENCHMARK(BM_PlainRe2Replace)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RedactCrashLog)->Unit(benchmark::kMillisecond)->Iterations(1);
