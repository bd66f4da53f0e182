// Crash log redaction under any input, with the property that a secret the
// redaction was given never survives it: not in a crash log, not in a report
// field, not in any text of a report.
//
// Input: one byte for the secret's length (16 to 31), that many bytes for
// the secret (mapped onto digits and a few marks that no redaction label
// holds, so only the input can spell it), then the text. In the text, 0xFF k b
// puts the secret in split after k % length characters by the byte b, 0xFE
// puts it in whole, and 0xFD puts it in split by a placeholder mark.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "brusk-redact/crash_log.h"
#include "brusk-redact/privacy.h"

namespace {

using namespace brusk::redact;

void must_hide(std::string_view out, const std::string& secret, std::string_view where) {
  if (out.find(secret) == std::string_view::npos) return;
  std::fprintf(stderr, "the secret %s survived in %.*s\n", secret.c_str(), static_cast<int>(where.size()), where.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::string_view kAlphabet = "0123456789#%~";
  if (size < 1) return 0;
  const std::size_t length = 16 + data[0] % 16;
  if (size < 1 + length) return 0;
  std::string secret;
  for (std::size_t i = 0; i < length; ++i) secret += kAlphabet[data[1 + i] % kAlphabet.size()];

  std::string text;
  for (std::size_t i = 1 + length; i < size; ++i) {
    const std::uint8_t b = data[i];
    if (b == 0xFF && i + 2 < size) {
      const std::size_t at = 1 + data[i + 1] % (length - 1);
      text += secret.substr(0, at);
      text += static_cast<char>(data[i + 2]);
      text += secret.substr(at);
      i += 2;
    } else if (b == 0xFE) {
      text += secret;
    } else if (b == 0xFD) {
      text += secret.substr(0, length / 2) + "\uE000" + secret.substr(length / 2);
    } else {
      text += static_cast<char>(b);
    }
  }

  CrashRedaction context;
  context.pass_values = {secret};
  context.login_texts = {secret.substr(0, 12)};
  const std::string log = redact_crash_log(context, text);
  must_hide(log, secret, "the crash log");
  must_hide(log, secret.substr(0, 12), "the crash log (sign-in text)");

  Report report;
  report.message = text;
  report.stack = text;
  report.logs = {text, text.substr(text.size() / 2)};
  report.os = text;
  const Report redacted = redact_report(context, report);
  for (const std::string* field : {&redacted.message, &redacted.stack, &redacted.os}) must_hide(*field, secret, "a report field");
  for (const std::string& line : redacted.logs) must_hide(line, secret, "a report log line");

  // The rules alone, without the context, in both modes, never crash.
  (void)redact_text(text, true, {});
  (void)clean_report_text(text, 400);
  return 0;
}
