#!/usr/bin/env bash
# Fetches the conversion corpus: real papers written by others, shipped in Debian packages (R
# vignettes that are published journal articles, papers in documentation packages). Each package
# is downloaded with apt-get download and unpacked with dpkg-deb -x into the cache; the papers
# named in manifest.tsv are copied out as <name>.pdf and checked against their SHA-256. A paper's
# LaTeX or Sweave source, where the package ships one (the manifest's sixth column), stays in the
# unpacked package, where derive_truth.py reads it.
#   tools/corpus/fetch.sh [CACHE]     (default: $VELMO_CORPUS_DIR, else ~/.cache/velmo-corpus)
# Nothing here runs in the test suite.
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
CACHE=${1:-${VELMO_CORPUS_DIR:-$HOME/.cache/velmo-corpus}}
MANIFEST=$HERE/manifest.tsv
mkdir -p "$CACHE/debs" "$CACHE/unpacked" "$CACHE/papers"

say() { printf 'corpus: %s\n' "$*" >&2; }

# Packages first, each once.
for pkg in $(grep -v '^#' "$MANIFEST" | cut -f2 | sort -u); do
  if ! ls "$CACHE/debs/${pkg}_"*.deb >/dev/null 2>&1; then
    say "downloading $pkg"
    (cd "$CACHE/debs" && apt-get download -q -o APT::Sandbox::User=root "$pkg" >/dev/null) || {
      say "apt-get download $pkg failed (run apt-get update?)"; exit 1; }
  fi
  if [ ! -d "$CACHE/unpacked/$pkg" ]; then
    dpkg-deb -x "$(ls "$CACHE/debs/${pkg}_"*.deb | head -n1)" "$CACHE/unpacked/$pkg.tmp"
    mv "$CACHE/unpacked/$pkg.tmp" "$CACHE/unpacked/$pkg"
  fi
done

failed=0
while IFS=$'\t' read -r name pkg version path sha source; do
  case "$name" in '#'*|'') continue ;; esac
  src="$CACHE/unpacked/$pkg/$path"
  if [ ! -f "$src" ]; then
    say "$name: $path is not in $pkg"; failed=1; continue
  fi
  got=$(sha256sum "$src" | cut -d' ' -f1)
  if [ "$got" != "$sha" ]; then
    # Another version of the package: the paper may have changed, so the truth may not hold.
    say "$name: sha256 differs from the manifest ($pkg $version expected)"; failed=1
  fi
  if [ -n "${source:-}" ] && [ ! -f "$CACHE/unpacked/$pkg/$source" ]; then
    say "$name: its source $source is not in $pkg"; failed=1
  fi
  cp "$src" "$CACHE/papers/$name.pdf"
done < "$MANIFEST"

say "$(ls "$CACHE/papers" | wc -l) papers in $CACHE/papers"
exit $failed
