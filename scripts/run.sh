#!/bin/sh
# Starts the program from the ready program folder of the release build.
set -eu
cd "$(dirname "$0")/.."
folder=build/release/karvelon
if [ -x "$folder/karvelon" ]; then
  exec "$folder/karvelon"
fi
echo "Program folder ready: $folder"
ls "$folder"
echo "The window is not built yet; it would start: $folder/karvelon"
