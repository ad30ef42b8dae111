#!/usr/bin/env bash
# tests/check_layers on a copy of the checkout's layout (docs/development.md and the CMakeLists.txt files)
# changed in one place per case: the copy as it is passes, and each case fails, saying what differs.
set -euo pipefail
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/checkout

fresh() {
    rm -rf "$copy"
    mkdir -p "$copy"
    (cd "$source" && cp --parents docs/development.md CMakeLists.txt */CMakeLists.txt "$copy/")
}

# Applies the sed script to a file of the copy; a script that changes nothing fails the case.
edit() {
    local file=$copy/$1
    sed -i.before "$2" "$file"
    ! cmp -s "$file" "$file.before" || { echo "the change to $1 does not apply: $2"; return 1; }
}

failures=0
check() {
    local name=$1 expected=$2 output status=0
    output=$("$source/tests/check_layers" "$copy" 2>&1) || status=$?
    if [ -z "$expected" ] && [ $status -ne 0 ]; then
        echo "FAIL $name: refused the unchanged layout:"
        echo "$output"
        failures=$((failures + 1))
    elif [ -n "$expected" ] && { [ $status -eq 0 ] || ! grep -qF -- "$expected" <<<"$output"; }; then
        echo "FAIL $name: expected a failure with \"$expected\", got (status $status):"
        echo "$output"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

fresh
check "the layout as it is" ""

fresh
printf '\nAnother table:\n\n| 13 | `extras/` | not a layer |\n' >> "$copy/docs/development.md"
check "a later table of the document" ""

fresh
edit docs/development.md 's/^| 10 | `card\/`/| 11 | `card\/`/; s/^| 11 | `reports\/`/| 10 | `reports\/`/'
check "two levels swapped in the table" "divivored_card: level 11 links divivored_services instead of divivored_reports"

fresh
edit services/CMakeLists.txt 's/^target_link_libraries(divivored_services PUBLIC divivored_editors)/&\ntarget_link_libraries(divivored_services PUBLIC divivored_card)/'
check "a link to a layer above" "divivored_services: level 9 links divivored_editors divivored_card instead of divivored_editors"

fresh
edit login/CMakeLists.txt '/^target_link_libraries(divivored_login PUBLIC divivored_data)$/d'
check "a level that links nothing" "divivored_login: level 3 links no layer instead of divivored_data"

fresh
edit pickers/CMakeLists.txt 's/^target_sources(divivored_editors /target_sources(divivored_framework /'
check "a folder built into another level's library" "pickers/CMakeLists.txt: level 8 builds into divivored_editors, not divivored_framework"

fresh
rm "$copy/services/CMakeLists.txt"
check "a folder of the table without its file" "services/: level 9 in docs/development.md, but the folder has no CMakeLists.txt"

fresh
mkdir "$copy/extras"
printf 'add_library(divivored_extras STATIC extras.cpp)\ntarget_link_libraries(divivored_extras PUBLIC divivored_shell)\n' \
    > "$copy/extras/CMakeLists.txt"
check "a library the table lacks" "extras/CMakeLists.txt: builds divivored_extras, but docs/development.md's layout table has no extras/"

fresh
edit CMakeLists.txt 's/^add_subdirectory(login)$/add_subdirectory(swap)/; s/^add_subdirectory(records)$/add_subdirectory(login)/; s/^add_subdirectory(swap)$/add_subdirectory(records)/'
check "folders added out of order" "CMakeLists.txt: adds login/ (level 3) after a folder of level 4"

fresh
edit CMakeLists.txt '/^add_subdirectory(finance)$/d'
check "a folder never added" "CMakeLists.txt: does not add finance/ (level 5)"

fresh
printf '#include "records/persons.h"\n#include "card/personswidget.h"\n' > "$copy/records/persons.cpp"
check "an include that goes up" 'records/persons.cpp:2: includes "card/…" (level 10) from level 4'

[ $failures -eq 0 ] || { echo "check_layers_cases: $failures case(s) failed"; exit 1; }
echo "check_layers_cases: every case as expected"
