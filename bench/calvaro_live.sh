#!/usr/bin/env bash
# A live run on the simulated Brisvale 77300A (not run by CI): varnex64 starts offscreen with a
# script that runs a measurement of the plug-in's default options for DURATION seconds of signal
# (30 by default) on the sample scenario scripts/run gives the unit, and exits when it is done.
# While it runs, every thread's processor time (user + system) is read from /proc; the
# simulator's threads are those named "usbsim ...", the rest are the program's. Prints the run's
# wall time from the script's start of the acquisition to its end, and the part of it from the
# trigger (the unit set up, the samples flowing) on; over that part, the program's and the
# simulator's processor seconds per second of signal; their processor time in the set-up before
# it; and the whole process's processor time, wall time and peak memory (VmHWM).
#
#   bench/calvaro_live.sh [VARNEX64]
#
# CORES (a taskset core list such as 0,1) pins the program to those cores; SCENARIO names
# another scenario file (empty: the model's defaults, four clean 10 MHz inputs); DURATION sets the
# signal seconds. Needs python3.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/src/varnex64}
duration=${DURATION:-30}
scenario=${SCENARIO-$root/data/samples/calvaro_scenario.txt}
cores=${CORES:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config"

cat > "$work/run.js" <<JS
function EventRunScript()
{
   AcqClearParams();
   AcqSetParam("Duration", "$duration");
   AcqSetParam("Duration Type", "1");           // seconds
   FileSaveText("$work", "started", "");
   if (!AcqStartAcquisition("Brisvale 77300A ...", true))
   {
      FileSaveText("$work", "done", "not started");
      FileExitApplication(1);
   }
}

function EventAcqTriggered(user_value)
{
   FileSaveText("$work", "triggered", "");
}

function EventAcqDone(user_value, success)
{
   FileSaveText("$work", "done", (success ? "complete" : "failed") + " " + AcqNumAcquiredPoints() + " points");
   FileExitApplication(success ? 0 : 1);
}
JS

launch=()
if [[ -n $cores ]]; then
  launch=(taskset -c "$cores")
fi

XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen VARNEX_SIMULATE=calvaro:58660.000001 \
  VARNEX_SIM_CALVARO=$scenario python3 - "$work" "$duration" "${launch[@]}" "$program" "$work/run.js" <<'PY'
import os, subprocess, sys, time

work, duration, command = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
tick = os.sysconf("SC_CLK_TCK")

simulator_threads = {}   # thread id: its latest processor seconds; a thread that ended keeps its last reading

def threads(pid):
    """Processor seconds of the simulator's threads and of the whole process (ended threads included)."""
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        if name.startswith("usbsim"):
            simulator_threads[tid] = (int(fields[11]) + int(fields[12])) / tick
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return sum(simulator_threads.values()), (int(fields[11]) + int(fields[12])) / tick

def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0

begin = time.monotonic()
process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
started = triggered = ended = None
last = (begin, (0.0, 0.0))
peak = 0
while process.poll() is None:
    try:
        now = (time.monotonic(), threads(process.pid))
        peak = max(peak, peak_kib(process.pid))
    except (OSError, ValueError):
        break
    if started is None and os.path.exists(f"{work}/started"):
        started = now
    if started is not None and triggered is None and os.path.exists(f"{work}/triggered"):
        triggered = now
    if started is not None and ended is None and os.path.exists(f"{work}/done"):
        ended = now
    last = now
    time.sleep(0.1)
process.wait()
if started is not None and ended is None and os.path.exists(f"{work}/done"):
    ended = last   # the program left before the next reading
wall = time.monotonic() - begin
outcome = open(f"{work}/done").read() if os.path.exists(f"{work}/done") else "no end"
if started is None or ended is None:
    sys.exit(f"calvaro_live: the run did not end ({outcome}); exit code {process.returncode}")
if triggered is None:
    triggered = started   # no trigger seen: the set-up counts as signal time
def share(a, b):
    """Wall seconds, the simulator's and the program's processor seconds from reading a to reading b."""
    sim = b[1][0] - a[1][0]
    return b[0] - a[0], sim, b[1][1] - a[1][1] - sim
setup_wall, setup_sim, setup_program = share(started, triggered)
signal_wall, sim, program = share(triggered, ended)
# The run's wall times come from the times the script wrote its files, not from the readings, a
# tenth of a second apart.
written = {name: os.stat(f"{work}/{name}").st_mtime for name in ("started", "triggered", "done")
           if os.path.exists(f"{work}/{name}")}
written.setdefault("triggered", written["started"])
setup_wall = written["triggered"] - written["started"]
signal_wall = written["done"] - written["triggered"]
print(f"run: {outcome}, {duration:g} s of signal, {setup_wall + signal_wall:.2f} s wall, "
      f"{signal_wall:.2f} s of it from the trigger on")
print(f"program:   {program:7.2f} s cpu  {program / duration:.3f} cores per second of signal  "
      f"(set-up before it {setup_program:.2f} s cpu)")
print(f"simulator: {sim:7.2f} s cpu  {sim / duration:.3f} cores per second of signal  "
      f"(set-up before it {setup_sim:.2f} s cpu)")
print(f"process:   {last[1][1]:7.2f} s cpu  {wall:.2f} s wall  peak {peak} KiB (VmHWM)")
PY
