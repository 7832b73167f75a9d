#!/usr/bin/env bash
# The arm64 packages of scripts/package.sh (cross-built): fields, Depends on arm64's own packages, ELF, lintian,
# and the packaged s32conv-cli under qemu-aarch64 converting byte for byte like the amd64 package's.
exec scripts/check-packages.sh arm64
