# Shared steps of the end-to-end host tests; sourced by each case, which runs inside xvfb-run.
# Every case gets its own home, data and cache folders.
set -euo pipefail

E2E_ROOT=$(mktemp -d /tmp/brivel-e2e.XXXXXX)
export HOME="$E2E_ROOT/home" XDG_DATA_HOME="$E2E_ROOT/data" XDG_CACHE_HOME="$E2E_ROOT/cache" \
  XDG_CONFIG_HOME="$E2E_ROOT/config" XDG_RUNTIME_DIR="$E2E_ROOT/runtime" GTK_USE_PORTAL=0 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
HOST_PID=""
HOST_OUT="$E2E_ROOT/out.log"
HOST_ERR="$E2E_ROOT/err.log"

e2e_cleanup() {
  if [[ -n "$HOST_PID" ]] && kill -0 "$HOST_PID" 2>/dev/null; then kill -TERM "$HOST_PID" 2>/dev/null || true; fi
  # The web engine's helper processes may still be letting go of their folders for a moment.
  rm -rf "$E2E_ROOT" 2>/dev/null || { sleep 0.5; rm -rf "$E2E_ROOT" 2>/dev/null; } || true
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- windows shown" >&2
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    echo "$id $(xdotool getwindowname "$id" 2>/dev/null)" >&2
  done
  echo "--- host stdout" >&2; cat "$HOST_OUT" >&2 2>/dev/null || true
  echo "--- host stderr" >&2; tail -n 40 "$HOST_ERR" >&2 2>/dev/null || true
  exit 1
}

# start_host <executable> [arguments...]
start_host() {
  : >"$HOST_OUT"
  BRIVEL_E2E_T0=$(date +%s%N) "$@" >"$HOST_OUT" 2>"$HOST_ERR" &
  HOST_PID=$!
}

# wait_line <extended regex> [seconds]: waits for a line of the host's standard output.
wait_line() {
  local pattern=$1 limit=${2:-30} waited=0
  until grep -Eq "$pattern" "$HOST_OUT"; do
    kill -0 "$HOST_PID" 2>/dev/null || fail "the host ended before printing /$pattern/"
    sleep 0.05
    waited=$((waited + 1))
    ((waited < limit * 20)) || fail "no /$pattern/ within ${limit}s"
  done
}

# The JSON the page script answered.
result_json() { grep -m1 '^E2E-RESULT ' "$HOST_OUT" | cut -d' ' -f2-; }

# wait_exit [seconds]: sets EXIT_STATUS to the host's exit status.
wait_exit() {
  local limit=${1:-20} waited=0
  while kill -0 "$HOST_PID" 2>/dev/null; do
    sleep 0.05
    waited=$((waited + 1))
    ((waited < limit * 20)) || fail "the host did not end within ${limit}s"
  done
  EXIT_STATUS=0
  wait "$HOST_PID" || EXIT_STATUS=$?
  HOST_PID=""
}

# wait_window <regex of the title> [seconds]: the id of a visible window.
wait_window() {
  local id="" waited=0 limit=${2:-20}
  until id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) && [[ -n "$id" ]]; do
    sleep 0.1
    ((waited++ < limit * 10)) || fail "no window titled /$1/"
  done
  echo "$id"
}

# load_result <json>: reads the page's answer once into RESULT (top-level keys; strings unquoted).
declare -A RESULT
load_result() {
  RESULT=()
  local key value
  while IFS=$'\t' read -r key value; do RESULT[$key]=$value; done < <(node -e '
    const r = JSON.parse(process.argv[1]);
    for (const [k, v] of Object.entries(r)) {
      const text = typeof v === "string" ? v : JSON.stringify(v);
      process.stdout.write(k + "\t" + text.replace(/[\t\n]/g, " ") + "\n");
    }' "$1")
}

# take_result <seconds> [failure text]: waits for the page script's answer, fails on its error,
# prints it and loads it into R and RESULT.
take_result() {
  wait_line '^E2E-(RESULT|ERROR) ' "$1"
  grep -q '^E2E-ERROR' "$HOST_OUT" && fail "${2:-the page script failed}: $(grep -m1 '^E2E-ERROR' "$HOST_OUT")"
  R=$(result_json)
  echo "$R"
  load_result "$R"
}

json_field() { echo "${RESULT[$2]-}"; }

expect_field() { # expect_field <json> <key> <expected>
  local got="${RESULT[$2]-<missing>}"
  [[ "$got" == "$3" ]] || fail "$2 is '$got', expected '$3'"
}

# dialog_open <id>: that save dialog window is still shown (each dialog is a window of its own).
dialog_open() { xdotool search --onlyvisible --name '^Save$' 2>/dev/null | grep -qx "$1"; }

# type_path <path> [replace]: types the path into the save dialog that has the focus. With
# "replace", the question whether to replace an existing file is answered with its default
# button, Replace.
type_path() {
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 "$1"
  xdotool key --clearmodifiers Return
  if [[ ${2-} == replace ]]; then
    sleep 0.8
    dialog_open "$DIALOG" && xdotool key --clearmodifiers Return  # the question has the focus
  fi
}

# answer_dialog <seconds> <command...>: waits that long for the next save dialog and runs the
# command in it. The dialog takes keys only once its chooser has settled, so the command runs
# again (type_path starts with ctrl+a, so nothing doubles) until the dialog closes.
answer_dialog() {
  local limit=$1 tries=0 waited
  shift
  DIALOG=$(wait_window '^Save$' "$limit")
  sleep 0.5
  while dialog_open "$DIALOG"; do
    ((tries++ < 6)) || fail "the save dialog did not take the keys"
    xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
    "$@"
    waited=0
    while dialog_open "$DIALOG" && ((waited++ < 30)); do sleep 0.05; done
  done
}

# save_as <path> [replace]: types the path into the next save dialog.
save_as() { answer_dialog 150 type_path "$@"; }
