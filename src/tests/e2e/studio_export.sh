#!/usr/bin/env bash
# The whole studio in the real window: from the dashboard to a template in the editor (draft
# quality), a build with the real worker and kernel, the 3MF export through the native save
# dialog typed to a folder outside the home folder, the package found there whole, the page's
# notice, and exit status 0 when the window is closed.
# usage: studio_export.sh <driver host> <close-window>
source "$(dirname "$0")/lib.sh"
HOST=$1 CLOSE_WINDOW=$2
OUTSIDE="$E2E_ROOT/exports"
TARGET="$OUTSIDE/ping-pong ball.3mf"
mkdir -p "$OUTSIDE"
cat "$(dirname "$0")/page_waits.js" "$(dirname "$0")/studio_steps.js" >"$E2E_ROOT/scenario.js"
cat >>"$E2E_ROOT/scenario.js" <<'JS'
const out = {};
out.buildMs = since();
out.quality = text(quality.querySelector('[aria-pressed="true"]'));
export3mf.click();
await waitFor('export notice', () => shown('3MF exported successfully.'));
out.exportMs = since();
out.notice = '3MF exported successfully.';
out.buttonAfter = button('3MF').disabled ? 'disabled' : 'enabled';
return out;
JS

SECONDS=0
BRIVEL_E2E_SCRIPT="$E2E_ROOT/scenario.js" start_host "$HOST"
WID=$(wait_window '^Brivel — Quellmar$')
wait_line '^E2E-LOADED '
save_as "$TARGET"
take_result
expect_field "$R" quality Draft
expect_field "$R" notice '3MF exported successfully.'
expect_field "$R" buttonAfter enabled

[[ -s "$TARGET" ]] || fail "no file at $TARGET"
[[ $(ls -A "$OUTSIDE") == "$(basename "$TARGET")" ]] || fail "other files in the export folder: $(ls -A "$OUTSIDE")"
python3 - "$TARGET" <<'PY' || fail "$TARGET is not a 3MF package"
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as package:
    bad = package.testzip()
    assert bad is None, f"corrupt entry {bad}"
    names = set(package.namelist())
    for name in ("3D/3dmodel.model", "[Content_Types].xml", "_rels/.rels"):
        assert name in names, f"no {name} in {sorted(names)}"
    model = package.read("3D/3dmodel.model").decode("utf-8")
    assert '<object id="1" type="model" pid="2" pindex="0">' in model, "no coloured model object"
    assert model.count("<triangle ") > 100, "a model without a mesh"
    print(f"package: {len(names)} entries, {model.count('<vertex ')} vertices, {model.count('<triangle ')} triangles")
PY

"$CLOSE_WINDOW" "$WID"
wait_exit
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS after closing the window"
echo "studio export: ok (build after $(json_field "$R" buildMs) ms, exported after $(json_field "$R" exportMs) ms, ${SECONDS}s in all)"
