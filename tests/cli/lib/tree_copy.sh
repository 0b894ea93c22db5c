# A copy of the source tree to plant faults in, for the checks of scripts/, sourced after
# common.sh: copy_tree makes it in $copy (the code folders, and docs/ARCHITECTURE.md, whose table
# the include check reads); plant FILE LINE appends a line to one of its files and prints that
# line's number.
copy="$tmp/tree"
copy_tree() {
  mkdir -p "$copy/docs"
  cp -r "$src/engine" "$src/game" "$src/tests" "$src/bench" "$src/tools" "$copy/"
  cp "$src/docs/ARCHITECTURE.md" "$copy/docs/"
}
plant() {
  printf '%s\n' "$2" >>"$copy/$1"
  grep -c '' "$copy/$1"
}
