#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program in the terminals people run it in, tmux and GNU screen, driven as a user would:
# started in a detached session on a server of the test's own, keys typed, the window resized,
# the terminal's rows and its scrollback read back. Both re-wrap their rows when the width
# changes, and report a pending wrap one column past the last; a terminal model does neither.
#
#   real_terminal_test.sh tmux|screen SHAPES CASE
#
# One terminal, one case, so that ctest runs them side by side and names what failed.
set -euo pipefail

terminal=$1
program=$2
case_name=$3

# Run from inside tmux or screen, their clients would take the test's sessions for nested ones.
unset TMUX STY
work=$(mktemp -d)
# GNU screen keeps its sockets in SCREENDIR, which must be private to its user; the test's
# commands that talk to the session find it there too.
export SCREENDIR=$work/screens
mkdir -m 700 "$SCREENDIR"
tmux_() { tmux -S "$work/tmux.socket" -f "$work/tmux.conf" "$@"; }
screen_() { screen -S shapes "$@"; }
cleanup() {
  if [ "$terminal" = screen ]; then screen_ -X quit >/dev/null 2>&1 || true; fi
  tmux_ kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# No status line: the pane is the whole window. GNU screen runs attached inside such a pane, so
# that resizing the window resizes screen's display and its window with it; it ends with its
# display rather than detaching, and starts without its banner.
cat >"$work/tmux.conf" <<'CONF'
set -g status off
set -g history-limit 1000
CONF
cat >"$work/screenrc" <<'CONF'
startup_message off
autodetach off
defscrollback 1000
CONF

failures=0
fail() {
  echo "FAIL ($terminal, $case_name): $*"
  echo "--- rows, the scrollback above them:"
  transcript 2>/dev/null | sed 's/^/|/' || true
  failures=$((failures + 1))
}

# --- The terminal ---------------------------------------------------------------------------

# start COLUMNS ROWS SCRIPT: a new window of that size running `sh SCRIPT`.
start() {
  local columns=$1 rows=$2 script=$3
  case $terminal in
    tmux) tmux_ new-session -d -s shapes -x "$columns" -y "$rows" "sh '$script'" ;;
    screen)
      tmux_ new-session -d -s shapes -x "$columns" -y "$rows" -e "SCREENDIR=$SCREENDIR" \
        "screen -S shapes -c '$work/screenrc' sh '$script'"
      ;;
    *)
      echo "unknown terminal $terminal" >&2
      exit 2
      ;;
  esac
}

# The window's rows, the rows scrolled off above them first: the transcript of the run so far.
# Trailing blanks are cut, and so are blank rows before the first and after the last written
# one. GNU screen writes its copy from its own loop, after the command has returned; a second
# copy asked for after it is written after it, so once that one is there, the first is whole.
# (A query would do as well, but screen shows its answer as a message, and holds back typed
# keys while it is shown: an Escape would wait for the next key.)
transcript() {
  case $terminal in
    tmux) tmux_ capture-pane -p -S - -t shapes ;;
    screen)
      rm -f "$work/hardcopy" "$work/hardcopy.done"
      if screen_ -X hardcopy -h "$work/hardcopy" && screen_ -X hardcopy "$work/hardcopy.done"; then
        local deadline=$(($(now_us) + 10000000))
        until [ -e "$work/hardcopy.done" ] || [ "$(now_us)" -ge "$deadline" ]; do sleep 0.01; done
        cat "$work/hardcopy"
      fi
      ;;
  esac | sed 's/ *$//' | awk 'NF { for (; blank > 0; blank--) print ""; print; seen = 1; next }
                                seen { blank++ }'
}

# Keys as the user types them on the window: tmux's names (Enter, BSpace, Left, Home, Escape,
# C-c, ...) or, with -l, text. Under GNU screen they reach tmux's pane and screen reads them
# from its display, as from any terminal.
keys() { tmux_ send-keys -t shapes "$@"; }
text() { tmux_ send-keys -t shapes -l "$1"; }
# Resizes the window, and waits until the program's own terminal has the new size: the
# program has been sent its SIGWINCH by then (GNU screen resizes its window only once it has
# seen its display resized). A key typed after that reaches the program after the signal.
resize() {
  tmux_ resize-window -t shapes -x "$1" -y "$2"
  wait_for "the program's terminal takes the size ${1}x$2" window_is "$2 $1"
}
window_is() { [ "$(stty size <"/proc/$(cat "$work/pid")/fd/0")" = "$1" ]; }
# Closes the program's terminal, as its window closed by the user.
hang_up() {
  case $terminal in
    tmux) tmux_ kill-pane -t shapes ;;
    screen) screen_ -X kill ;;
  esac
}

# --- Waiting --------------------------------------------------------------------------------

# Microseconds since the epoch, from bash's own clock; the locale may spell its decimal point
# as a comma, so only the digits are kept.
now_us() { printf '%s' "${EPOCHREALTIME//[!0-9]/}"; }

# wait_for WHAT COMMAND...: polls until COMMAND succeeds, for at most 10 seconds: a guard
# against hangs on a loaded machine, never a measure of speed.
wait_for() {
  local what=$1
  shift
  local deadline=$(($(now_us) + 10000000))
  until "$@"; do
    if [ "$(now_us)" -ge "$deadline" ]; then
      fail "$what"
      return 1
    fi
    sleep 0.05
  done
}

# shows LINE...: the transcript is exactly these lines.
shows() { [ "$(transcript)" = "$(printf '%s\n' "$@")" ]; }
# shows_last LINE...: the transcript ends with these lines, all different, and has none of them
# anywhere else.
shows_last() {
  local all
  all=$(transcript)
  [ "$(tail -n $# <<<"$all")" = "$(printf '%s\n' "$@")" ] &&
    [ "$(grep -cxF -f <(printf '%s\n' "$@") <<<"$all")" -eq $# ]
}
ended() { [ -s "$work/status" ]; }
gone() { ! kill -0 "$(cat "$work/pid")" 2>/dev/null; }
status_is() {
  local got
  got=$(cat "$work/status")
  [ "$got" = "$1" ] || fail "exit status $got, not $1"
}
modes_kept() {
  cmp -s "$work/modes.before" "$work/modes.after" ||
    fail "the terminal's modes changed: $(cat "$work/modes.before") became $(cat "$work/modes.after")"
}

area=" 2.000000000E+02"

# --- The program's run ----------------------------------------------------------------------

# program_script BEFORE AFTER [&|stop]: a script that runs the shell commands BEFORE, then the
# program with its process id in $work/pid (with &, in the background; with stop, brought back
# into the foreground once it has stopped), then keeps its exit status in $work/status and the
# terminal's modes from before and after it, then runs AFTER (by default it keeps the window
# open, showing what the run left). With job control, as at an interactive shell: the program
# runs in a process group of its own. A shell that is not interactive ends itself when its
# command dies of Ctrl-C; with a trap of its own it goes on (the program still gets the
# signals' default actions: exec resets caught signals).
program_script() {
  local before=$1 after=${2:-exec sleep 600} how=${3:-}
  local background='' wait=''
  case $how in
    '&') background='&' wait='wait $!' ;;
    # Once it has stopped, the shell says so and takes it back into the foreground.
    stop) wait="stty -g >'$work/modes.stopped'; echo stopped; fg >/dev/null" ;;
  esac
  cat >"$work/run.sh" <<SCRIPT
set -m
trap : INT QUIT
stty -g >'$work/modes.before'
$before
sh -c 'echo \$\$ >"\$1"; exec "\$2"' sh '$work/pid' '$program' $background
$wait
status=\$?
stty -g >'$work/modes.after'
echo \$status >'$work/status'
$after
SCRIPT
  echo "$work/run.sh"
}

# run COLUMNS ROWS [BEFORE [AFTER [HOW]]]: starts the program so, and waits until it reads the
# line.
run() {
  local columns=$1 rows=$2
  start "$columns" "$rows" "$(program_script "${3:-}" "${4:-}" "${5:-}")"
  wait_for "the program writes the area and reads the line" reading
}
# Asleep in a read of the terminal (or a wait for one), once it has written the area, wherever.
reading() {
  [ -s "$work/pid" ] && transcript | grep -q 'E+02' || return
  local pid
  pid=$(cat "$work/pid")
  case $(cat "/proc/$pid/wchan" 2>/dev/null) in
    *poll* | *select* | *wait_woken* | *n_tty_read*) ;;
    *) return 1 ;;
  esac
}

# --- Cases ----------------------------------------------------------------------------------

editing() {
  run 80 24 || return
  text "hello"
  wait_for "typed text is echoed" shows "$area" "hello" || return
  keys Left Left BSpace
  wait_for "Backspace removes the character before the cursor" shows "$area" "helo" || return
  keys Home
  text "X"
  keys End
  text "Y"
  wait_for "Home and End move to the ends of the line" shows "$area" "XheloY" || return
  keys Home Right
  text "-"
  wait_for "Right moves one character" shows "$area" "X-heloY" || return
  keys Escape
  wait_for "Escape clears the line" shows "$area" || return
  text "a"
  keys Left
  text "b"
  wait_for "Left reaches the line's start" shows "$area" "ba" || return
  keys Enter
  wait_for "Enter ends the wait" ended || return
  status_is 0
  modes_kept
  shows "$area" "ba" || fail "the area line and the typed line stay as they were drawn"
}

# 26 letters at 80 columns, then 20: the terminal re-wraps the row it holds, and the line
# must still be there once, at the new width. The terminal re-wraps at once and the program
# redraws after it, so the rows are read once a key typed after the resize shows. While the
# window is narrower GNU screen keeps rows above the cursor's out of it (the area line here),
# and shows them again when it widens: the rows above the line are checked at 80 columns.
narrowing() {
  run 80 10 || return
  text "abcdefghijklmnopqrstuvwxyz"
  wait_for "typed text is echoed" shows "$area" "abcdefghijklmnopqrstuvwxyz" || return
  resize 20 10 || return
  text "0"
  wait_for "the line is laid out once at 20 columns" \
    shows_last "abcdefghijklmnopqrst" "uvwxyz0" || return
  keys Home
  text "-"
  wait_for "editing goes on at 20 columns" shows_last "-abcdefghijklmnopqrs" "tuvwxyz0" || return
  resize 80 10 || return
  keys End
  text "1"
  wait_for "the line is laid out once at 80 columns" \
    shows "$area" "-abcdefghijklmnopqrstuvwxyz01" || return
  keys Enter
  wait_for "Enter ends the wait" ended || return
  status_is 0
}

# A line as long as the new width: re-wrapped, it fills its row, and the terminal may report
# the cursor after it one column past the last, as with a wrap pending.
narrowing_to_the_line_length() {
  run 80 10 || return
  text "abcdefghijklmnopqrst"
  wait_for "typed text is echoed" shows "$area" "abcdefghijklmnopqrst" || return
  resize 20 10 || return
  text "u"
  wait_for "the line is laid out once at 20 columns" \
    shows_last "abcdefghijklmnopqrst" "u" || return
  keys BSpace BSpace
  text "T"
  wait_for "editing at the row's end goes on" shows_last "abcdefghijklmnopqrsT" || return
  resize 80 10 || return
  text "v"
  wait_for "the line is laid out once at 80 columns" shows "$area" "abcdefghijklmnopqrsTv" || return
  keys Enter
  wait_for "Enter ends the wait" ended || return
  status_is 0
}

# Narrower than the area line itself, and back, with the window full of what came before: the
# terminal re-wraps the area line too and moves the rows above it into the scrollback. The
# program must neither erase nor overwrite the area line, and the line must stay once.
narrowing_below_the_area_line() {
  local before
  mapfile -t before < <(seq 20)
  run 80 24 "seq 20; echo marker" || return
  text "abcdefghijklmnopq"
  wait_for "typed text is echoed" shows "${before[@]}" marker "$area" "abcdefghijklmnopq" || return
  resize 40 24 || return
  text "r"
  wait_for "the line is laid out once at 40 columns" \
    shows "${before[@]}" marker "$area" "abcdefghijklmnopqr" || return
  # GNU screen keeps the rows the narrowing moved off the top out of its scrollback until the
  # window widens again.
  resize 10 24 || return
  text "s"
  wait_for "the line is laid out once at 10 columns" \
    shows_last 20 marker " 2.0000000" "00E+02" "abcdefghij" "klmnopqrs" || return
  resize 80 24 || return
  text "t"
  wait_for "the line is laid out once at 80 columns" \
    shows "${before[@]}" marker "$area" "abcdefghijklmnopqrst" || return
  keys Enter
  wait_for "Enter ends the wait" ended || return
  status_is 0
}

# The program starts with the cursor in the last column of the last row, a wrap pending: the
# terminal reports the column one past the last, and the area line goes on the next row
# without taking the last character.
pending_wrap() {
  run 20 5 "printf '\\033[5;1H%020d' 0" || return
  text "ab"
  wait_for "the area line starts the next row" shows "00000000000000000000" "$area" "ab" || return
  keys Enter
  wait_for "Enter ends the wait" ended || return
  status_is 0
}

# The program as the window's own command, the leader of its session (`tmux new shapes`): its
# process group is orphaned, so the kernel discards Ctrl-Z's stop. The program stays in the
# line, in raw mode, and editing goes on.
stop_in_a_session_of_its_own() {
  printf '%s\n' "echo \$\$ >'$work/pid'" "exec '$program'" >"$work/own.sh"
  start 80 24 "$work/own.sh"
  wait_for "the program writes the area and reads the line" reading || return
  text "abc"
  wait_for "typed text is echoed" shows "$area" "abc" || return
  keys C-z
  # What the terminal echoes when left cooked would come before the program's own echo.
  text "d"
  wait_for "typing goes on after Ctrl-Z" shows "$area" "abcd" || return
  keys Left
  text "X"
  wait_for "editing goes on after Ctrl-Z" shows "$area" "abcXd" || return
  keys Enter
  wait_for "Enter ends the program" gone || return
}

# Ctrl-Z at a shell with job control: the program stops with the terminal as it found it, and
# `fg` brings it back in raw mode with the line drawn again below what the shell wrote.
stop_and_resume() {
  run 80 24 "" "" stop || return
  text "abc"
  wait_for "typed text is echoed" shows "$area" "abc" || return
  keys C-z
  wait_for "Ctrl-Z stops the program" stopped || return
  cmp -s "$work/modes.before" "$work/modes.stopped" ||
    fail "stopped, the program left the modes $(cat "$work/modes.stopped"), not $(cat "$work/modes.before")"
  last_row_is() { [ "$(transcript | tail -n 1)" = "$1" ]; }
  wait_for "fg draws the line again" last_row_is "abc" || return
  transcript | grep -qx "stopped" || fail "what the shell wrote while the program was stopped stays"
  keys Left
  text "X"
  wait_for "editing goes on after fg" last_row_is "abXc" || return
  keys Enter
  wait_for "Enter ends the wait" ended || return
  status_is 0
  modes_kept
}
stopped() { [ -s "$work/modes.stopped" ]; }

# A SIGCONT without a stop before it is nothing to redraw.
continue_without_a_stop() {
  run 80 24 || return
  text "abc"
  wait_for "typed text is echoed" shows "$area" "abc" || return
  local pid
  pid=$(cat "$work/pid")
  kill -CONT "$pid"
  kill -CONT "$pid"
  text "d"
  wait_for "the line is shown once" shows "$area" "abcd" || return
  keys Enter
  wait_for "Enter ends the wait" ended || return
  status_is 0
}

# A line typed after Enter, before the program has ended, is the next reader's: a shell run
# after the program executes it.
keys_after_enter() {
  run 80 24 "" "PS1='\$ ' exec bash --norc --noprofile -i" || return
  text "abc"
  wait_for "typed text is echoed" shows "$area" "abc" || return
  keys Enter "echo TYPED" Enter
  wait_for "Enter ends the wait" ended || return
  status_is 0
  typed_ran() { transcript | grep -qx TYPED; }
  wait_for "the shell after the program runs the line typed after Enter" typed_ran
}

# ending HOW STATUS: the program ends so while it reads a line; its exit status as the shell
# sees it, and the terminal's modes as they were before it started.
ending() {
  local how=$1 expected=$2
  run 80 24 || return
  text "abc"
  wait_for "typed text is echoed" shows "$area" "abc" || return
  case $how in
    key:*) keys "${how#key:}" ;;
    signal:*) kill -s "${how#signal:}" "$(cat "$work/pid")" ;;
  esac
  wait_for "the program ends" ended || return
  status_is "$expected"
  modes_kept
}

# Started in the background with SIGTTIN ignored, the program cannot read its terminal: each
# read fails with EIO, which is no hang-up. It writes the area line (as plain text when it
# cannot read the answer to its cursor query), reports the read error on a row of its own, and
# leaves the terminal as it was, with no answer of the terminal's left for the shell to read.
# It has nothing to wait for: a key typed at the shell is the shell's. (One is typed anyway
# once that has been seen to fail, so that the rest is checked.)
background_read() {
  start 80 24 "$(program_script "trap '' TTIN TTOU" "PS1='\$ ' exec bash --norc --noprofile -i" "&")"
  wait_for "the program ends without waiting for a key it cannot read" ended
  text "echo DONE"
  keys Enter
  done_shown() { transcript | grep -qx DONE; }
  wait_for "the shell after the program runs a command" done_shown || return
  wait_for "the program ends" ended || return
  status_is 1
  modes_kept
  transcript | grep -q '^shapes: read error: ' || fail "the read error is reported on a row of its own"
  transcript | grep -qxF -- "$area" || fail "the area line is written"
  ! transcript | grep -q "command not found" || fail "the shell got input the user never typed"
}

# The terminal closed under the program: it ends, of the hang-up's SIGHUP, or with SIGHUP
# ignored (nohup) at the end of its input, with status 0. Without job control in the shell
# around it, which would end itself when it cannot take the closed terminal back.
hang_up_case() {
  local ignored=$1
  # Nothing is left to show afterwards; a shell kept waiting with SIGHUP ignored would outlive
  # the test.
  if [ "$ignored" = ignored ]; then
    run 80 24 "set +m; trap '' HUP" "exit" || return
  else
    run 80 24 "set +m" "exit" || return
  fi
  text "abc"
  wait_for "typed text is echoed" shows "$area" "abc" || return
  hang_up
  wait_for "the program ends when its terminal hangs up" gone || return
  if [ "$ignored" = ignored ]; then
    wait_for "the exit status is kept" ended || return
    status_is 0
  fi
}

case $case_name in
  editing) editing ;;
  narrowing) narrowing ;;
  narrowing-to-the-line-length) narrowing_to_the_line_length ;;
  narrowing-below-the-area-line) narrowing_below_the_area_line ;;
  pending-wrap) pending_wrap ;;
  stop-in-a-session-of-its-own) stop_in_a_session_of_its_own ;;
  stop-and-resume) stop_and_resume ;;
  continue-without-a-stop) continue_without_a_stop ;;
  keys-after-enter) keys_after_enter ;;
  end-enter) ending key:Enter 0 ;;
  end-ctrl-c) ending key:C-c 130 ;;
  end-term) ending signal:TERM 143 ;;
  end-pwr) ending signal:PWR 158 ;;
  end-hup) ending signal:HUP 129 ;;
  background-read) background_read ;;
  hang-up) hang_up_case default ;;
  hang-up-ignored) hang_up_case ignored ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "$terminal, $case_name: all checks passed"
