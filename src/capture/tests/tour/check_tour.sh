#!/bin/sh
# The screenshot tour of the real program (run under Xvfb by run_under_xvfb.sh): a fresh data
# directory and an empty home, the tour with images, then without. Usage: check_tour.sh PROGRAM
set -u
program="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

scenes="en-grid-language en-grid-az en-arabic-languages en-arabic-glyphs en-symbol-glyphs
ar-grid-language ar-grid-az ar-arabic-languages ar-arabic-glyphs ar-symbol-glyphs en-about
ar-about"

# run NAME IMAGES: one tour in $work/NAME; its standard error in $work/NAME.err.
run() {
  mkdir -p "$work/$1/home" "$work/$1/data"
  start=$(date +%s.%N)
  HOME="$work/$1/home" AMBREL_DATA_DIR="$work/$1/data" AMBREL_SCREENSHOT_DIR="$work/$1/shots" \
    AMBREL_CAPTURE_IMAGES="$2" timeout 600 "$program" >/dev/null 2>"$work/$1.err"
  status=$?
  end=$(date +%s.%N)
  seconds=$(awk "BEGIN { printf \"%.1f\", $end - $start }")
  echo "tour $1 (AMBREL_CAPTURE_IMAGES=$2): status $status, $seconds s"
  [ "$status" -eq 0 ] || fail "$1: the program ended with status $status (124: it did not close)"
  grep '^AMBREL_CAPTURE' "$work/$1.err"
  if grep -q '^AMBREL_CAPTURE timed_out_stage=\|^AMBREL_CAPTURE error=' "$work/$1.err"; then
    fail "$1: a timed-out stage or an error line"
  fi
  [ "$(grep -c '^AMBREL_CAPTURE complete=12 directory=' "$work/$1.err")" -eq 1 ] ||
    fail "$1: no single completion line"
}

run with-images 1
expected=""
for scene in $scenes; do
  expected="${expected}AMBREL_CAPTURE saved=$work/with-images/shots/$scene.png width=1646 height=1067
"
done
actual=$(grep '^AMBREL_CAPTURE saved=' "$work/with-images.err")
[ "$actual" = "$(printf '%s' "$expected")" ] || fail "with-images: the saved lines are not the twelve scenes in order"
[ "$(ls "$work/with-images/shots" | wc -l)" -eq 12 ] || fail "with-images: not twelve files"
for scene in $scenes; do
  file="$work/with-images/shots/$scene.png"
  if [ ! -f "$file" ]; then
    fail "$scene.png is missing"
    continue
  fi
  # The PNG signature, then IHDR: width and height (big-endian), depth 8, colour type 6 (RGBA).
  header=$(od -An -tu1 -j12 -N14 "$file" | tr -s ' \n' ' ')
  [ "$header" = " 73 72 68 82 0 0 6 110 0 0 4 43 8 6 " ] ||
    fail "$scene.png: IHDR is$header, not 1646 x 1067 RGBA with 8 bits"
done
if [ -n "${TOLVANE_TOUR_KEEP:-}" ]; then
  mkdir -p "$TOLVANE_TOUR_KEEP" && cp "$work"/with-images/shots/*.png "$TOLVANE_TOUR_KEEP"/
fi

run without-images 0
expected=""
for scene in $scenes; do
  expected="${expected}AMBREL_CAPTURE visited=$scene
"
done
actual=$(grep '^AMBREL_CAPTURE visited=' "$work/without-images.err")
[ "$actual" = "$(printf '%s' "$expected")" ] || fail "without-images: the visited lines are not the twelve scenes in order"
[ -z "$(ls -A "$work/without-images/shots")" ] || fail "without-images: files were written"

[ "$failures" -eq 0 ] || exit 1
echo "the tour passed"
