#!/usr/bin/env bash
# Every fuzz target fuzzed in turn, two minutes in all on every core; any finding fails.
exec scripts/ci-fuzz.sh
