#!/usr/bin/env bash
# Puts the Literata faces Velmo packages (latin subset, regular and bold, upright and italic) into
# DEST, from the npm package @fontsource/literata at VERSION. Does nothing when they are already
# there; never reads standard input. Uses npm when it is installed, else fetches the same tarball
# from the npm registry with curl.
#   tools/fetch_literata.sh DEST VERSION
set -euo pipefail

dest=$1
version=$2
faces=(latin-400-normal latin-400-italic latin-700-normal latin-700-italic)

have_all() {
  local face
  for face in "${faces[@]}"; do
    [ -s "$dest/literata-$face.woff2" ] || return 1
  done
}

have_all && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$dest"

if command -v npm >/dev/null 2>&1; then
  (cd "$work" && npm pack "@fontsource/literata@$version" --silent --no-fund --no-audit </dev/null >/dev/null)
  tarball=$(ls "$work"/fontsource-literata-*.tgz)
else
  tarball="$work/literata.tgz"
  curl -fsSL --retry 3 -o "$tarball" "https://registry.npmjs.org/@fontsource/literata/-/literata-$version.tgz" </dev/null
fi

tar -xzf "$tarball" -C "$work"
for face in "${faces[@]}"; do
  cp "$work/package/files/literata-$face.woff2" "$dest/literata-$face.woff2.tmp"
  mv "$dest/literata-$face.woff2.tmp" "$dest/literata-$face.woff2"
done
cp "$work/package/LICENSE" "$dest/LICENSE-literata" 2>/dev/null || true
have_all
