#!/usr/bin/env bash
# A reminder that speaks its own recorded message, as a person makes it, under
# Xvfb and a PulseAudio daemon of the test's own (a null sink, and a
# "microphone" that hears it), with real input events:
#   - a reminder made with the plus button, set for the next minute;
#   - "Recorded sound" chosen, then the record button pressed while a tone
#     plays into the sink, and the stop button four seconds later: the data
#     folder holds ID.wav, a WAV file that holds the tone, and rem.dat names it;
#   - the tone stopped: when the reminder rings, what reaches the sink is the
#     recording.
# Pictures of the screen go to SHOTS (e2e-sound-*.png).
#
#   penwick_sound_e2e.sh PENWICK DEFAULT_SKIN [SHOTS]
set -uo pipefail
penwick="$1"
skin="$2"
shots="${3:-}"

source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/testsupport/e2e.sh"
need Xvfb xdotool import pulseaudio pactl paplay parec python3
e2e_begin penwick-sound-e2e
e2e_private_home
e2e_start_xvfb

shot() { e2e_shot "$shots" "e2e-sound-$1"; }

# --- The sound server: its own folders, a null sink, a source that hears it.
port="$(e2e_free_port)"
mkdir -p "$work/pulse/home" "$work/pulse/runtime" "$work/pulse/state"
env HOME="$work/pulse/home" XDG_RUNTIME_DIR="$work/pulse/runtime" \
  PULSE_RUNTIME_PATH="$work/pulse/runtime" PULSE_STATE_PATH="$work/pulse/state" \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --use-pid-file=no \
  --log-target=stderr --load="module-null-sink sink_name=qvnull" \
  --load="module-native-protocol-tcp port=$port listen=127.0.0.1 auth-anonymous=1" \
  >"$work/pulseaudio.log" 2>&1 &
started+=($!)
export PULSE_SERVER="tcp:127.0.0.1:$port"
wait_for 100 pactl info || fail "PulseAudio did not come up: $(cat "$work/pulseaudio.log")"
pactl load-module module-remap-source source_name=qvmic master=qvnull.monitor >/dev/null ||
  fail "no source over the sink's monitor"
pactl set-default-source qvmic && pactl set-default-sink qvnull || fail "no default devices"

# A 440 Hz tone, long enough to play under the whole recording.
python3 - "$work/tone.wav" <<'EOF_PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * 440 * i / 44100)))
                           for i in range(44100 * 30)))
EOF_PY
# The loudest sample of a recording of the sink (raw, s16le mono at 44100 Hz)
# and the pitch of its loud part, from its zero crossings.
loudest() { python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read()
data = data[: len(data) // 2 * 2]
print(max((abs(v) for (v,) in struct.iter_unpack("<h", data)), default=0))' "$1"; }
pitch() { python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read()
samples = [v for (v,) in struct.iter_unpack("<h", data[: len(data) // 2 * 2])]
loud = [i for i, v in enumerate(samples) if abs(v) > 3000]
part = samples[loud[0]:loud[-1]] if len(loud) > 2 else []
crossings = sum(1 for a, b in zip(part, part[1:]) if (a < 0) != (b < 0))
print(round(crossings / 2 / (len(part) / 44100)) if part else 0)' "$1"; }

prog="$work/prog"
mkdir -p "$prog"
cp "$penwick" "$prog/penwick"
cp "$skin" "$prog/default.pwr"
"$prog/penwick" >"$work/penwick.log" 2>&1 &
pid=$!
started+=($pid)
wait_for 100 e2e_book_width_is "$pid" 320 || fail "the cover did not show: $(cat "$work/penwick.log")"
book="$(e2e_book_window "$pid")"
e2e_close_welcome_note "$pid"
click() { xdotool mousemove --window "$book" "$1" "$2" click 1; }

# --- A reminder for the next minute (two when the minute is nearly over:
# the recording takes a few seconds).
click 301 347 # the cover's Reminder tab
wait_for 50 e2e_book_width_is "$pid" 640 || fail "the book did not open"
click 63 58 # the plus button
click 470 90
xdotool type --delay 15 "Spoken reminder"
when="$(python3 -c '
import time
t = time.localtime(time.time() + (120 if time.localtime().tm_sec >= 35 else 60))
print("%02d %02d" % (t.tm_hour, t.tm_min))')"
read -r hh mm <<<"$when"
click 469 166
xdotool key ctrl+a
xdotool type --delay 15 "$hh"
click 505 166
xdotool key ctrl+a
xdotool type --delay 15 "$mm"
click 470 90

# --- The recording, while the tone plays into the sink.
paplay "$work/tone.wav" &
tone=$!
started+=($tone)
tone_plays() { pactl list short sink-inputs | grep -q .; }
wait_for 50 tone_plays || fail "the tone does not play"
click 374 327 # "Recorded sound"
click 502 315 # record
records() { pactl list short source-outputs | grep -q .; }
wait_for 50 records || fail "the record button started no recording: $(cat "$work/penwick.log")"
shot recording
# The length of the message. The test's microphone (a source remapped from
# the null sink's monitor) delivers its first samples about a second after a
# recording starts, so the file holds a second or so less than this.
sleep 4
click 571 315 # stop
ls_wav() { ls "$prog"/[0-9]*.wav 2>/dev/null | head -1 | grep .; }
wait_for 50 ls_wav || fail "the recording was not written: $(ls "$prog")"
wav="$(ls_wav)"
python3 - "$wav" <<'EOF_PY' || fail "$wav does not hold the tone"
import struct, sys, wave
with wave.open(sys.argv[1]) as w:
    rate, width, channels, frames = w.getframerate(), w.getsampwidth(), w.getnchannels(), w.getnframes()
    data = w.readframes(frames)
seconds = frames / rate
assert 1.0 <= seconds <= 6.0, "%.2f s" % seconds
if width == 2:
    peak = max(abs(v) for (v,) in struct.iter_unpack("<h", data[: len(data) // 2 * 2]))
    assert peak > 3000, "peak %d" % peak
elif width == 4:
    peak = max(abs(v) for (v,) in struct.iter_unpack("<f", data[: len(data) // 4 * 4]))
    assert peak > 0.1, "peak %f" % peak
print("recorded %.2f s, %d Hz, %d channel(s), peak %s" % (seconds, rate, channels, peak))
EOF_PY
kill "$tone" 2>/dev/null
wait "$tone" 2>/dev/null
no_tone() { ! tone_plays; }
wait_for 50 no_tone || fail "the tone did not stop"
click 621 347 # the Reminder tab: the section closes, rem.dat is saved
wait_for 50 grep -q "$(basename "$wav")" "$prog/rem.dat" ||
  fail "rem.dat does not name $(basename "$wav"): $(cat "$prog/rem.dat")"
echo "recorded: $(basename "$wav"), named in rem.dat"

# --- The ring: what reaches the sink now is the recording.
parec -d qvnull.monitor --raw --format=s16le --channels=1 --rate=44100 >"$work/ring.raw" &
listener=$!
started+=($listener)
wait_for 1500 xdotool search --onlyvisible --name "^Spoken reminder\$" ||
  fail "the reminder for $hh:$mm did not ring: $(cat "$work/penwick.log")"
shot rings
: >"$work/ring.raw"
# Half a second of the recorded tone: 440 Hz.
heard() { [ "$(loudest "$work/ring.raw")" -gt 3000 ] && [ "$(stat -c %s "$work/ring.raw")" -gt 88200 ]; }
wait_for 100 heard || fail "the ring plays nothing into the sink (loudest $(loudest "$work/ring.raw"))"
heard_pitch="$(pitch "$work/ring.raw")"
[ "$heard_pitch" -ge 420 ] && [ "$heard_pitch" -le 460 ] ||
  fail "the ring plays a sound of $heard_pitch Hz, not the recorded 440 Hz tone"
echo "ring: the recording plays (loudest sample $(loudest "$work/ring.raw"), $heard_pitch Hz)"
kill "$listener"

kill -TERM "$pid"
wait_for 100 e2e_ended "$pid" || fail "SIGTERM did not end the program"
wait "$pid"
status=$?
[ $status -eq 0 ] || fail "the program ended with $status: $(cat "$work/penwick.log")"
echo "PASS"
