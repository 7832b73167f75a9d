#!/usr/bin/env bash
# A clone inside a folder that only its owner may enter, as a clone in /root is: the tests that
# run the tool as another user must not need the checkout, and the checks that read the
# checkout's files must find them from any folder. Builds only what those groups run.
set -euo pipefail
folder=$(mktemp -d)  # mode 0700
trap 'rm -rf "$folder"' EXIT
git clone -q . "$folder/s32conv"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "note: the clone has the committed state only; local changes are not in it"
fi
cd "$folder/s32conv"
export CCACHE_BASEDIR=$PWD
labels='^(unprivileged|source|packaging)$'
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target s32conv-cli man_pages form_tests cli_tests
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600 -L "$labels"
