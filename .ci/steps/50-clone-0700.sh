#!/usr/bin/env bash
# The README's test command from a clone inside a folder that only its owner may enter, as
# a clone in /root is: the tests that run as another user must not need the checkout.
set -euo pipefail
folder=$(mktemp -d)  # mode 0700
trap 'rm -rf "$folder"' EXIT
git clone -q . "$folder/s32conv"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "note: the clone has the committed state only; local changes are not in it"
fi
cd "$folder/s32conv"
scripts/test.sh
