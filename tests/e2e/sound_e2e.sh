#!/usr/bin/env bash
# The tones and the spoken calls of the real program under Xvfb, played into a null sink of a
# PulseAudio server started here, recorded with parec and measured with sound_probe: a refused
# key's low tone and an accepted key's high one, twelve keys at once, a counted lap spoken, the
# sound switched off, and no sound device or no voice at all (one message, the race goes on).
set -euo pipefail
exe=$(readlink -f "$1")
probe=$(readlink -f "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
# A failure shows what the sound server and the program said last.
on_exit() {
  local status=$?
  if [ "$status" -ne 0 ] && [ -n "${e2e_work:-}" ]; then
    local log
    for log in "$e2e_work/pulse/pulse.log" "$e2e_work/program.log"; do
      [ -s "$log" ] && { echo "--- last of $(basename "$log"):"; tail -n 15 "$log"; } >&2
    done
  fi
  e2e_cleanup
}
trap on_exit EXIT

e2e_work=$(mktemp -d)
echo "work folder: $e2e_work"
cp "$exe" "$e2e_work/ecoboard"
start_pulse "$e2e_work/pulse" || { [ $? -eq 77 ] && { echo "SKIP: no PulseAudio"; exit 77; }; exit 1; }
start_xvfb
# The switches are remembered here, never in the real user's settings.
export XDG_CONFIG_HOME="$e2e_work/config"

# Starts the program with arguments $@ and sets prog and board.
start_program() {
  "${launcher[@]}" "$e2e_work/ecoboard" "$@" 2>>"$e2e_work/program.log" &
  prog=$!
  e2e_pids+=($prog)
  board=$(wait_window "Табло") || fail "scoreboard did not appear"
  sleep 0.5
}
end_program() {
  kill "$prog" 2>/dev/null || true
  wait "$prog" 2>/dev/null || true
  wait_window_gone "Табло" || fail "the board outlived its program"
  # A race ended by the kill is not offered for restoring to the next run.
  rm -f "$e2e_work"/*.journal
}
launcher=(env)

# Fails unless stretch line $2 of the probe's output $1 ("start length pitch") has a pitch
# within 3% of $3 Hz and a length within $4..$5 ms.
expect_stretch() {
  local line start length pitch
  line=$(sed -n "$2p" <<<"$1")
  [ -n "$line" ] || fail "no stretch $2 in: $1"
  read -r start length pitch <<<"$line"
  if [ "$3" -gt 0 ]; then
    [ $((pitch * 100)) -ge $(($3 * 97)) ] && [ $((pitch * 100)) -le $(($3 * 103)) ] ||
      fail "stretch $2 sounds at $pitch Hz, not $3 Hz: $1"
  fi
  [ "$length" -ge "$4" ] && [ "$length" -le "$5" ] ||
    fail "stretch $2 lasts $length ms, not $4..$5 ms: $1"
}

# Tones: a key before any race is refused (low), the first lap after the shortest lap is taken
# (high), a key right after it is too soon (low), twelve keys at once give one short tone.
start_recording "$e2e_work/all.raw"
start_program --sound tones
begin_part
xdotool key F1; sleep 0.4
arm_hydro_race "$board" 7 1
click_at "$board" 490 264                      # "СТАРТ!"
sleep 1.3
xdotool key F1; sleep 0.4
xdotool key F1; sleep 0.4
xdotool key --delay 1 F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12; sleep 0.4
end_part "$e2e_work/tones.raw"
end_program
heard=$("$probe" "$e2e_work/tones.raw" 22050 20)
echo "tones: $(tr '\n' '|' <<<"$heard")"
[ "$(wc -l <<<"$heard")" -eq 4 ] || fail "four tones expected: $heard"
expect_stretch "$heard" 1 440 40 80
expect_stretch "$heard" 2 1760 40 80
expect_stretch "$heard" 3 440 40 80
expect_stretch "$heard" 4 0 40 200

# The voice alone: each counted lap is spoken, a refused key stays silent.
start_program --sound voice
begin_part
arm_hydro_race "$board" 7 1
click_at "$board" 490 264
sleep 1.3
xdotool key F2; sleep 0.1
xdotool key F2; sleep 2
xdotool key F12; sleep 0.5                      # boat 12 is not in a race of five
end_part "$e2e_work/voice.raw"
end_program
heard=$("$probe" "$e2e_work/voice.raw" 22050 300)
echo "voice: $(tr '\n' '|' <<<"$heard")"
[ "$(wc -l <<<"$heard")" -eq 1 ] || fail "one call expected: $heard"
expect_stretch "$heard" 1 0 400 1300

# Sound off (nothing remembered, no --sound): silence.
start_program
begin_part
xdotool key F1; sleep 0.3
arm_hydro_race "$board" 7 1
click_at "$board" 490 264
sleep 1.3
xdotool key F1; sleep 1.5
end_part "$e2e_work/off.raw"
end_program
[ "$(stat -c %s "$e2e_work/off.raw")" -gt 44100 ] || fail "the recorder recorded nothing"
heard=$("$probe" "$e2e_work/off.raw" 22050 20)
[ -z "$heard" ] || fail "sound switched off, yet heard: $heard"

# Counts the visible message boxes (titled with the program's name).
message_boxes() { xdotool search --onlyvisible --name "$message_box" 2>/dev/null | wc -l || true; }

# No voice: one message, and the tones still sound.
mkdir -p "$e2e_work/no-voice-data"
begin_part
ESPEAK_DATA_PATH="$e2e_work/no-voice-data" start_program --sound tones,voice
wait_window "$message_box" 10 >/dev/null || fail "no message about the missing voice"
[ "$(message_boxes)" -eq 1 ] || fail "more than one message"
xdotool key Return
wait_window_gone "$message_box" || fail "the message did not close"
xdotool key F1; sleep 0.5
end_part "$e2e_work/novoice.raw"
stop_recording
[ "$(message_boxes)" -eq 0 ] || fail "a second message"
end_program
heard=$("$probe" "$e2e_work/novoice.raw" 22050 20)
[ "$(wc -l <<<"$heard")" -eq 1 ] || fail "one tone expected without the voice: $heard"
expect_stretch "$heard" 1 440 40 80

# No sound device: one message, and a whole race on a clock sped up sixty times counts as ever.
speed=60
fast_clock "$speed"
launcher=("${fast_clock_cmd[@]}")
PULSE_SERVER="unix:$e2e_work/no-such-server" start_program --sound tones,voice
wait_window "$message_box" 10 >/dev/null || fail "no message about the missing sound device"
xdotool key Return
wait_window_gone "$message_box" || fail "the message did not close"
arm_hydro_race "$board" 7 1
click_at "$board" 490 264
start=$(now_ms)
for _ in 1 2 3 4 5; do sleep 0.3; xdotool key F1 F3; done
while [ $(($(now_ms) - start)) -lt $((300000 / speed + 800)) ]; do sleep 0.1; done
xdotool key F1 F3; sleep 0.3                    # the closing crossings
[ "$(message_boxes)" -eq 0 ] || fail "a second message during the race"
click_at "$board" 454 236                      # "Подтвердить"
for _ in $(seq 100); do
  compgen -G "$e2e_work/*.txt" >/dev/null && break
  sleep 0.1
done
files=("$e2e_work"/*.txt)
[ -f "${files[0]}" ] || fail "no protocol after the race without sound"
results=$("$here/check_protocol.sh" "${files[0]}" 5 300000) || fail "protocol check"
echo "$results"
read -r _ laps1 _ _ < <(grep '^1 ' <<<"$results")
read -r _ laps3 _ _ < <(grep '^3 ' <<<"$results")
[ "$laps1" -eq 6 ] && [ "$laps3" -eq 6 ] || fail "racers 1 and 3 should have 6 laps: $results"
[ "$(message_boxes)" -eq 0 ] || fail "a second message"
end_program
echo "PASS"
