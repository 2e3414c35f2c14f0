#!/bin/sh
# `./velmo run` and the local server: a server that cannot start is reported at once with the
# place of its log; one that starts runs detached, as the leader of its own session (not a child
# the application could leave defunct). Arguments: the repository root and the velmo-server binary.
set -u
root=$1
server=$2
tmp=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A server that refuses to start.
mkdir -p "$tmp/broken/server"
cat >"$tmp/broken/server/velmo-server" <<'SH'
#!/bin/sh
echo "velmo-server: cannot listen: address in use" >&2
exit 1
SH
chmod +x "$tmp/broken/server/velmo-server"
out=$(VELMO_NO_BUILD=1 VELMO_BUILD_DIR="$tmp/broken" VELMO_DATA_DIR="$tmp/broken-data" VELMO_LISTEN=127.0.0.1:9 \
      "$root/velmo" run 2>&1) && fail "a server that did not start was reported as started: $out"
echo "$out" | grep -q "its log is $tmp/broken-data/server.log" || fail "the log is not named: $out"
echo "$out" | grep -q "address in use" || fail "the log's last lines are not shown: $out"

# The real server, on a port of its own; the build has no application, so the script ends after
# starting it.
mkdir -p "$tmp/build/server"
ln -s "$server" "$tmp/build/server/velmo-server"
# A port the kernel chose as free (bound to port 0 and read back, then let go).
port=$(python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])') || fail "no free port"
VELMO_NO_BUILD=1 VELMO_BUILD_DIR="$tmp/build" VELMO_DATA_DIR="$tmp/data" VELMO_LISTEN="127.0.0.1:$port" \
  "$root/velmo" run >"$tmp/out" 2>&1 || fail "the server did not start: $(cat "$tmp/out")"
for entry in /proc/[0-9]*; do
  if tr '\0' ' ' <"$entry/cmdline" 2>/dev/null | grep -q -- "--data $tmp/data "; then
    pid=${entry#/proc/}
  fi
done
[ -n "$pid" ] || fail "no server process found"
# /proc/PID/stat: pid (comm) state ppid pgrp session ...; comm has no spaces here.
session=$(cut -d' ' -f6 "/proc/$pid/stat")
[ "$session" = "$pid" ] || fail "the server does not lead its own session (session $session, pid $pid)"
parent=$(cut -d' ' -f4 "/proc/$pid/stat")
[ "$parent" != "$$" ] || fail "the server is this shell's child"
curl -fsS "http://127.0.0.1:$port/health" | grep -q '"version"' || fail "the server does not answer"
echo "PASS"
