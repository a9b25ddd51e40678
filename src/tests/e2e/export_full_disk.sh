#!/usr/bin/env bash
# A 3MF export in the real window onto a full disk, over an existing file picked in the native save
# dialog (its replace question answered): the notice shows the host's write error, the old file is
# unchanged, no temporary file is left and the disk is as full as before; closing gives status 0.
#
# The home folder is a small tmpfs, filled up, mounted in a mount namespace of this test where it
# may make one (unshare). Elsewhere, or with BRIVEL_TEST_NO_MOUNT set, a limit on the size of the
# files that the running host process may write stands in for the full disk (prlimit, with SIGXFSZ
# ignored so that the write fails instead of ending the process); its error text is "File too large".
# usage: export_full_disk.sh <driver host> <close-window>
if [[ -z "${BRIVEL_E2E_NAMESPACE-}" && -z "${BRIVEL_TEST_NO_MOUNT-}" ]] &&
  unshare --mount --propagation private true 2>/dev/null; then
  BRIVEL_E2E_NAMESPACE=1 exec unshare --mount --propagation private bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
HOST=$1 CLOSE_WINDOW=$2
TARGET="$HOME/brivel-ball.3mf"
if [[ -n "${BRIVEL_E2E_NAMESPACE-}" ]] && mount -t tmpfs -o size=1m,mode=0700 tmpfs "$HOME" 2>/dev/null; then
  DISK=tmpfs
  trap 'umount -l "$HOME" 2>/dev/null || true; e2e_cleanup' EXIT
  ERROR_TEXT="No space left on device"
else
  DISK=limit
  ERROR_TEXT="File too large"
  trap '' XFSZ  # inherited by the host
fi
head -c 65536 /dev/urandom >"$TARGET"
OLD_SUM=$(sha256sum <"$TARGET")
if [[ $DISK == tmpfs ]]; then
  dd if=/dev/zero of="$HOME/filler" bs=4096 2>/dev/null || true
  [[ $(stat -f -c %a "$HOME") == 0 ]] || fail "the small disk is not full"
fi
FREE_BEFORE=$(stat -f -c %a "$HOME")  # compared on the tmpfs only: other programs share any other disk
ENTRIES_BEFORE=$(ls -A "$HOME")

cat "$(dirname "$0")/page_waits.js" "$(dirname "$0")/studio_steps.js" >"$E2E_ROOT/scenario.js"
cat >>"$E2E_ROOT/scenario.js" <<'JS'
export3mf.click();
const notice = await waitFor('failure notice', () => shownStarting('failed to ') || shown('3MF exported successfully.'));
const out = { notice: text(notice) };
await waitFor('enabled "3MF" button after the export', () => !button('3MF').disabled);
out.buttonAfter = 'enabled';
return out;
JS

SECONDS=0
BRIVEL_E2E_SCRIPT="$E2E_ROOT/scenario.js" start_host "$HOST"
WID=$(wait_window '^Brivel — Quellmar$')
wait_line '^E2E-LOADED '
# Only the host's own process is limited: the web engine's processes started with it are not.
[[ $DISK == limit ]] && { prlimit --pid "$HOST_PID" --fsize=32768: || fail "cannot limit the host's file size"; }
save_as "$TARGET" replace
take_result
expect_field "$R" notice "failed to write bytes to file at path: $TARGET with error: $ERROR_TEXT"
expect_field "$R" buttonAfter enabled
[[ $(sha256sum <"$TARGET") == "$OLD_SUM" ]] || fail "the old file changed ($(stat -c %s "$TARGET") bytes now)"
[[ $(ls -A "$HOME") == "$ENTRIES_BEFORE" ]] || fail "the home folder holds $(ls -A "$HOME" | tr '\n' ' ')"
if [[ $DISK == tmpfs ]]; then
  [[ $(stat -f -c %a "$HOME") == "$FREE_BEFORE" ]] || fail "free blocks $(stat -f -c %a "$HOME"), before $FREE_BEFORE"
fi

"$CLOSE_WINDOW" "$WID"
wait_exit
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS after closing the window"
echo "export onto a full disk ($DISK): ok (${SECONDS}s)"
