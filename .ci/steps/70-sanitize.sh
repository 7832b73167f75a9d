#!/usr/bin/env bash
# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer (clang); any report fails.
exec scripts/ci-sanitize.sh
