#!/bin/sh
# Builds one fuzz target per package-format reader and runs each for a while
# (60 s by default). Not part of CI. Usage: package/fuzz/run.sh [seconds] [build-folder]
set -eu
seconds=${1:-60}
repo=$(cd "$(dirname "$0")/../.." && pwd)
out=${2:-$repo/build-fuzz}
mkdir -p "$out/objects" "$out/corpus"
# libFuzzer's own __sanitizer_cov_trace_pc only refuses to run: weaken it so
# that the shim's counters take its place.
objcopy --weaken-symbol=__sanitizer_cov_trace_pc \
  "$(ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a | tail -n 1)" "$out/libfuzzer.a"
fuzzer="$out/libfuzzer.a"
flags="-std=c++2b -O1 -g -I$repo -fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize-coverage=trace-pc,trace-cmp"

sources="brusk-basics/strict_json.cpp brusk-basics/hex.cpp brusk-basics/sha256.cpp brusk-basics/io_error.cpp
  brusk-version/publication.cpp brusk-version/version_text.cpp brusk-version/unicode_space.cpp
  $(cd "$repo" && ls format/*.cpp package/*.cpp brusk-pack/*.cpp)"
objects=""
for source in $sources; do
  object="$out/objects/$(echo "$source" | tr '/' '_').o"
  if [ ! -f "$object" ] || [ "$repo/$source" -nt "$object" ]; then
    g++ $flags -c "$repo/$source" -o "$object"
  fi
  objects="$objects $object"
done
# The key list of the build the fuzzers check signatures against.
keys="$out/objects/built_in_keys.cpp"
{
  echo '#include "package/built_in_keys.h"'
  printf 'namespace brusk::package { const std::string_view built_in_key_list = R"brusk_keys('
  cat "$repo/package/trusted-keys.json"
  echo ')brusk_keys"; }'
} > "$keys"
g++ -std=c++2b -O1 -I"$repo" -c "$keys" -o "$keys.o"
g++ -std=c++2b -O1 -c "$repo/package/fuzz/coverage_shim.cpp" -o "$out/objects/shim.o"

for target in format/fuzz/fuzz_start_plan format/fuzz/fuzz_file_list package/fuzz/fuzz_signature \
              package/fuzz/fuzz_zip brusk-pack/fuzz/fuzz_pack_index; do
  name=$(basename "$target")
  g++ $flags -c "$repo/$target.cpp" -o "$out/objects/$name.o"
  g++ -fsanitize=address,undefined -o "$out/$name" "$out/objects/$name.o" $objects "$keys.o" "$out/objects/shim.o" \
    "$fuzzer" -lfmt -lcrypto -lzip -licuuc -lpthread
  mkdir -p "$out/corpus/$name"
  if [ "$name" = fuzz_zip ] && [ -z "$(ls "$out/corpus/$name")" ]; then
    # A small well-formed package to start from.
    /usr/bin/python3 -c 'import zipfile,sys
z = zipfile.ZipFile(sys.argv[1], "w")
z.writestr("KalumBruskThandrelsClient/", "")
z.writestr("KalumBruskThandrelsClient/bin/a.exe", "program", zipfile.ZIP_DEFLATED)
z.writestr("KalumBruskThandrelsClient/version.txt", "1.0", zipfile.ZIP_STORED)
z.close()' "$out/corpus/$name/seed.zip"
  fi
  echo "== $name for ${seconds}s"
  "$out/$name" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 "$out/corpus/$name" 2>&1 | tail -n 4
done
