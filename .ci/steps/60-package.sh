#!/usr/bin/env bash
# The installed program: install rules, the two Debian packages installed, run and removed, and the desktop files' checks;
# then the amd64 packages of scripts/package.sh: fields, ELF, the libraries found, lintian, s32conv-cli run from them.
set -euo pipefail
scripts/test-package.sh
scripts/check-packages.sh amd64
