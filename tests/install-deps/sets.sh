#!/usr/bin/env bash
# scripts/install-deps with stand-ins on PATH for dpkg-query (the installed
# packages are those listed in $INSTALLED), id (the user) and apt-get: what a
# machine with only the build tools is told to install for the demo and for
# the tests, what root sees of apt, and where apt's output goes.
source "$(dirname "$0")/../lib/e2e.sh"
deps=${BLARON_SOURCE:?}/scripts/install-deps
stubs=$E2E_SCRATCH/stubs
mkdir -p "$stubs"
cat >"$stubs/dpkg-query" <<'SH'
#!/usr/bin/env bash
package=${!#}
grep -qx -- "$package" "$INSTALLED" && echo "install ok installed" && exit 0
exit 1
SH
cat >"$stubs/id" <<'SH'
#!/usr/bin/env bash
echo "${FAKE_UID:?}"
SH
cat >"$stubs/apt-get" <<'SH'
#!/usr/bin/env bash
echo "apt-get chatter: $*"
echo "apt-get $*" >>"$APT_CALLS"
[ "${APT_FAILS:-}" != "${*: -1}" ]
SH
printf '#!/bin/sh\ncat >/dev/null\n' >"$stubs/debconf-set-selections"
chmod +x "$stubs"/*
export PATH=$stubs:$PATH INSTALLED=$E2E_SCRATCH/installed APT_CALLS=$E2E_SCRATCH/apt-calls
export TMPDIR=$E2E_SCRATCH

"$deps" --list build >"$INSTALLED"
demo_set=$("$deps" --list demo)
test_set=$("$deps" --list test)
e2e_check "the demo's set holds the build's and what the demo runs" \
  e2e_equal "$(sort -u "$INSTALLED" <(printf 'socat\ntmux\npython3\npython3-dbf\npython3-dbfread\n'))" "$demo_set"
e2e_check "the demo's set holds no test tool" \
  e2e_equal "" "$(grep -xE 'libgtest-dev|libgmock-dev|clang|tshark|dosbox|iaxmodem|aubio-tools' <<<"$demo_set")"
e2e_check "the tests' set holds the demo's" e2e_equal "" "$(comm -23 <(echo "$demo_set") <(echo "$test_set"))"
e2e_check "the lint set holds the tests' and the clang tools make lint runs" e2e_equal "" \
  "$(comm -23 <(printf '%s\n' $test_set clang-tidy iwyu clang-format | sort -u) <("$deps" --list lint))"
e2e_check "an unknown set is refused" bash -c '! "$0" --list everything 2>/dev/null' "$deps"

expected_demo="  sudo apt-get -o DPkg::Lock::Timeout=600 install --no-install-recommends python3 python3-dbf python3-dbfread socat tmux"
out=$(FAKE_UID=1000 "$deps" demo 2>&1)
rc=$?
e2e_check "a user without the demo's packages is told the command to run" \
  e2e_equal "$expected_demo" "$(sed -n 2p <<<"$out")"
e2e_check "and it stops there (exit 1) without calling apt" \
  e2e_equal "1 0" "$rc $(cat "$APT_CALLS" 2>/dev/null | wc -l)"
out=$(FAKE_UID=1000 "$deps" 2>&1)
e2e_check "the default set is the tests'" grep -q ' tshark ' <<<"$(sed -n 2p <<<"$out") "

"$deps" --list demo >"$INSTALLED"
out=$(FAKE_UID=1000 "$deps" demo 2>&1)
rc=$?
e2e_check "nothing to do when the set is installed" e2e_equal "0 " "$rc $out"

"$deps" --list build >"$INSTALLED"
out=$(FAKE_UID=0 "$deps" demo 2>&1)
rc=$?
e2e_check "root: one line per step, none of apt's" e2e_equal \
  $'install-deps: updating the package lists\ninstall-deps: installing python3 python3-dbf python3-dbfread socat tmux' "$out"
e2e_check "apt is asked to wait for the dpkg lock and to install only the missing packages" e2e_equal \
  $'apt-get -o DPkg::Lock::Timeout=600 update\napt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends python3 python3-dbf python3-dbfread socat tmux' \
  "$(cat "$APT_CALLS")"
e2e_check "and its log goes when all went well" e2e_equal "0 " "$rc $(ls "$E2E_SCRATCH"/blaron-install-deps.* 2>/dev/null)"

out=$(FAKE_UID=0 APT_FAILS=tmux "$deps" demo 2>&1)
rc=$?
log=$(sed -n 's/.*apt.s output is in //p' <<<"$out")
e2e_check "a failed step names the log (exit 1)" e2e_equal "1 yes" "$rc $([ -n "$log" ] && echo yes)"
e2e_check "which holds apt's output" grep -q "apt-get chatter: .* install .* tmux" "$log"
# `make` with no target: the build's set and the programs, nothing of the
# tests' (make -n prints the commands without running them).
plan=$(make -n -C "$BLARON_SOURCE" 2>&1)
e2e_check "make alone installs the build's set only" \
  e2e_equal "scripts/install-deps build" "$(grep -o 'scripts/install-deps.*' <<<"$plan")"
e2e_check "make alone configures without the tests" \
  e2e_equal "1:0" "$(grep -c -- '-DBUILD_TESTING=OFF' <<<"$plan"):$(grep -c -- '-DBUILD_TESTING=ON' <<<"$plan")"

e2e_finish
