#!/usr/bin/env bash
# Checks that every relative link of README.md and docs/**/*.md resolves: the file or folder it names
# exists, and a "#anchor" names a heading of the linked page (as GitHub spells it: lower case, spaces
# as '-', punctuation dropped, a repeated heading numbered "-1", "-2"...) or an element's id="...".
# Links to other sites, and links inside code, are not checked. Prints each broken link with its file
# and line and fails when there is one; the test suite runs it.
# Usage: scripts/check-links.sh [SOURCE_DIR]   (default: this checkout)
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"

pages=()
[ -f README.md ] && pages+=(README.md)
if [ -d docs ]; then
    while IFS= read -r page; do pages+=("$page"); done < <(find docs -name '*.md' | sort)
fi
if [ ${#pages[@]} -eq 0 ]; then
    echo "check-links: no README.md or docs/ in $root" >&2
    exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One pass over the pages: "anchor <page> <slug>" for each heading and id, "link <page> <line> <target>"
# for each relative link outside code.
awk '
function slug(text,    s) {
    s = tolower(text)
    gsub(/[^a-z0-9 _-]/, "", s)
    gsub(/ /, "-", s)
    return s
}
FNR == 1 { fenced = 0; delete seen }
/^[ \t]*(```|~~~)/ { fenced = !fenced; next }
fenced { next }
/^#+[ \t]/ {
    heading = $0
    sub(/^#+[ \t]+/, "", heading); sub(/[ \t#]+$/, "", heading)
    s = slug(heading)
    anchor = s
    if (s in seen) { anchor = s "-" seen[s]; seen[s]++ } else seen[s] = 1
    print "anchor", FILENAME, anchor
}
{
    line = $0
    while (match(line, /id="[^"]+"/)) {
        print "anchor", FILENAME, substr(line, RSTART + 4, RLENGTH - 5)
        line = substr(line, RSTART + RLENGTH)
    }
    line = $0
    gsub(/`[^`]*`/, "", line)
    while (match(line, /\]\([^) \t]+\)/)) {
        target = substr(line, RSTART + 2, RLENGTH - 3)
        line = substr(line, RSTART + RLENGTH)
        if (target ~ /^[a-zA-Z][a-zA-Z0-9+.-]*:/) continue
        print "link", FILENAME, FNR, target
    }
}
' "${pages[@]}" > "$scratch/found"

# Lexically resolves a link's path against its page's folder: "a/b/../c" gives "a/c".
resolve() {
    local page_dir=$1 path=$2 part
    local -a parts=()
    [ "$page_dir" != . ] && IFS=/ read -ra parts <<< "$page_dir"
    local -a pieces
    IFS=/ read -ra pieces <<< "$path"
    for part in "${pieces[@]}"; do
        case $part in
            ''|.) ;;
            ..) [ ${#parts[@]} -gt 0 ] && unset 'parts[${#parts[@]}-1]' ;;
            *) parts+=("$part") ;;
        esac
    done
    local IFS=/
    resolved="${parts[*]}"
    [ -n "$resolved" ] || resolved=.
}

declare -A anchors=()
broken=0
while read -r kind page rest; do
    if [ "$kind" = anchor ]; then
        anchors["$page#$rest"]=1
        continue
    fi
    line=${rest%% *}
    target=${rest#* }
    path=${target%%#*}
    anchor=
    [[ $target == *#* ]] && anchor=${target#*#}
    if [ -z "$path" ]; then
        resolved=$page
    else
        page_dir=.
        [[ $page == */* ]] && page_dir=${page%/*}
        resolve "$page_dir" "$path"
    fi
    if [ ! -e "$resolved" ]; then
        echo "$page:$line: $target: no such file or folder"
        broken=1
    elif [ -n "$anchor" ] && [ -z "${anchors["$resolved#$anchor"]+set}" ]; then
        echo "$page:$line: $target: no heading or id \"$anchor\" in $resolved"
        broken=1
    fi
done < <(grep '^anchor ' "$scratch/found"; grep '^link ' "$scratch/found")
exit "$broken"
