#!/usr/bin/env bash
# The page's local storage survives a restart: same identifier folder, same origin.
# usage: storage.sh <driver host>
source "$(dirname "$0")/lib.sh"
cat >"$E2E_ROOT/write.js" <<'JS'
localStorage.setItem('brivel.projects.v2', JSON.stringify([{ id: 'p1', name: 'Ball — one' }]));
return location.origin;
JS
cat >"$E2E_ROOT/read.js" <<'JS'
return localStorage.getItem('brivel.projects.v2');
JS
BRIVEL_E2E_SCRIPT="$E2E_ROOT/write.js" BRIVEL_E2E_CLOSE=1 start_host "$1"
wait_line '^E2E-RESULT '
[[ $(result_json) == '"brivel://localhost"' ]] || fail "origin $(result_json)"
wait_exit
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS"
[[ -d "$XDG_DATA_HOME/com.quellmar.brivel" ]] || fail "no data folder named by the identifier"

BRIVEL_E2E_SCRIPT="$E2E_ROOT/read.js" BRIVEL_E2E_CLOSE=1 start_host "$1"
wait_line '^E2E-RESULT '
[[ $(result_json) == '"[{\"id\":\"p1\",\"name\":\"Ball — one\"}]"' ]] || fail "read back $(result_json)"
wait_exit
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS"
echo "storage: ok"
