# Shared steps of the end-to-end host tests; sourced by each case, which runs on a virtual display
# of its own (xvfb.sh).
# Every case gets its own home, data and cache folders.
#
# Every wait here is for a state of the host or the page (a line printed, a window shown, a file
# written, the host ended) and gives up only at the one deadline of the whole case: the seconds in
# deadline.txt, or BRIVEL_TEST_DEADLINE on a slow machine. The page script gets an earlier share of
# it (e2eDeadline, ms since the epoch, nine tenths of the way) so that its own report of the state it
# waited for arrives before the case gives up on it.
set -euo pipefail

E2E_DEADLINE_SECONDS=${BRIVEL_TEST_DEADLINE:-$(grep -Ex '[0-9]+' "$(dirname "${BASH_SOURCE[0]}")/deadline.txt")}
[[ $E2E_DEADLINE_SECONDS =~ ^[1-9][0-9]*$ ]] || { echo "BRIVEL_TEST_DEADLINE must be a number of seconds" >&2; exit 2; }
now_ms() { echo $((${EPOCHREALTIME//[.,]/} / 1000)); }
E2E_START_MS=$(now_ms)
E2E_END_MS=$((E2E_START_MS + E2E_DEADLINE_SECONDS * 1000))
export BRIVEL_E2E_DEADLINE=$((E2E_START_MS + E2E_DEADLINE_SECONDS * 900))

# before_deadline: whether the case still has time.
before_deadline() { ((${EPOCHREALTIME//[.,]/} / 1000 < E2E_END_MS)); }

# wait_until <what> <command...>: runs the command until it succeeds; fails naming what did not
# happen once the deadline has passed.
wait_until() {
  local what=$1
  shift
  until "$@"; do
    before_deadline || fail "$what by the deadline (${E2E_DEADLINE_SECONDS}s; raise BRIVEL_TEST_DEADLINE on a slow machine)"
    sleep 0.05
  done
}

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

# Older callers pass a number of seconds after the arguments of the waits below; it is ignored:
# every wait ends at the case's deadline.

host_printed() { grep -Eq "$1" "$HOST_OUT"; }

# wait_line <extended regex>: waits for a line of the host's standard output.
wait_line() {
  local pattern=$1
  until host_printed "$pattern"; do
    kill -0 "$HOST_PID" 2>/dev/null || host_printed "$pattern" || fail "the host ended before printing /$pattern/"
    before_deadline || fail "no /$pattern/ by the deadline (${E2E_DEADLINE_SECONDS}s; raise BRIVEL_TEST_DEADLINE on a slow machine)"
    sleep 0.05
  done
}

# The JSON the page script answered.
result_json() { grep -m1 '^E2E-RESULT ' "$HOST_OUT" | cut -d' ' -f2-; }

host_ended() { ! kill -0 "$HOST_PID" 2>/dev/null; }

# wait_exit: sets EXIT_STATUS to the host's exit status.
wait_exit() {
  wait_until "the host did not end" host_ended
  EXIT_STATUS=0
  wait "$HOST_PID" || EXIT_STATUS=$?
  HOST_PID=""
}

# wait_window <regex of the title>: the id of a visible window.
wait_window() {
  local id=""
  until id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) && [[ -n "$id" ]]; do
    # A window the host was to show cannot come once it has ended.
    [[ -z "$HOST_PID" ]] || ! host_ended || fail "the host ended before a window titled /$1/ showed"
    before_deadline || fail "no window titled /$1/ by the deadline (${E2E_DEADLINE_SECONDS}s)"
    sleep 0.1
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

# take_result [seconds] [failure text]: waits for the page script's answer, fails on its error,
# prints it and loads it into R and RESULT.
take_result() {
  wait_line '^E2E-(RESULT|ERROR) '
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

# save_name: the text of the save dialog's name box, as the host last reported it (the driver host
# prints it when the box shows and whenever it changes).
save_name() { { grep '^E2E-SAVE-NAME ' "$HOST_OUT" || true; } | tail -n1 | cut -d' ' -f2-; }
save_name_is() { [[ $(save_name) == "$1" ]]; }

# type_path <path> [replace]: types the path into the save dialog that has the focus, and presses
# Return only once its name box holds exactly the path: keys lost or doubled on a busy machine, or
# a completion that the chooser put in while the keys came, are cleared and the path is typed
# again. With "replace", the question whether to replace an existing file is answered with its
# default button, Replace, once it is shown.
type_path() {
  until save_name_is "$1"; do
    dialog_has_focus || return 0
    xdotool key --clearmodifiers ctrl+a BackSpace
    dialog_awaited save_name_is "" || continue
    dialog_has_focus || return 0
    xdotool type --delay 5 "$1"
    dialog_awaited save_name_is "$1" && break
    DIALOG_PATIENCE=$((DIALOG_PATIENCE * 2))
    echo "the save dialog's name box holds '$(save_name)'; typing the path again" >&2
  done
  dialog_has_focus || return 0
  xdotool key --clearmodifiers Return
  if [[ ${2-} == replace ]] && dialog_awaited replace_question_or_closed; then
    local question
    question=$(replace_question)
    [[ -z "$question" ]] && return
    xdotool windowfocus --sync "$question" 2>/dev/null || true
    xdotool key --clearmodifiers Return
  fi
}

# replace_question: the id of the shown question whether to replace a file, if any: a window of
# its own, kept above the save dialog.
replace_question() {
  local id
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    if [[ $(xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null) =~ \#\ (0x[0-9a-f]+)$ ]] && ((BASH_REMATCH[1] == DIALOG)); then
      echo "$id"
      return
    fi
  done
}
replace_question_or_closed() { ! dialog_open "$DIALOG" || [[ -n $(replace_question) ]]; }
dialog_closed() { ! dialog_open "$DIALOG"; }
# dialog_has_focus: the save dialog is still shown and has the keyboard, so that keys sent now
# cannot reach the window shown after it (the studio, or the next dialog) once it has closed.
dialog_has_focus() { dialog_open "$DIALOG" && [[ $(xdotool getwindowfocus 2>/dev/null) == "$DIALOG" ]]; }

# dialog_awaited <command...>: runs the command until it succeeds, for as long as the save dialog's
# patience lasts (see answer_dialog); whether it succeeded.
dialog_awaited() {
  local until_ms=$(($(now_ms) + DIALOG_PATIENCE))
  until "$@"; do
    before_deadline || fail "the save dialog did not take the keys by the deadline (${E2E_DEADLINE_SECONDS}s)"
    (($(now_ms) < until_ms)) || return 1
    sleep 0.05
  done
}

# answer_dialog [seconds] <command...>: waits for the next save dialog and runs the command in it.
# The dialog takes keys only once its chooser has settled, which nothing outside it shows, so the
# command runs again (type_path starts with ctrl+a, so nothing doubles) until the dialog closes,
# each time waiting twice as long as before for the dialog to answer.
answer_dialog() {
  [[ $1 =~ ^[0-9]+$ ]] && shift
  DIALOG=$(wait_window '^Save$')
  DIALOG_PATIENCE=1000
  while dialog_open "$DIALOG"; do
    xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
    if dialog_has_focus; then "$@"; fi
    dialog_awaited dialog_closed && break
    DIALOG_PATIENCE=$((DIALOG_PATIENCE * 2))
    echo "the save dialog is still open; answering it again, then waiting up to ${DIALOG_PATIENCE} ms" >&2
  done
}

# save_as <path> [replace]: types the path into the next save dialog.
save_as() { answer_dialog type_path "$@"; }
