#!/usr/bin/env bash
# Checks that scripts/setup.sh lists every Debian package the builds read.
#
#   scripts/check-packages.sh [BUILD-DIR...]     (default: every build*/ folder)
#
# scripts/build.sh with NAVK_RECORD_READS=1 records in BUILD-DIR/reads.*.log
# every file the configure and build steps opened and every program they ran.
# Each regular file under /usr among them is mapped to the package that ships
# it, from dpkg's own file lists. A package is accepted when it is in the
# dependency closure of setup.sh's list, or required/important/essential on
# every Debian system. Anything else was only present on this machine by
# chance: a fresh machine would fail to build, so the check fails and names it.
#
# The closure follows Depends and Pre-Depends only. Recommends are not
# installed by setup.sh, and following Breaks would count a package as
# present merely because another one declares it breaks it.
#
# Only complete when the recorded steps started from empty folders, as in CI:
# a configure that reuses its cache or a build that is up to date reads less.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -gt 0 ]; then
  dirs=("$@")
else
  dirs=()
  for d in build*/; do [ -d "$d" ] && dirs+=("${d%/}"); done
fi
logs=()
for d in "${dirs[@]}"; do
  for f in "$d"/reads.*.log; do [ -f "$f" ] && logs+=("$f"); done
done
if [ ${#logs[@]} -eq 0 ]; then
  echo "check-packages: no recorded reads in ${dirs[*]:-any build folder} (build with NAVK_RECORD_READS=1 scripts/build.sh)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# setup.sh's package list, read from the script itself.
listed=$(sed -n '/^packages=(/,/^)/p' scripts/setup.sh | sed -e 's/#.*//' -e 's/packages=(//' -e 's/)//' | tr -s ' \t' '\n' | sed '/^$/d')

# --- What the builds read -------------------------------------------------
# "LOG<TAB>PATH" for every successful open or exec of an absolute path,
# leaving out what tools open merely because it is there:
# - pkg-config opens every .pc file it can see, so .pc files are taken from
#   the modules it was asked for instead (below);
# - xgettext reads every locating rule (.loc) installed by any package;
# - binutils loads every plugin in bfd-plugins, with the plugins' own
#   libraries (the shared objects that process opens after a plugin);
# - glibc opens locale.alias whenever it exists, which nothing needs.
for log in "${logs[@]}"; do
  awk -v src="$log" '
    match($0, /^[0-9]+ +(openat\(AT_FDCWD, |execve\()"\/[^"]*"/) {
      pid = $1
      path = substr($0, RSTART, RLENGTH)
      sub(/^[0-9]+ +(openat\(AT_FDCWD, |execve\()"/, "", path)
      sub(/"$/, "", path)
      if ($2 ~ /^execve/) delete plugin[pid]
      if (path ~ /\/bfd-plugins\//) { plugin[pid] = 1; next }
      if ((pid in plugin) && path ~ /\.so(\.[0-9]+)*$/) next
      if (path ~ /\.pc$/ || path ~ /\/its\/[^\/]*\.loc$/ || path == "/usr/share/locale/locale.alias") next
      print src "\t" path
    }' "$log"
done | sort -u -t$'\t' -k2,2 >"$work/opened"

# The pkg-config modules the steps asked for, and everything they require.
for log in "${logs[@]}"; do
  grep -E '^[0-9]+ +execve\("[^"]*/(pkg-config|pkgconf)"' "$log" |
    sed -E 's/^[^[]*\[([^]]*)\].*/\1/' | tr ',' '\n' | sed -E 's/^ *"(.*)"$/\1/' |
    grep -v -E '^-|^$|pkg-config$|pkgconf$|^[<>=!]+$|^[0-9][0-9.]*$' || true
done | sort -u >"$work/modules"
declare -A seen=()
queue=$(cat "$work/modules")
: >"$work/pcfiles"
while [ -n "$queue" ]; do
  next=""
  for m in $queue; do
    [ -n "${seen[$m]:-}" ] && continue
    seen[$m]=1
    pkg-config --path "$m" 2>/dev/null | sed "s|^|pkg-config\t|" >>"$work/pcfiles" || continue
    next+=" $(pkg-config --print-requires --print-requires-private "$m" 2>/dev/null | awk '{print $1}' | tr '\n' ' ')"
  done
  queue=$next
done

# Regular files only; each is looked up both as opened (with its folder
# resolved, so that /lib and /usr/lib are one) and fully resolved, because a
# -dev package often ships only the symlink that points into the library's
# own package.
cat "$work/opened" "$work/pcfiles" | while IFS=$'\t' read -r log path; do
  [ -f "$path" ] || continue
  dir=$(dirname "$path")
  canon_dir=$(cd "$dir" 2>/dev/null && pwd -P) || continue
  printf '%s\t%s/%s\n' "$log" "$canon_dir" "$(basename "$path")"
  printf '%s\t%s\n' "$log" "$(readlink -f "$path")"
done | awk -F'\t' '$2 ~ /^\/usr\//' | sort -u -t$'\t' -k2,2 >"$work/files"

# --- Which package ships each file ----------------------------------------
# dpkg's lists may name /lib, /bin, /sbin where the file now lives under /usr.
for list in /var/lib/dpkg/info/*.list; do
  pkg=$(basename "$list" .list)
  sed "s|^|${pkg%%:*}\t|" "$list"
done | sed -E 's#\t/(lib|lib32|lib64|libx32|bin|sbin)/#\t/usr/\1/#' >"$work/owners"

awk -F'\t' 'NR == FNR { owner[$2] = owner[$2] ? owner[$2] "," $1 : $1; next }
            ($2 in owner) { n = split(owner[$2], o, ","); for (i = 1; i <= n; i++) print o[i] "\t" $2 "\t" $1 }' \
  "$work/owners" "$work/files" | sort -u >"$work/read-packages"

# --- What a fresh machine has ----------------------------------------------
# shellcheck disable=SC2086
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
  --no-enhances $listed 2>/dev/null | grep -v '^ ' | tr -d '<>' | sort -u >"$work/allowed"
dpkg-query -W -f='${Package} ${Priority} ${Essential}\n' |
  awk '$2 == "required" || $2 == "important" || $3 == "yes" { print $1 }' >>"$work/allowed"
sort -u -o "$work/allowed" "$work/allowed"

# --- Verdict ----------------------------------------------------------------
missing=$(awk -F'\t' 'NR == FNR { ok[$1] = 1; next } !($1 in ok) && !seen[$1]++ { print $1 "\t" $2 "\t" $3 }' \
  "$work/allowed" "$work/read-packages")
files=$(wc -l <"$work/files")
packages=$(cut -f1 "$work/read-packages" | sort -u | wc -l)
if [ -n "$missing" ]; then
  echo "check-packages: the builds read files of packages that scripts/setup.sh does not install:"
  printf '%s\n' "$missing" | while IFS=$'\t' read -r pkg file log; do
    echo "  $pkg (for example $file, read by $log)"
  done
  echo "Add them to scripts/setup.sh (or a package that depends on them)."
  exit 1
fi
echo "check-packages: $files files from $packages packages read by ${#logs[@]} recorded steps; all come with scripts/setup.sh's list"
