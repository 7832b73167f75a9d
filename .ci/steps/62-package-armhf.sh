#!/usr/bin/env bash
# The armhf packages of scripts/package.sh (cross-built): fields, Depends on armhf's own packages, ELF (hard float),
# lintian, and the packaged s32conv-cli under qemu-arm converting byte for byte like the amd64 package's.
exec scripts/check-packages.sh armhf
