#!/usr/bin/env bash
# Writes sent without waiting land in the order the page sent them, whatever their sizes: twenty
# writes to one file alternating 2 MiB and 64 bytes leave the last; twenty folders written at once,
# each 2 MiB then 64 bytes, each keep their 64 bytes; a write to an open file and its close sent
# together are taken in that order. Several rounds, as the bodies are read side by side.
# usage: write_order.sh <driver host>
source "$(dirname "$0")/lib.sh"
HOST=$1
mkdir -p "$HOME/one"
for i in $(seq 0 19); do mkdir -p "$HOME/folder$i"; done
cat >"$E2E_ROOT/scenario.js" <<JS
const home = '$HOME';
JS
cat >>"$E2E_ROOT/scenario.js" <<'JS'
const ipc = window.__BRIVEL_IPC__;
const big = 2 * 1024 * 1024;
// Bytes that name the write they belong to.
const body = (label, size) => {
  const bytes = new Uint8Array(size).fill(0x2e);
  bytes.set(new TextEncoder().encode(label + '\n'));
  return bytes;
};
const write = (path, bytes) =>
  ipc.invoke('plugin:fs|write_file', bytes, { headers: { path: encodeURIComponent(path), options: '{}' } });
const failures = [];
const settle = async (promises) => {
  for (const outcome of await Promise.allSettled(promises)) {
    if (outcome.status === 'rejected') failures.push(outcome.reason.message);
  }
};
const out = { rounds: 5 };
for (let round = 0; round < out.rounds; round++) {
  const sent = [];
  for (let i = 0; i < 20; i++) sent.push(write(`${home}/one/round${round}.bin`, body(`write ${i}`, i % 2 ? 64 : big)));
  for (let f = 0; f < 20; f++) {
    sent.push(write(`${home}/folder${f}/round${round}.bin`, body('write 0', big)));
    sent.push(write(`${home}/folder${f}/round${round}.bin`, body('write 1', 64)));
  }
  const opened = await ipc.invoke('plugin:fs|open', {
    path: `${home}/one/open${round}.bin`, options: { write: true, create: true, truncate: true },
  });
  sent.push(ipc.invoke('plugin:fs|write', body('in place', big), { headers: { rid: String(opened) } }));
  sent.push(ipc.invoke('plugin:resources|close', { rid: opened }));
  await settle(sent);
}
out.failures = failures.length ? failures.join(' | ') : 'none';
return out;
JS
BRIVEL_E2E_SCRIPT="$E2E_ROOT/scenario.js" BRIVEL_E2E_CLOSE=1 start_host "$HOST"
take_result
expect_field "$R" failures none
rounds=$(json_field "$R" rounds)
first_line() { head -c 64 "$1" | head -n1; }
for ((round = 0; round < rounds; round++)); do
  file="$HOME/one/round$round.bin"
  [[ $(first_line "$file") == "write 19" && $(stat -c %s "$file") == 64 ]] ||
    fail "round $round: one file ends with '$(first_line "$file")' ($(stat -c %s "$file") bytes), not the last write"
  for f in $(seq 0 19); do
    file="$HOME/folder$f/round$round.bin"
    [[ $(first_line "$file") == "write 1" && $(stat -c %s "$file") == 64 ]] ||
      fail "round $round: folder$f ends with '$(first_line "$file")' ($(stat -c %s "$file") bytes), not the later write"
  done
  [[ $(first_line "$HOME/one/open$round.bin") == "in place" ]] || fail "round $round: the open file was closed before its write"
done
wait_exit
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS"
echo "write order: ok ($rounds rounds)"
