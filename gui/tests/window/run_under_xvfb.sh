#!/bin/sh
# Runs a real-window test on a virtual display of its own (Mesa's software renderer), so the
# test command needs no display. Without xvfb-run the test is skipped (exit 77).
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run is not installed: the real-window test is skipped"
  exit 77
fi
LIBGL_ALWAYS_SOFTWARE=1 exec xvfb-run -a -s "-screen 0 1920x1200x24" "$@"
