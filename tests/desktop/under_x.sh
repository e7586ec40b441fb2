#!/usr/bin/env bash
# Runs a test program under a virtual X server of its own; skipped (exit 77) without Xvfb.
#   under_x.sh PROGRAM [ARGUMENTS...]
set -u
. "$(dirname "$0")/virtual_x.sh"
require_tools scripts/deps.sh Xvfb
start_virtual_x
DISPLAY=$display "$@"
