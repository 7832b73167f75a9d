#!/usr/bin/env bash
# 32-bit ARM: cross-built, tested under qemu-arm; warnings fail the build.
exec scripts/test-cross.sh armhf -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
