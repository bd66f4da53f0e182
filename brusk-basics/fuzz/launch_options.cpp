// Any arguments through the launch option parser: options or the sentence
// for the player, never a crash. The input is the arguments separated by
// zero bytes. Options that parse parse the same a second time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-basics/launch_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brusk::basics;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t cut = input.find('\0', start);
    args.emplace_back(input.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
  const LaunchEnvironment env{"/nonexistent/fuzz-folder", std::nullopt};
  auto first = parse_launch_options(args, env);
  if (!first && first.error().empty()) std::abort();
  auto second = parse_launch_options(args, env);
  if (first.has_value() != second.has_value() || (first && !(*first == *second))) std::abort();
  return 0;
}
