# Turns the machine's configured apt sources into deb-src entries, so that a
# source package comes through the same mirror, keyring and options as the
# machine's binary packages. Reads both the one-line and the deb822 format.
#
# deb_src_entries SOURCELIST PARTSDIR OUTDIR: writes OUTDIR/sources.list and
# OUTDIR/*.sources, and prints nothing; fails when there is no entry at all.
deb_src_entries() {
  local list=$1 parts=$2 out=$3 file name
  mkdir -p "$out"
  : >"$out/sources.list"
  # One-line entries: each "deb" becomes "deb-src"; existing deb-src lines are
  # dropped so that none is configured twice.
  for file in "$list" "$parts"/*.list; do
    [ -f "$file" ] || continue
    sed -n -E 's/^[[:space:]]*deb([[:space:]]+)/deb-src\1/p' "$file" >>"$out/sources.list"
  done
  # deb822 stanzas keep every field but Types; a stanza of deb-src alone is
  # dropped, as it would be there twice.
  for file in "$parts"/*.sources; do
    [ -f "$file" ] || continue
    name=$(basename "$file")
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         { n = split($0, line, "\n"); keep = 0; out = ""
           for (i = 1; i <= n; i++) {
             if (tolower(substr(line[i], 1, 6)) == "types:") {
               if ((" " substr(line[i], 7) " ") ~ /[ \t]deb[ \t]/) keep = 1
               line[i] = "Types: deb-src"
             }
             out = out line[i] (i < n ? "\n" : "")
           }
           if (keep) print out }' "$file" >"$out/$name"
  done
  if ! grep -q '^deb-src' "$out/sources.list" && ! grep -qs '^Types: deb-src' "$out"/*.sources; then
    echo "no deb entry in $list or $parts/*.list, *.sources" >&2
    return 1
  fi
}
