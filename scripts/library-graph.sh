#!/usr/bin/env bash
# Prints the link graph of our libraries, one line per library with the libraries it links directly,
# lowest layer first (a library comes after everything it links). Fails when the graph has a cycle,
# when the board core (qv_board) links, even through others, a library of the game (named qv_*), or
# when a client library (qv_client*) links, even through others, a host-only library (one that a folder
# under game/host/ builds: the match, its modes, the abilities and the bots), or when the list in the
# tree's docs/architecture.md (its lines indented by four spaces, "library: links...") is not what it
# prints.
# It reads CMake's --graphviz output of a scratch configure of the source folder (default: this
# checkout); the test suite runs it.
set -euo pipefail
source_dir=$(cd "${1:-$(dirname "$0")/..}" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cat > "$scratch/CMakeGraphVizOptions.cmake" <<'OPTIONS'
set(GRAPHVIZ_EXECUTABLES FALSE)
set(GRAPHVIZ_EXTERNAL_LIBS FALSE)
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
OPTIONS
if ! cmake -S "$source_dir" -B "$scratch" -G Ninja --graphviz="$scratch/graph.dot" > "$scratch/configure.log" 2>&1; then
    cat "$scratch/configure.log" >&2
    echo "library-graph: the configure step failed" >&2
    exit 1
fi

# The host-only libraries: those the folders under game/host/ build.
host_only=""
if [ -d "$source_dir/game/host" ]; then
    host_only=$(find "$source_dir/game/host" -name CMakeLists.txt -exec \
        sed -nE 's/^[[:space:]]*(qv_library|add_library)\([[:space:]]*([A-Za-z0-9_]+).*/\2/p' {} + | sort -u | tr '\n' ' ')
fi

status=0
awk -v hostOnlyList="$host_only" '
# "nodeN" [ label = "name", shape = ... ];   and   "nodeA" -> "nodeB" ...
/^ *"node[0-9]+" \[ label = "/ {
    id = $1; gsub(/"/, "", id)
    name = $0; sub(/^[^=]*= "/, "", name); sub(/".*/, "", name)
    names[id] = name; libraries[name] = 1
    next
}
/^ *"node[0-9]+" -> "node[0-9]+"/ {
    from = $1; to = $3; gsub(/"/, "", from); gsub(/"/, "", to)
    edges[from] = edges[from] " " to
    next
}
function sorted(list,    parts, n, i, j, t, out) {
    n = split(list, parts, " ")
    for (i = 2; i <= n; i++)
        for (j = i; j > 1 && parts[j - 1] > parts[j]; j--) { t = parts[j]; parts[j] = parts[j - 1]; parts[j - 1] = t }
    out = ""
    for (i = 1; i <= n; i++) out = out (out == "" ? "" : " ") parts[i]
    return out
}
# Fills seen with start and everything it links, directly or through others.
function reach(start, seen,    queue, head, tail, n, deps, i) {
    queue[1] = start; head = 1; tail = 1; seen[start] = 1
    while (head <= tail) {
        n = split(links[queue[head++]], deps, " ")
        for (i = 1; i <= n; i++) if (!(deps[i] in seen)) { seen[deps[i]] = 1; queue[++tail] = deps[i] }
    }
}
END {
    for (id in edges) {
        n = split(edges[id], targets, " ")
        for (i = 1; i <= n; i++) {
            dependency = names[targets[i]]
            if (index(" " links[names[id]] " ", " " dependency " ") == 0)
                links[names[id]] = links[names[id]] " " dependency
        }
    }
    # Layer by layer: a library is placed once everything it links is placed.
    remaining = length(libraries)
    while (remaining > 0) {
        layer = ""
        for (library in libraries) {
            if (library in placed) continue
            ready = 1
            n = split(links[library], deps, " ")
            for (i = 1; i <= n; i++) if (!(deps[i] in placed)) ready = 0
            if (ready) layer = layer " " library
        }
        if (layer == "") {
            # What is left links into a cycle; drop those nothing left links to, until only cycles remain.
            for (library in libraries) if (!(library in placed)) left[library] = 1
            do {
                dropped = 0
                for (library in left) linked[library] = 0
                for (library in left) {
                    n = split(links[library], deps, " ")
                    for (i = 1; i <= n; i++) if (deps[i] in left) linked[deps[i]] = 1
                }
                for (library in left) if (!linked[library]) { delete left[library]; dropped = 1 }
            } while (dropped)
            for (library in left) stuck = stuck " " library
            problems = problems "library-graph: these libraries link each other in a cycle: " sorted(stuck) "\n"
            break
        }
        n = split(sorted(layer), members, " ")
        for (i = 1; i <= n; i++) {
            placed[members[i]] = 1
            remaining--
            print members[i] ":" (links[members[i]] == "" ? "" : " " sorted(links[members[i]]))
        }
    }
    # Everything qv_board reaches, directly or through others.
    if ("qv_board" in libraries) {
        reach("qv_board", seen)
        for (library in seen)
            if (library != "qv_board" && library ~ /^qv_/) game = game " " library
        if (game != "") {
            problems = problems "library-graph: the board core qv_board links game libraries: " sorted(game) "\n"
        }
    }
    # The client side (the libraries of game/client, named qv_client*) reaches no host-only library.
    split(hostOnlyList, hostOnly, " ")
    for (library in libraries) {
        if (library !~ /^qv_client/) continue
        delete seen
        reach(library, seen)
        host = ""
        for (i in hostOnly) if (hostOnly[i] in seen) host = host " " hostOnly[i]
        if (host != "")
            clientProblems = clientProblems "library-graph: the client library " library " links host libraries: " sorted(host) "\n"
    }
    n = split(clientProblems, lines, "\n")
    for (i = 2; i <= n; i++)
        for (j = i; j > 1 && lines[j - 1] > lines[j]; j--) { t = lines[j]; lines[j] = lines[j - 1]; lines[j - 1] = t }
    for (i = 1; i <= n; i++) if (lines[i] != "") problems = problems lines[i] "\n"
    if (problems == "")
        exit 0
    fflush()
    printf "%s", problems > "/dev/stderr"
    exit 1
}' "$scratch/graph.dot" > "$scratch/printed.txt" 2> "$scratch/problems.txt" || status=$?
# The list first, then every problem, the documented list's last.
cat "$scratch/printed.txt"
cat "$scratch/problems.txt" >&2

# The documented list says what the graph is, line for line and in the same order.
documented="$source_dir/docs/architecture.md"
if [ -f "$documented" ]; then
    sed -nE 's/^    ([A-Za-z0-9_]+:.*)$/\1/p' "$documented" > "$scratch/documented.txt"
    sort "$scratch/printed.txt" > "$scratch/printed.sorted"
    sort "$scratch/documented.txt" > "$scratch/documented.sorted"
    comm -23 "$scratch/printed.sorted" "$scratch/documented.sorted" | while IFS= read -r line; do
        echo "library-graph: docs/architecture.md does not list \"$line\", which the graph prints" >&2
    done
    comm -13 "$scratch/printed.sorted" "$scratch/documented.sorted" | while IFS= read -r line; do
        echo "library-graph: docs/architecture.md lists \"$line\", which the graph does not print" >&2
    done
    if ! cmp -s "$scratch/printed.sorted" "$scratch/documented.sorted"; then
        status=1
    elif ! cmp -s "$scratch/printed.txt" "$scratch/documented.txt"; then
        echo "library-graph: docs/architecture.md lists the libraries in another order than the graph" >&2
        status=1
    fi
fi
exit "$status"
