# Sourced by scripts/sanitize.sh and scripts/fuzz.sh: configure DIR ARGS... configures a
# sanitizer build with Clang once, or again when the options change. Debug information is line
# tables only and the optimisation -O1 (what the sanitizers are made for): the builds take far
# less time and the reports still name file and line.
configure() {
  local dir=$1; shift
  local args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
              "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
              "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
              -DVAROMEK_BENCH=OFF "$@")
  if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$dir/.configured-with" 2>/dev/null)" != "${args[*]}" ]; then
    cmake -S . -B "$dir" -G Ninja "${args[@]}"
    echo "${args[*]}" > "$dir/.configured-with"
  fi
}
