#!/bin/sh
# The command line with no display at all: the version line exactly, "--audit-fonts" winning
# over "--version" wherever the two stand, and the window's start error with exit status 1.
prog="$1"
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/runtime"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$tmp/runtime" HOME="$tmp" \
    AMBREL_DATA_DIR="$tmp/data" "$prog" "$@" >"$tmp/out" 2>"$tmp/err"
  status=$?
}

printf 'Tolvane Font 0.1.0 r4 Alpha\n' >"$tmp/version"
for args in "--version" "first --version last"; do
  # shellcheck disable=SC2086
  run $args
  [ "$status" -eq 0 ] || fail "$args: status $status"
  cmp -s "$tmp/out" "$tmp/version" || fail "$args: standard output is '$(cat "$tmp/out")'"
  [ -s "$tmp/err" ] && fail "$args: standard error is '$(cat "$tmp/err")'"
done

# A version line that cannot be written is a failure, with the reason.
if [ -w /dev/full ]; then
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$tmp" "$prog" --version >/dev/full 2>"$tmp/err"
  status=$?
  [ "$status" -eq 1 ] || fail "--version to a full device: status $status, not 1"
  grep -q '^Cannot write the version line: ' "$tmp/err" ||
    fail "--version to a full device: standard error is '$(cat "$tmp/err")'"
fi

for args in "--audit-fonts --version" "--version --audit-fonts $tmp/none"; do
  # shellcheck disable=SC2086
  run $args
  [ "$status" -ne 0 ] || fail "$args: the audit of a missing directory succeeded"
  grep -q 'Tolvane Font 0.1.0' "$tmp/out" && fail "$args: printed the version line"
  [ -s "$tmp/err" ] || fail "$args: no audit error line"
done

for args in "" "--versionx" "-version"; do
  # shellcheck disable=SC2086
  run $args
  [ "$status" -eq 1 ] || fail "'$args': status $status, not 1"
  head -c 7 "$tmp/err" | grep -q '^Error: ' || fail "'$args': standard error is '$(cat "$tmp/err")'"
  [ -s "$tmp/out" ] && fail "'$args': standard output is '$(cat "$tmp/out")'"
  [ -e "$tmp/data" ] && fail "'$args': the data directory was made without a window"
done

[ "$failures" -eq 0 ] && echo "command line: all cases passed"
exit "$failures"
