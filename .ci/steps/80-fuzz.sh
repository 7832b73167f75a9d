#!/usr/bin/env bash
# The form fuzzed for two minutes on every core; any finding fails.
exec scripts/ci-fuzz.sh
