# shellcheck shell=bash disable=SC2154
# What the edit loop (scripts/dev, which sources this) tells the open pages, in the file
# `dev_status_file` that the site serves at /app-dev-status: a first line "styles STAMP", whose
# STAMP changes at every saved style sheet, then the first error of a build that failed. The
# page swaps its style sheets in when the stamp changes and shows the error over itself.

# Each write replaces the file whole, so the server never reads half of one. What a write
# does not change is read back from the file, so each step stands on its own.
write_dev_status() {
  printf 'styles %s\n%s' "$1" "$2" >"$dev_status_file.new" && mv -f "$dev_status_file.new" "$dev_status_file"
}

dev_status_stamp() {
  local line=""
  read -r line <"$dev_status_file" 2>/dev/null
  echo "${line#styles }"
}

dev_status_error() {
  tail -n +2 "$dev_status_file" 2>/dev/null
}

dev_styles_saved() {
  write_dev_status "${EPOCHREALTIME/./}" "$(dev_status_error)"
}

dev_build_failed() {
  write_dev_status "$(dev_status_stamp)" "$(first_error "$1")"
}

dev_build_passed() {
  [ -n "$(dev_status_error)" ] || return 0
  write_dev_status "$(dev_status_stamp)" ""
}

# The first error in a build's log (the compiler's, the linker's or CMake's) with the lines
# that explain it, up to the next diagnostic; the log's first lines when none is recognised.
first_error() {
  awk '
    /^\[ *[0-9]+%\]/ { next }
    !found && /: (fatal )?error[: ]|^CMake Error|undefined reference to|: ld returned/ {
      found = 1; print; shown = 1; next
    }
    found {
      if (shown >= 16 || /: (fatal )?error:|: warning:|^g?make(\[[0-9]+\])?: |^In file included from|: In (member )?function|: In instantiation|^collect2: /) exit
      print; shown++
    }
    !found && fallback < 16 { lines[++fallback] = $0 }
    END { if (!found) for (i = 1; i <= fallback; i++) print lines[i] }
  ' "$1"
}
