#!/usr/bin/env bash
# The installed program: install rules, the two Debian packages installed, run and removed, and the desktop files' checks.
exec scripts/test-package.sh
