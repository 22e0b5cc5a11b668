#!/usr/bin/env bash
# Runs Beispiel with its input on a pipe and checks the console dialogue byte
# for byte: the prompt, the cube line and the empty line, and that the
# program then waits for one more Enter before it ends.
#
# Usage: dialogue.sh lf|crlf COMMAND...   (COMMAND runs Beispiel, for example
# "wine Beispiel.exe"; crlf for a program that writes Windows line ends)
set -uo pipefail
export LC_ALL=C
case "${1:-}" in
  lf) eol=$'\n' ;;
  crlf) eol=$'\r\n' ;;
  *) echo "usage: $0 lf|crlf COMMAND..." >&2; exit 2 ;;
esac
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A program that ends early must fail its case, not stop this script.
trap '' PIPE
passed=0
failed=0

# True while process $1 runs (an ended child stays a zombie until waited for,
# and kill -0 still finds that).
running() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

fail() {
  echo "FAIL [$1]: $2"
  echo "  expected: $(printf '%s' "$3" | od -An -c | tr -s ' \n' ' ')"
  echo "  got:      $(od -An -c "$work/out" | tr -s ' \n' ' ')"
  failed=$((failed + 1))
}

# case_interactive INPUT NUMBER CUBE: types INPUT and Enter, waits for the
# whole dialogue, checks that the program is still waiting, then presses
# Enter once more and expects it to end without further output.
case_interactive() {
  local input=$1 expected="Eingabe Zahl: Das Kubik von $2 ist gleich $3.$eol$eol"
  rm -f "$work/in" "$work/out"
  mkfifo "$work/in"
  timeout 120 "${command[@]}" <"$work/in" >"$work/out" 2>/dev/null &
  local pid=$!
  exec 3>"$work/in"
  printf '%s\n' "$input" >&3
  local tries=0
  # The dialogue is complete, right or wrong, once its two line feeds are out.
  while [ "$(tr -cd '\n' <"$work/out" | wc -c)" -lt 2 ] && [ $tries -lt 1200 ] &&
        running $pid; do
    sleep 0.05
    tries=$((tries + 1))
  done
  sleep 0.3
  local waiting=no
  running $pid && waiting=yes
  printf '\n' >&3
  exec 3>&-
  wait $pid
  local status=$?
  if [ "$(cat "$work/out"; printf x)" != "${expected}x" ]; then
    fail "$input" "dialogue differs" "$expected"
  elif [ $waiting != yes ]; then
    fail "$input" "ended before the second Enter" "$expected"
  elif [ $status -eq 124 ]; then
    fail "$input" "still running after the second Enter" "$expected"
  else
    passed=$((passed + 1))
  fi
}

command=("$@")
case_interactive 3 3 27
case_interactive -4 -4 -64
case_interactive 1290 1290 2146689000
case_interactive 1291 1291 -2143282125     # the cube wraps modulo 2^32
case_interactive 2000 2000 -589934592
case_interactive abc 0 0                    # not a number: counts as 0
case_interactive "x 17" 0 0                 # the rest of that line is dropped

# Input that ends before a number: the cube of 0, and the program ends.
expected="Eingabe Zahl: Das Kubik von 0 ist gleich 0.$eol$eol"
timeout 120 "${command[@]}" </dev/null >"$work/out" 2>/dev/null
if [ "$(cat "$work/out"; printf x)" != "${expected}x" ]; then
  fail "no input" "dialogue differs" "$expected"
else
  passed=$((passed + 1))
fi

echo "Beispiel dialogue: $passed passed, $failed failed"
[ $failed -eq 0 ]
