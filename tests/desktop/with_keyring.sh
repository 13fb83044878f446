#!/bin/sh
# Runs a command with an unlocked, empty gnome-keyring (Secret Service) on the current session bus, under a
# scratch home so that no real keyring is touched.
set -e
HOME=$(mktemp -d)
export HOME
unset XDG_DATA_HOME
trap 'rm -rf "$HOME"' EXIT
printf 'test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
"$@"
