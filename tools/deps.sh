#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building zebsh and its tests, and the further
# packages named as arguments.
set -euo pipefail
need=()
for pkg in cmake ninja-build g++ lld libedit-dev libgtest-dev libgmock-dev tmux man-db "$@"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi
