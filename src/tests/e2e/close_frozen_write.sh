#!/usr/bin/env bash
# A file system under home that stops answering (an ext4 image on a loop device, frozen with
# fsfreeze, as a network mount that hangs): two writes to it stay unanswered while a write to
# another folder of home is answered; closing the window then ends the program after its bounded
# wait, naming both writes on standard error, and the old file there stays whole.
#
# Runs in a mount namespace of its own; where loop mounts or freezing are not allowed, the case is
# skipped (exit status 77).
# usage: close_frozen_write.sh <driver host>
if [[ -z "${BRIVEL_E2E_NAMESPACE-}" && -z "${BRIVEL_TEST_NO_MOUNT-}" ]] &&
  unshare --mount --propagation private true 2>/dev/null; then
  BRIVEL_E2E_NAMESPACE=1 exec unshare --mount --propagation private bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
HOST=$1
NAS="$HOME/nas"
export PATH="$PATH:/usr/sbin:/sbin"
mkdir -p "$NAS" "$HOME/exports"
truncate -s 16M "$E2E_ROOT/nas.img"
if [[ -z "${BRIVEL_E2E_NAMESPACE-}" ]] || ! mkfs.ext4 -q -F "$E2E_ROOT/nas.img" >/dev/null 2>&1 ||
  ! mount -o loop "$E2E_ROOT/nas.img" "$NAS" 2>/dev/null; then
  echo "close frozen write: skipped (no loop mount here)"
  exit 77
fi
trap 'fsfreeze -u "$NAS" 2>/dev/null || true; umount -l "$NAS" 2>/dev/null || true; e2e_cleanup' EXIT
mkdir -p "$NAS/sub"
printf 'old ball' >"$NAS/ball.stl"
sync
fsfreeze -f "$NAS" || { echo "close frozen write: skipped (fsfreeze not allowed)"; exit 77; }
cat >"$E2E_ROOT/scenario.js" <<JS
const home = '$HOME';
JS
cat >>"$E2E_ROOT/scenario.js" <<'JS'
const ipc = window.__BRIVEL_IPC__;
const write = (path, text) => ipc.invoke('plugin:fs|write_file', new TextEncoder().encode(text), { headers: { path: encodeURIComponent(path), options: '{}' } });
write(home + '/nas/ball.stl', 'new ball').catch(() => {});
write(home + '/nas/sub/stand.stl', 'new stand').catch(() => {});
await write(home + '/exports/ball.stl', 'healthy');
return 'answered';
JS
BRIVEL_E2E_SCRIPT="$E2E_ROOT/scenario.js" BRIVEL_E2E_CLOSE=1 start_host "$HOST"
take_result 60 "the write to the healthy folder got no answer"
[[ $(cat "$HOME/exports/ball.stl") == healthy ]] || fail "the healthy folder does not hold the file"
# The window closes once the page has its answer; the end waits for the frozen writes a while.
wait_until "no word on standard error of the unfinished writes" grep -q 'file writes unfinished' "$HOST_ERR"
for path in "$NAS/ball.stl" "$NAS/sub/stand.stl"; do
  grep -qxF "  write to $path" "$HOST_ERR" || fail "the unfinished write to $path is not named"
done
[[ -z $(xdotool search --onlyvisible --name '^Brivel' 2>/dev/null) ]] || fail "a window is left"
# The program has ended: only the two threads held inside the frozen file system's kernel calls
# remain of it, and they go as soon as it answers again.
program_ended() {
  local state
  state=$(awk '{print $3}' "/proc/$HOST_PID/stat" 2>/dev/null || echo gone)
  [[ $state == Z || $state == gone ]]
}
wait_until "the program did not end after naming the unfinished writes" program_ended
[[ $(cat "$NAS/ball.stl") == "old ball" ]] || fail "the old file changed"
fsfreeze -u "$NAS"
wait_exit 15
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS"
[[ $(cat "$NAS/ball.stl") == "old ball" ]] || fail "the old file changed after the end"
echo "close frozen write: ok"
