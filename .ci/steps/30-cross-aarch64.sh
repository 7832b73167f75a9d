#!/usr/bin/env bash
# 64-bit ARM: cross-built, tested under qemu-aarch64; warnings fail the build.
exec scripts/test-cross.sh aarch64 -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
