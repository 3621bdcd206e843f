#!/usr/bin/env bash
# Fuzzes each target of build-asan/fuzz/ for a fixed time (VELMORINE_FUZZ_SECONDS, 45 by
# default) from its checked-in seeds, two at a time, and prints what each did. An input that
# breaks a target is kept in build-asan/fuzz-crashes/ and fails the run: once mended, it belongs
# in tests/fuzz/regressions/TARGET/, where every test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-asan
seconds=${VELMORINE_FUZZ_SECONDS:-45}
targets=(settings_fuzz picture_fuzz debug_file_fuzz input_script_fuzz replay_link_fuzz)
# A settings file of twice the block, pictures and texts of a few kilobytes, a link longer than
# any the decoder reads.
declare -A max_len=([settings_fuzz]=8196 [picture_fuzz]=4096 [debug_file_fuzz]=2048
  [input_script_fuzz]=2048 [replay_link_fuzz]=9000)

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export UBSAN_OPTIONS=print_stacktrace=1
mkdir -p "$build/fuzz-crashes" "$build/fuzz-logs"

fuzz() {
  local target=$1 inputs=("$root/tests/fuzz/corpus/$1")
  [[ -d $root/tests/fuzz/regressions/$target ]] && inputs+=("$root/tests/fuzz/regressions/$target")
  # New finds go to a corpus of this build's own, so the checked-in seeds stay as they are.
  mkdir -p "$build/fuzz-corpus/$target"
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/fuzz-crashes/$target-" \
    "$build/fuzz-corpus/$target" "${inputs[@]}" >"$build/fuzz-logs/$target.log" 2>&1
}

summary() {
  local log=$build/fuzz-logs/$1.log
  local runs last
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  printf '%-18s %9s runs  cov %s  ft %s  corpus %s\n' "$1" "${runs:-?}" \
    "$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")" \
    "$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")" \
    "$(sed -n 's/.* corp: \([0-9]*\/[0-9a-zA-Z]*\).*/\1/p' <<<"$last")"
}

echo "Fuzzing ${#targets[@]} targets for ${seconds} s each, two at a time"
failed=()
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  pids=()
  for target in "${targets[@]:i:2}"; do
    fuzz "$target" &
    pids+=("$!:$target")
  done
  for entry in "${pids[@]}"; do
    if ! wait "${entry%%:*}"; then failed+=("${entry#*:}"); fi
  done
done
for target in "${targets[@]}"; do summary "$target"; done
if [[ ${#failed[@]} -gt 0 ]]; then
  for target in "${failed[@]}"; do
    echo "--- $target failed; its log ends:" >&2
    tail -40 "$build/fuzz-logs/$target.log" >&2
  done
  echo "Inputs that broke a target are in $build/fuzz-crashes/" >&2
  exit 1
fi
