#!/bin/sh
# Makes the container corpus: the shared libraries and programs of this
# machine (ELF files, as users download them in tarballs), in groups of
# about 40 MB, each group packed once as .tar.gz, .tar.xz, .tar.zst or .7z,
# two groups per format: about 320 MB decoded in eight archives.
#
#   bench/containers/make-corpus.sh CORPUS_DIR
set -eu
corpus=$1
mkdir -p "$corpus"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Regular files from 64 KB to 8 MB, in a fixed order, copied into groups.
find /usr/lib/x86_64-linux-gnu /usr/bin /usr/libexec -xdev -type f -size +64k -size -8M -printf '%s\t%p\n' \
    2>/dev/null | sort -k2 |
  awk -F '\t' 'BEGIN { group = 1; limit = 40 * 1024 * 1024 }
    { print group "\t" $2; total += $1 }
    total > limit { group++; total = 0 }
    group > 8 { exit }' |
  while IFS="$(printf '\t')" read -r group path; do
    mkdir -p "$work/g$group"
    cp "$path" "$work/g$group/$(echo "$path" | tr / _)"
  done

for group in 1 2 3 4 5 6 7 8; do
  case $group in
    1|2) tar -C "$work/g$group" -czf "$corpus/group$group.tar.gz" . ;;
    3|4) tar -C "$work/g$group" -cf - . | xz -T2 -6 > "$corpus/group$group.tar.xz" ;;
    5|6) tar -C "$work/g$group" -cf - . | zstd -q -19 -T2 -o "$corpus/group$group.tar.zst" ;;
    7|8) (cd "$work/g$group" && 7z a -bd -bso0 "$corpus/group$group.7z" .) ;;
  esac
done
