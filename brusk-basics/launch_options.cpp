/*
 * Parses the launcher's arguments into LaunchOptions in one pass: each argument loses its leading
 * dashes and ASCII case, is looked up in a fixed table, takes the next argument as its value when
 * the table says so, and is checked in its own case. After the loop the root folder is resolved,
 * from -root against the current folder or else from the program's folder or a developer checkout
 * around it, and the crash intake is checked last. The first fault ends parsing with a message; a
 * repeated option overwrites the earlier one.
 */
#include "brusk-basics/launch_options.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "brusk-basics/io_error.h"
#include "brusk-basics/user_folder.h"

namespace brusk::basics {
namespace fs = std::filesystem;

namespace {

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    // Only ASCII letters change; other bytes, including those of UTF-8 text, stay as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trim(std::string_view s) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// A decimal number: optional sign, digits, optional fraction and exponent.
// Infinity and NaN spellings read but are not finite, so callers refuse them.
std::optional<float> parse_number(std::string_view s) {
  s = trim(s);
  // from_chars does not accept a leading '+', so it is stripped; a sign after it is refused, since
  // "+-1" would otherwise read as -1.
  if (s.starts_with('+')) {
    s.remove_prefix(1);
    if (s.starts_with('-') || s.starts_with('+')) return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  float v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // Trailing characters make the whole value fail, so "1.5px" is refused.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<std::pair<float, float>> parse_pair(std::string_view value, char separator) {
  // Splits at the first separator; for "1,2,3" the second part is "2,3", which fails to parse.
  const auto at = value.find(separator);
  if (at == std::string_view::npos) return std::nullopt;
  auto a = parse_number(value.substr(0, at));
  auto b = parse_number(value.substr(at + 1));
  if (!a || !b || !std::isfinite(*a) || !std::isfinite(*b)) return std::nullopt;
  return std::pair{*a, *b};
}

bool valid_service_id(std::string_view v) {
  // At most 64 characters, each an ASCII letter, digit, '_' or '-'.
  if (v.empty() || v.size() > 64) return false;
  for (char c : v) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::expected<fs::path, std::string> make_absolute(const fs::path& value, const fs::path& current) {
  if (value.empty()) return std::unexpected(std::string("cannot make an empty path absolute"));
  // A relative value joins the current folder, and lexically_normal folds "." and ".." without
  // touching the disk: /home/u with ../g/./x gives /home/g/x.
  fs::path p = value.is_absolute() ? value : current / value;
  p = p.lexically_normal();
  // "dir/." normalises to "dir/"; the root is the folder itself.
  if (p.has_relative_path() && !p.has_filename()) p = p.parent_path();
  return p;
}

std::optional<fs::path> developer_checkout_root(const fs::path& program_folder) {
  // Expects <checkout>/launcher/target/debug or release/<program>, with the names compared
  // regardless of ASCII case.
  const fs::path target = program_folder.parent_path();
  const fs::path launcher = target.parent_path();
  const std::string own = ascii_lower(program_folder.filename().string());
  if ((own != "debug" && own != "release") || ascii_lower(target.filename().string()) != "target" ||
      ascii_lower(launcher.filename().string()) != "launcher") {
    return std::nullopt;
  }
  const fs::path checkout = launcher.parent_path();
  std::error_code ec;
  // symlink_status accepts .git as a file, folder or link; the manifest must be a regular file
  // once links are followed.
  const bool has_git = fs::exists(fs::symlink_status(checkout / ".git", ec));
  const auto manifest = fs::status(checkout / "tools" / "brusk-dev" / kDevToolManifest, ec);
  if (has_git && !ec && fs::is_regular_file(manifest)) return checkout;
  return std::nullopt;
}

enum class Opt {
  At, Size, Root, Store, Notice, Handoff, Preview, Service, Developer, TestKeys, Screenshot, PassFolder,
  CrashIntake, AfterUpdate, UpdateSource, WorldLogin
};

struct OptionSpec {
  std::string_view key;
  Opt opt;
  bool takes_value;
};

// Keys are lower case without dashes; --world-login-service-id is matched exactly before this
// table, so only that spelling reaches it.
constexpr OptionSpec kOptions[] = {
    {"at", Opt::At, true},
    {"size", Opt::Size, true},
    {"root", Opt::Root, true},
    {"store", Opt::Store, true},
    {"notice", Opt::Notice, true},
    {"handoff", Opt::Handoff, false},
    {"preview", Opt::Preview, true},
    {"service", Opt::Service, true},
    {"developer", Opt::Developer, false},
    {"test-keys", Opt::TestKeys, true},
    {"screenshot", Opt::Screenshot, true},
    {"pass-folder", Opt::PassFolder, true},
    {"crash-intake", Opt::CrashIntake, true},
    {"after-update", Opt::AfterUpdate, false},
    {"update-source", Opt::UpdateSource, true},
};

}  // namespace

LaunchEnvironment process_launch_environment() {
  LaunchEnvironment env;
  std::error_code ec;
  // The error-code overload keeps a failing query from throwing.
  env.current_folder = fs::current_path(ec);
  env.program_path = running_program_path();
  return env;
}

std::expected<LaunchOptions, std::string> parse_launch_options(const std::vector<std::string>& args,
                                                               const LaunchEnvironment& env) {
  LaunchOptions o;
  std::optional<fs::path> root;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::optional<OptionSpec> spec;
    if (arg == "--world-login-service-id") {
      spec = OptionSpec{arg, Opt::WorldLogin, true};
    } else {
      std::string_view key = arg;
      while (key.starts_with('-')) key.remove_prefix(1);
      const std::string lowered = ascii_lower(key);
      for (const auto& s : kOptions) {
        if (s.key == lowered) spec = s;
      }
      if (!spec) return std::unexpected(fmt::format("unknown option {}", arg));
    }
    std::string value;
    if (spec->takes_value) {
      // The value is always the next argument, even one that starts with a dash, so "-notice
      // -handoff" makes "-handoff" the notice.
      if (i + 1 >= args.size()) return std::unexpected(fmt::format("{} needs a value", arg));
      value = args[++i];
    }
    switch (spec->opt) {
      case Opt::At: {
        auto p = parse_pair(value, ',');
        if (!p) return std::unexpected(fmt::format("-at needs <x>,<y>, not {}", value));
        o.position = p;
        break;
      }
      case Opt::Size: {
        auto p = parse_pair(value, 'x');
        // Written as !(x > 0) so zero and negative sizes are refused too.
        if (!p || !(p->first > 0) || !(p->second > 0)) {
          return std::unexpected(fmt::format("-size needs <w>x<h>, not {}", value));
        }
        o.size = p;
        break;
      }
      case Opt::Root: root = fs::path(value); break;
      case Opt::Store: {
        const std::string lowered = ascii_lower(value);
        // Only "steam" is known, in any case; the message shows the lowered text.
        if (lowered != "steam") return std::unexpected(fmt::format("unknown store {}", lowered));
        o.store_steam = true;
        break;
      }
      case Opt::Notice: o.notice = value; break;
      case Opt::Handoff: o.handoff = true; break;
      case Opt::Preview: o.preview = value; break;
      case Opt::Service: o.service = value; break;
      // Both are recognised only to be refused with an explanation rather than "unknown option".
      case Opt::Developer:
        return std::unexpected(
            std::string("-developer works only in a developer's own launcher; this is a player build"));
      case Opt::TestKeys:
        return std::unexpected(std::string("-test-keys works only in a developer (dev-test-key) launcher"));
      case Opt::Screenshot: o.screenshot = fs::path(value); break;
      case Opt::PassFolder: o.pass_folder = fs::path(value); break;
      case Opt::CrashIntake: o.crash_intake = value; break;
      case Opt::AfterUpdate: o.after_update = true; break;
      case Opt::UpdateSource:
        // Only https, or plain http to the loopback address with a port, passes this prefix check.
        if (!value.starts_with("https://") && !value.starts_with("http://127.0.0.1:")) {
          return std::unexpected(
              std::string("-update-source is an https address, or http://127.0.0.1:<port>/... on this PC"));
        }
        o.update_source = value;
        break;
      case Opt::WorldLogin:
        if (!valid_service_id(value)) return std::unexpected(std::string("Invalid world sign-in service selection."));
        o.world_login_service_id = value;
        break;
    }
  }

  // -root is resolved after the loop, so its place among the arguments does not matter, and a
  // repeated -root keeps the last.
  if (root) {
    auto abs = make_absolute(*root, env.current_folder);
    if (!abs) return std::unexpected(abs.error());
    o.root_folder = *abs;
  } else {
    // Without -root the program's own folder is the root, unless it sits in a developer checkout,
    // which then becomes the root.
    if (!env.program_path || !env.program_path->has_parent_path()) {
      return std::unexpected(std::string("the launcher's own folder is unknown"));
    }
    const fs::path own = env.program_path->parent_path();
    o.root_folder = developer_checkout_root(own).value_or(own);
  }

  if (o.crash_intake && (o.crash_intake->size() < 17 || !o.crash_intake->starts_with("http://127.0.0.1:"))) {
    return std::unexpected(std::string(
        "-crash-intake works only with a pretend intake on this PC (http://127.0.0.1:<port>/<path>)"));
  }
  return o;
}

std::expected<LaunchOptions, std::string> parse_launch_options(const std::vector<std::string>& args) {
  return parse_launch_options(args, process_launch_environment());
}

}  // namespace brusk::basics
