#!/usr/bin/env bash
# Everything (window included) built with clang, warnings failing the build; then the groups
# whose code the compiler's optimiser shapes: the kernels, the reader, the form, the window
# and the conversion tables of the CLI. (The sanitized step runs the whole suite with clang.)
set -euo pipefail
build=build-clang
scripts/install-packages.sh clang
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600 \
  -L '^(kernels|reader|media|vcl|run|form|window|cli-conversion|source)$'
