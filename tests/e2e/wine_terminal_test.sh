#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows program in a real terminal: wine's console on an 80x24 tmux pane. The screen is
# compared, never the bytes: wine redraws with sequences of its own.
#
#   wine_terminal_test.sh WINE_RUN PREFIX SHAPES_EXE CODE_PAGE_PROBE_EXE LOCALES
#
# LOCALES holds ja_JP.UTF-8, made for the run: wine takes the Windows locale, and with it the
# ANSI code page, from the Unix one, and its console writes to the terminal in that one's
# character set.
set -euo pipefail

wine_run=$1
prefix=$2
program=$3
probe=$4
locales=$5
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

work=$(mktemp -d)
socket="shapes-e2e-$$"
tmux_() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
cleanup() {
  tmux_ kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  echo "--- screen:"
  tmux_ capture-pane -p -t e2e 2>/dev/null | sed 's/^/|/' || true
  failures=$((failures + 1))
}

# The pane's lines, trailing blanks cut (with the lines scrolled off it, for history); and its
# cursor as "column,row". A zero-width space shows as nothing and takes no column; the program
# puts one in the second cell of a wide character on wine's console, and tmux keeps it with the
# character before it.
screen() { tmux_ capture-pane -p -t e2e | LC_ALL=C sed 's/\xe2\x80\x8b//g; s/ *$//'; }
row() { screen | sed -n "$(($1 + 1))p"; }
history() { tmux_ capture-pane -p -S - -t e2e | sed 's/ *$//'; }
cursor() { tmux_ display -p -t e2e '#{cursor_x},#{cursor_y}'; }

# Microseconds since the epoch, from bash's own real-time clock. $SECONDS counts whole seconds
# from a start that is not aligned with them, so a deadline of SECONDS + 10 may come after 9.
# The locale may spell the clock's decimal point as a comma: only the digits are kept.
now_us() { printf '%s' "${EPOCHREALTIME//[!0-9]/}"; }

# wait_for_within LIMIT WHAT COMMAND...: polls until COMMAND succeeds, for at most LIMIT seconds.
wait_for_within() {
  local limit=$1 what=$2
  shift 2
  local deadline=$(($(now_us) + limit * 1000000))
  until "$@"; do
    if [ "$(now_us)" -ge "$deadline" ]; then
      fail "$what (after ${limit} s)"
      return 1
    fi
    sleep 0.05
  done
}
# wait_for WHAT COMMAND...: the same, for at most 10 seconds.
wait_for() { wait_for_within 10 "$@"; }
# The first program started may have to wait for the wine prefix to be made, which on a cold
# machine with two cores and other tests running beside takes several times the usual start.
first_start_limit=60
row_is() { [ "$(row "$1")" = "$2" ]; }
cursor_is() { [ "$(cursor)" = "$1" ]; }
ended() { [ -s "$work/status" ]; }

# Keys as the terminal sends them. Wine's console takes Home and End only in their xterm forms
# (ESC [ H and ESC [ F, or ESC O H and ESC O F); the "ESC [ 1 ~" and "ESC [ 4 ~" that tmux sends
# for its own Home and End keys reach the program as events with no key in them.
keys() { tmux_ send-keys -t e2e "$@"; }
text() { tmux_ send-keys -t e2e -l "$1"; }
home() { tmux_ send-keys -t e2e -H 1b 5b 48; }
end() { tmux_ send-keys -t e2e -H 1b 5b 46; }

cat >"$work/tmux.conf" <<'CONF'
set -g default-terminal xterm-256color
set -g remain-on-exit on
set -g status off
CONF

# start COMMAND...: a new 80x24 session running the command under wine, its exit status kept.
# Wine's console starts with its cursor at the top left, whatever the terminal showed before,
# so the pane is cleared first and the program's cursor is the terminal's. The terminal speaks
# UTF-8 whatever the caller's locale (LC_CTYPE alone: LC_ALL would pick another wine prefix).
# With $locale set, wine runs in that locale (of those in $locales), in a prefix of its own.
start() {
  tmux_ kill-server 2>/dev/null || true
  rm -f "$work/status"
  local command="clear; "
  if [ -n "${locale:-}" ]; then command+="LOCPATH='$locales' LC_ALL='$locale' "; fi
  command+="'$wine_run' '$prefix'"
  local word
  for word in "$@"; do command+=" '$word'"; done
  tmux_ -u new-session -d -x 80 -y 24 -e LC_CTYPE=C.UTF-8 -s e2e \
    "$command; echo \$? >'$work/status'"
}

editing() {
  start "$program" ignored arguments
  wait_for_within "$first_start_limit" "the area line is shown at the cursor" \
    row_is 0 " 2.000000000E+02" || return
  wait_for "the cursor stands at the start of the next line" cursor_is "0,1" || return
  sleep 0.5
  if ended; then fail "the program ended before Enter"; return; fi

  text "hello"
  wait_for "typed text is echoed" row_is 1 "hello" || return
  keys Left Left BSpace
  wait_for "Backspace removes the character before the cursor" row_is 1 "helo" || return
  wait_for "the cursor follows the edit" cursor_is "2,1" || return
  home
  text "X"
  end
  text "Y"
  wait_for "Home and End move to the ends of the line" row_is 1 "XheloY" || return
  home
  keys Right
  text "-"
  wait_for "Right moves one character" row_is 1 "X-heloY" || return
  keys Escape
  wait_for "Escape clears the line" row_is 1 "" || return
  wait_for "Escape puts the cursor at the line's start" cursor_is "0,1" || return
  text "done"
  keys Enter
  wait_for "Enter ends the wait" ended || return
  [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), not 0"
  # Wine's console scrolls the terminal when the process ends, so the two lines are looked for
  # as a pair wherever they now stand, the pane's history included.
  history | grep -A1 -x " 2.000000000E+02" | tail -1 | grep -qx "done" ||
    fail "the area line and the typed line stay as they were drawn"
}

# Drawn on the window's last line, the line end scrolls the window up by one.
scrolling() {
  start cmd /c 'for /L %i in (1,1,30) do @echo line %i' '&' "$(windows_path "$program")"
  wait_for "the area line is drawn on the last line" row_is 22 " 2.000000000E+02" || return
  row_is 21 "line 30" || fail "the window scrolled by one line for the line end"
  row_is 23 "" || fail "the freed bottom line is blank"
  wait_for "the cursor stands at the start of the freed line" cursor_is "0,23" || return
  text "abc"
  wait_for "typed text is echoed on the freed line" row_is 23 "abc" || return
  keys Enter
  wait_for "Enter ends the wait" ended || return
  [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), not 0"
}

# The console shows the ANSI code page only while the program writes or reads; the one it had
# before is back afterwards.
code_page() {
  start cmd /c 'chcp 850' '&' "$(windows_path "$program")" '&' "$(windows_path "$probe")"
  wait_for "the area line follows the code page change" row_is 1 " 2.000000000E+02" || return
  keys Enter
  wait_for "Enter ends the wait" ended || return
  # Looked for in the history too: wine scrolls when the process ends.
  restored() { history | grep -qx "output code page 850"; }
  wait_for "the console's code page is restored" restored || return
}

# Typed characters beyond ASCII reach the line in the ANSI code page (1252 in wine's default
# locale) whatever the console's input code page (437): read with that one, "é" would be 0x82
# and show as "‚". A character the ANSI code page has no form of is not taken.
non_ascii() {
  start "$program"
  wait_for "the area line is shown at the cursor" row_is 0 " 2.000000000E+02" || return
  wait_for "the cursor stands at the start of the next line" cursor_is "0,1" || return
  text "é€ü"
  text "漢Āx"
  wait_for "typed letters of the ANSI code page are echoed as typed" row_is 1 "é€üx" || return
  wait_for "each is one character" cursor_is "4,1" || return
  keys Left Left BSpace
  wait_for "and is edited as one" row_is 1 "éüx" || return
  keys Enter
  wait_for "Enter ends the wait" ended || return
  [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), not 0"
}

# Ctrl-C ends the program from the console's own thread, with no EndIo: the code page (437, the
# console's own, where the program shows 1252) and the input mode (the program adds window
# input, for resizes) are put back all the same. The probe runs the program and outlives the
# Ctrl-C, where cmd would stop its whole command line and wine end the console under it.
interrupted() {
  start "$probe" "$(windows_path "$program")"
  wait_for "the area line is shown" row_is 2 " 2.000000000E+02" || return
  local before
  before=$(screen | sed -n 's/^before: //p')
  text "abc"
  wait_for "typed text is echoed" row_is 3 "abc" || return
  keys C-c
  wait_for "Ctrl-C ends the program" ended || return
  # The probe's lines after the program's, once the terminal shows them.
  after() { history | sed -n '/^abc/,$p' | grep -E '^(output code page|input mode) ' || true; }
  as_before() { [ -n "$before" ] && [ "$(after)" = "$before" ]; }
  wait_for "the console is left as it was found: [$before]" as_before ||
    echo "--- found: [$(after)]"
}

# Under a double-byte ANSI code page (932) a wide character takes two cells, and wine's console
# shows what is in both: each edit leaves the screen as the line is, and the cursor on it.
wide_characters() {
  locale=ja_JP.UTF-8 start "$program"
  wait_for_within "$first_start_limit" "the area line is shown at the cursor" \
    row_is 0 " 2.000000000E+02" || return
  wait_for "the cursor stands at the start of the next line" cursor_is "0,1" || return
  text "a漢x"
  wait_for "a wide character is echoed" row_is 1 "a漢x" || return
  wait_for "and takes two columns" cursor_is "4,1" || return
  keys Left Left BSpace
  wait_for "erasing before it leaves no copy of it" row_is 1 "漢x" || return
  wait_for "the cursor stands before it" cursor_is "0,1" || return
  end
  text "字"
  wait_for "a second one is added at the end" row_is 1 "漢x字" || return
  wait_for "the cursor follows it" cursor_is "5,1" || return
  home
  keys Delete
  wait_for "Delete takes the wide character under the cursor" row_is 1 "x字" || return
  wait_for "the cursor stays at the start" cursor_is "0,1" || return
  keys Enter
  wait_for "Enter ends the wait" ended || return
  [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), not 0"
}

editing
scrolling
code_page
non_ascii
interrupted
wide_characters

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "wine terminal: all checks passed"
