#!/usr/bin/env bash
# Installs what the build needs, builds the system and lists the built programs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/deps.sh build
bash scripts/build.sh build/main -DCMAKE_BUILD_TYPE=Release -DVORNIK_TESTS=OFF
echo "Built programs and libraries:"
find build/main -maxdepth 3 -type f \( -perm -u+x -o -name '*.so' \) ! -path '*/CMakeFiles/*' | sort
