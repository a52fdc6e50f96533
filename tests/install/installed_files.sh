#!/usr/bin/env bash
# What `cmake --install` puts under a prefix, whether man renders each page
# without a warning, and each program's --version.
source "$(dirname "$0")/../lib/e2e.sh"
build=$(dirname "$BLARON_BIN")
prefix=$E2E_SCRATCH/prefix
command -v man >/dev/null || e2e_skip "no man (man-db)"

cmake --install "$build" --prefix "$prefix" >"$E2E_SCRATCH/install.out" 2>&1 || { cat "$E2E_SCRATCH/install.out"; exit 1; }
programs="srvlist quorix blsetup ipxhub sapresponder"
expected=$(
  for p in $programs; do echo "bin/$p"; echo "share/man/man1/$p.1"; done
  echo share/doc/blaron-helpers/README.md
  echo share/doc/blaron-helpers/LICENSE
)
e2e_check "the programs, their pages and the documents, nothing else" \
  e2e_equal "$(sort <<<"$expected")" "$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)"

version=$(sed -n 's/^project([a-z_]* VERSION \([0-9.]*\) .*/\1/p' "$BLARON_SOURCE/CMakeLists.txt")
for p in $programs; do
  page=$prefix/share/man/man1/$p.1
  e2e_check "man renders $p.1 without a warning" e2e_equal "" "$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  e2e_check "$p.1 carries the version" grep -q "^\.TH .* \"BLARON helpers $version\"" "$page"
  mkdir "$E2E_SCRATCH/run-$p"
  out=$(cd "$E2E_SCRATCH/run-$p" && "$prefix/bin/$p" --version </dev/null 2>&1)
  rc=$?
  e2e_check "$p --version prints $version, exit code 0" e2e_equal "0 $version" "$rc $(grep -o '[0-9][0-9.]*$' <<<"$out")"
  e2e_check "and makes no file" e2e_equal "" "$(ls -A "$E2E_SCRATCH/run-$p")"
  e2e_check "$p --version on a full disk: exit code 1" e2e_equal 1 "$("$prefix/bin/$p" --version >/dev/full 2>&1; echo $?)"
done
e2e_finish
