#!/bin/sh
# slurm_test.sh CAMPAIGN ORVGEN ROOTSAME WORKDIR
# A Slurm cluster of one node on this machine (munged, slurmctld and slurmd, each with its
# own key, socket, state and configuration in a temporary folder, listening on 127.0.0.1
# only), then 12 runs converted as one job array of 4 tasks with --wait: the table must be
# the local campaign's and every ROOT file the same as the local one (dates and UUIDs aside).
# Then a task that dies, a missing output folder (refused before submitting), a task killed
# with scancel -s KILL mid-run, a campaign folder's status, guard, cancellation and
# resubmission, and 5,000 tiny runs with the default settings on Slurm's
# default MaxArraySize, each converted exactly once.
# Every daemon started here is stopped by its process id, also when a check fails.
# Exit 77 (skipped) without root or without the Slurm and MUNGE programs.
set -eu
campaign=$1; orvgen=$2; rootsame=$3; work=$4

if [ "$(id -u)" -ne 0 ]; then
    echo "not root: the Slurm test needs to run slurmd as root; skipped"
    exit 77
fi
for p in munged slurmctld slurmd sbatch squeue sinfo python3; do
    if ! command -v $p >/dev/null 2>&1; then
        echo "$p not found (Debian: slurm-wlm, munge): Slurm test skipped"
        exit 77
    fi
done

tmp=$(mktemp -d /tmp/quindle-slurm-XXXXXX)
pids=""
status=1
# Job steps (slurmstepd) of this cluster: they carry its configuration in their environment.
our_steps() {
    for pid in $(pgrep -x slurmstepd || true); do
        if tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null | grep -qx "SLURM_CONF=$tmp/slurm.conf"; then
            echo "$pid"
        fi
    done
}
stop() { # stop PID...: SIGTERM, up to 10 s, then SIGKILL
    for pid in "$@"; do kill "$pid" 2>/dev/null || true; done
    for pid in "$@"; do
        i=0
        while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
        kill -9 "$pid" 2>/dev/null || true
    done
}
cleanup() {
    # Jobs still there (a failed check) are cancelled; job steps end on their own once their
    # job is over, and remove their socket in the spool folder as they go.
    [ -z "$pids" ] || scancel --quiet --user=root 2>/dev/null || true
    i=0
    while [ -n "$(find "$tmp/spool" -name "*_*.*" -type s 2>/dev/null)" ] && [ $i -lt 100 ]; do
        sleep 0.1; i=$((i + 1))
    done
    stop $pids
    stop $(our_steps)
    if [ "$status" -ne 0 ]; then
        for f in "$tmp"/*.log; do [ -f "$f" ] && { echo "== $f"; tail -n 30 "$f"; }; done
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*"
    exit 1
}

# MUNGE with a key of its own and its socket in the temporary folder.
dd if=/dev/urandom of="$tmp/munge.key" bs=1024 count=1 2>/dev/null
chmod 400 "$tmp/munge.key"
munged -F --force --key-file="$tmp/munge.key" --socket="$tmp/munge.socket" \
    --pid-file="$tmp/munged.pid" --log-file="$tmp/munged.log" --seed-file="$tmp/munged.seed" >/dev/null 2>&1 &
pids="$pids $!"

# Two free ports, taken together so that they differ.
ports=$(python3 -c 'import socket
a, b = socket.socket(), socket.socket()
a.bind(("127.0.0.1", 0)); b.bind(("127.0.0.1", 0))
print(a.getsockname()[1], b.getsockname()[1])')
host=$(hostname -s)
mkdir -p "$tmp/state" "$tmp/spool"
cat > "$tmp/slurm.conf" <<CONF
ClusterName=quindletest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=${ports% *}
SlurmdPort=${ports#* }
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$tmp/munge.socket
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
MpiDefault=none
ReturnToService=2
MinJobAge=600
NodeName=$host NodeAddr=127.0.0.1 CPUs=16 RealMemory=4000 State=UNKNOWN
PartitionName=quindle Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$tmp/slurm.conf"

i=0
while [ ! -S "$tmp/munge.socket" ]; do
    i=$((i + 1)); [ $i -lt 100 ] || fail "munged did not start"; sleep 0.1
done
slurmctld -D -c -f "$SLURM_CONF" >/dev/null 2>&1 &
pids="$pids $!"
slurmd -D -f "$SLURM_CONF" >/dev/null 2>&1 &
pids="$pids $!"
i=0
until [ "$(sinfo -h -o %T 2>/dev/null)" = idle ]; do
    i=$((i + 1)); [ $i -lt 600 ] || fail "the node did not come up: $(sinfo -h -o %T 2>&1)"; sleep 0.1
done
echo "Slurm up after $((i / 10)) s: $(sinfo -h -o '%P %D %c %T')"
if command -v ss >/dev/null 2>&1; then
    for port in $(sed -n 's/^Slurm.*Port=//p' "$SLURM_CONF"); do
        ss -ltnH "sport = :$port" | awk '{print $4}' | grep -qv '^127\.0\.0\.1:' &&
            fail "port $port listens beyond 127.0.0.1: $(ss -ltnH "sport = :$port")"
        ss -ltnH "sport = :$port" | grep -q . || fail "nothing listens on port $port"
    done
fi

rm -rf "$work"
mkdir -p "$work/runs" "$work/out"
work=$(cd "$work" && pwd)
n=1
while [ $n -le 12 ]; do
    "$orvgen" --events $((60 + 13 * n)) --seed $((200 + n)) "$work/runs/run_$n.orv" >/dev/null
    n=$((n + 1))
done

# The local campaign first; its files are moved aside so that the Slurm campaign writes the
# very same names (a ROOT file holds the name it was written under).
"$campaign" -j 4 -o "$work/out" "$work"/runs/*.orv > "$work/local.table" ||
    { cat "$work/local.table"; fail "local campaign failed"; }
mv "$work/out/RootFiles" "$work/local"

"$campaign" --slurm --wait --per-task 3 --slurm-dir "$work/job" --time 10 --partition quindle \
    --mem 200M --sbatch-arg=--cpus-per-task=2 \
    -o "$work/out" "$work"/runs/*.orv > "$work/slurm.table" 2> "$work/slurm.err" ||
    { cat "$work/slurm.err"; fail "Slurm campaign failed"; }
cat "$work/slurm.err"

# Same table but for the seconds column and the closing time.
mask() {
    sed -E 's/^(.*[0-9]+) +[0-9]+\.[0-9]+ +([0-9.]+ [kMG]?B +converted)$/\1 S \2/; s/ in [0-9.]+ s$//' "$1"
}
mask "$work/local.table" > "$work/local.masked"
mask "$work/slurm.table" > "$work/slurm.masked"
cat "$work/slurm.table"
diff "$work/local.masked" "$work/slurm.masked" || fail "tables differ"
[ "$(grep -c ' converted$' "$work/local.table")" -eq 12 ] || fail "not 12 conversions"
grep -q '^12 runs: 12 converted, 0 skipped, 0 failed' "$work/slurm.table" || fail "summary"

logs=$(ls "$work/job"/task-*_*.log | wc -l)
[ "$logs" -eq 4 ] || fail "$logs task logs, expected 4 tasks"
n=1
while [ $n -le 12 ]; do
    "$rootsame" "$work/local/run_$n.root" "$work/out/RootFiles/run_$n.root" || fail "run_$n.root differs"
    [ -f "$work/out/RootFiles/run_$n.root.result" ] || fail "no result file for run_$n"
    n=$((n + 1))
done
echo "Slurm campaign: table and ROOT files as the local campaign's"

# A task that dies half-way: the run it finished keeps its result, the run it did not
# is reported failed, naming the task; the other task is not affected.
mkdir -p "$work/die/runs"
for r in a1 a2 b1 b2_killer; do
    "$orvgen" --events 40 --seed 7 "$work/die/runs/$r.orv" >/dev/null
done
cat > "$work/die/fake-quindle" <<FAKE
#!/bin/sh
case "\$1" in
*killer*) kill -9 \$PPID; exit 1 ;;
esac
exec "$(dirname "$campaign")/Quindle" "\$@"
FAKE
chmod 755 "$work/die/fake-quindle"
if "$campaign" --slurm --wait --json --per-task 2 --slurm-dir "$work/die/job" \
    --quindle "$work/die/fake-quindle" "$work/die/runs"/*.orv > "$work/die.json" 2>/dev/null; then
    fail "a campaign with a dead task exited 0"
fi
cat "$work/die.json"
for r in a1 a2 b1; do
    grep -q "\"run\":\"$work/die/runs/$r.orv\".*\"status\":\"converted\".*\"events\":40," "$work/die.json" ||
        fail "$r lost"
done
# Its task was killed by SIGKILL (the stand-in killed the task's campaign): said so.
grep -q "\"run\":\"$work/die/runs/b2_killer.orv\".*\"status\":\"failed\",\"reason\":\"killed by signal 9 (Killed): task [0-9]*_1 ended FAILED before this run was done (see " \
    "$work/die.json" || fail "the run of the dead task not reported"

# A missing output folder is refused before anything is submitted: no job, no campaign folder.
before=$(squeue -h -o %i | wc -l)
set +e
"$campaign" --slurm --wait --slurm-dir "$work/typo-job" -o "$work/no-such-folder" "$work"/runs/*.orv \
    > "$work/typo.out" 2> "$work/typo.err"
rc=$?
set -e
[ $rc -eq 2 ] || { cat "$work/typo.err"; fail "a missing -o exited $rc, not 2"; }
grep -q "the output folder $work/no-such-folder (-o) does not exist; nothing was started" "$work/typo.err" ||
    fail "no clear message: $(cat "$work/typo.err")"
[ ! -e "$work/typo-job" ] || fail "a campaign folder was made"
[ "$(squeue -h -o %i | wc -l)" -eq "$before" ] || fail "something was submitted"
echo "A missing output folder: refused before submitting"

# One task killed mid-run with scancel -s KILL: its finished run keeps its result, the run it
# was converting is classed as Slurm records the task (CANCELLED: "cancelled"), the other
# task is not affected.
mkdir -p "$work/kill/runs"
for r in k0a k0b k1 k2_slow; do
    "$orvgen" --events 20 --seed 9 "$work/kill/runs/$r.orv" >/dev/null
done
cat > "$work/kill/fake-quindle" <<FAKE
#!/bin/sh
case "\$1" in
*slow*) touch "$work/kill/slow.started"; sleep 120; exit 1 ;;
esac
exec "$(dirname "$campaign")/Quindle" "\$@"
FAKE
chmod 755 "$work/kill/fake-quindle"
"$campaign" --slurm --wait --json --per-task 2 --slurm-dir "$work/kill/job" \
    --quindle "$work/kill/fake-quindle" "$work/kill/runs"/*.orv > "$work/kill.json" 2> "$work/kill.err" &
killpid=$!
i=0
while [ ! -e "$work/kill/slow.started" ]; do
    i=$((i + 1)); [ $i -lt 600 ] || { kill $killpid; fail "the slow run never started"; }; sleep 0.1
done
job=$(sed -n 's/^Submitted job array \([0-9]*\):.*/\1/p' "$work/kill.err")
[ -n "$job" ] || { kill $killpid; fail "no job id: $(cat "$work/kill.err")"; }
scancel -s KILL "${job}_1"
set +e
wait $killpid
rc=$?
set -e
cat "$work/kill.json"
[ $rc -eq 1 ] || fail "a campaign with a killed task exited $rc, not 1"
for r in k0a k0b k1; do
    grep -q "\"run\":\"$work/kill/runs/$r.orv\".*\"status\":\"converted\".*\"events\":20," "$work/kill.json" ||
        fail "$r lost"
done
grep -q "\"run\":\"$work/kill/runs/k2_slow.orv\".*\"status\":\"failed\",\"reason\":\"cancelled: task ${job}_1 ended CANCELLED " \
    "$work/kill.json" || fail "the run of the killed task not classed as cancelled"
grep -q "^== task ${job}_1 on .*, restart 0$" "$work/kill/job/task-${job}_1.log" || fail "no task header in its log"
echo "A task killed mid-run: classed as cancelled"

# A campaign that remembers: six runs held by a stand-in until told to go, three tasks of two
# runs, one task at a time. status must say at every step what Slurm and the results say; a
# second submission is refused while the array is queued; the running task killed with
# scancel -s KILL is classed interrupted; the whole array cancelled; then resubmit converts
# every run, each exactly once over all attempts.
camp="$work/camp"
mkdir -p "$camp/runs" "$camp/out"
for r in h0 h1 h2 h3 h4 h5; do
    "$orvgen" --events 25 --seed 11 "$camp/runs/$r.orv" >/dev/null
done
cat > "$camp/fake-quindle" <<FAKE
#!/bin/sh
base=\${1##*/}
touch "$camp/started.\${base%.orv}"
while [ ! -e "$camp/go" ]; do sleep 0.2; done
exec "$(dirname "$campaign")/Quindle" "\$@"
FAKE
chmod 755 "$camp/fake-quindle"
# status --json's counts: "status":{...}
counts() { "$campaign" status -C "$camp/db" --json | sed -n 's/.*"status":{\([^}]*\)}.*/\1/p'; }
classes() { "$campaign" status -C "$camp/db" --json | sed -n 's/.*"classes":{\([^}]*\)}.*/\1/p'; }
until_gone() { # until_gone JOB_OR_TASK: squeue no longer lists it
    i=0
    while [ -n "$(squeue -h -r -j "$1" -o %i 2>/dev/null)" ]; do
        i=$((i + 1)); [ $i -lt 600 ] || fail "$1 still queued"; sleep 0.1
    done
}
"$campaign" submit -C "$camp/db" --slurm --per-task 2 --throttle 1 --quindle "$camp/fake-quindle" \
    -o "$camp/out" "$camp/runs" 2> "$camp/submit.err" || fail "submit: $(cat "$camp/submit.err")"
cjob=$(sed -n 's/^Submitted job array \([0-9]*\):.*/\1/p' "$camp/submit.err")
[ -n "$cjob" ] || fail "no job id: $(cat "$camp/submit.err")"
i=0
while [ ! -e "$camp/started.h0" ]; do
    i=$((i + 1)); [ $i -lt 600 ] || fail "the first task never started"; sleep 0.1
done
got=$(counts || true)
[ "$got" = '"queued":4,"running":2' ] || fail "status after submitting: $got"
set +e
"$campaign" submit -C "$camp/db" --slurm -o "$camp/out" "$camp/runs" > /dev/null 2> "$camp/again.err"
rc=$?
set -e
[ $rc -eq 2 ] || fail "a second submission while queued exited $rc, not 2"
grep -q "still has 3 task(s) of its job array $cjob queued or running" "$camp/again.err" ||
    fail "no clear refusal: $(cat "$camp/again.err")"
[ "$(squeue -h -o %i | grep -c "^$cjob")" -ge 1 ] && [ "$(squeue -h -o %i | grep -vc "^$cjob")" -eq 0 ] ||
    fail "something else was submitted"
scancel -s KILL "${cjob}_0"
until_gone "${cjob}_0"
i=0
while [ ! -e "$camp/started.h2" ]; do
    i=$((i + 1)); [ $i -lt 600 ] || fail "the second task never started"; sleep 0.1
done
got=$(counts || true)
[ "$got" = '"failed":2,"queued":2,"running":2' ] || fail "status after killing task 0: $got"
[ "$(classes || true)" = '"interrupted":2' ] || fail "the killed task's runs: $(classes || true)"
"$campaign" status -C "$camp/db" --json | grep -q "\"run\":\"$camp/runs/h0.orv\"[^}]*\"status\":\"failed\",\"class\":\"interrupted\",\"reason\":\"cancelled: task ${cjob}_0 ended CANCELLED" ||
    fail "h0 not classed as its killed task: $("$campaign" status -C "$camp/db" --json)"
scancel "$cjob"
until_gone "$cjob"
got=$(counts || true)
[ "$got" = '"failed":6' ] || fail "status after cancelling: $got"
[ "$(classes || true)" = '"interrupted":6' ] || fail "after cancelling: $(classes || true)"
touch "$camp/go"
"$campaign" resubmit -C "$camp/db" --wait > "$camp/resubmit.table" 2> "$camp/resubmit.err" ||
    { cat "$camp/resubmit.err" "$camp/resubmit.table"; fail "resubmit failed"; }
grep -q '^6 runs: 6 converted, 0 skipped, 0 failed' "$camp/resubmit.table" || fail "resubmit: $(cat "$camp/resubmit.table")"
got=$(counts || true)
[ "$got" = '"converted":6' ] || fail "status after resubmitting: $got"
cat "$camp/db"/task-*_*.log | grep ': converted$' | sort > "$camp/done"
[ "$(wc -l < "$camp/done")" -eq 6 ] && [ -z "$(uniq -d "$camp/done")" ] ||
    fail "not each run converted exactly once: $(cat "$camp/done")"
"$campaign" status -C "$camp/db" || fail "status of a finished campaign is not 0"
echo "A cancelled and resubmitted campaign: status true at every step, each run converted once"

# 5,000 tiny runs with the default settings: more runs than Slurm's default MaxArraySize (1001,
# left as Slurm ships it), so several runs a task; every run converted exactly once.
max=$(scontrol show config | sed -n 's/^MaxArraySize *= *//p')
[ "$max" = 1001 ] || fail "MaxArraySize is $max, not Slurm's default 1001"
mkdir -p "$work/many/runs" "$work/many/out"
seq 0 4999 | xargs -P 8 -I N sh -c '"$1" --events $((N % 5 + 1)) --seed $((N + 1)) "$2/run_N.orv" >/dev/null' \
    sh "$orvgen" "$work/many/runs"
[ "$(ls "$work/many/runs" | wc -l)" -eq 5000 ] || fail "not 5000 runs made"
start=$(date +%s)
"$campaign" --slurm --wait --slurm-dir "$work/many/job" -o "$work/many/out" "$work/many/runs" \
    > "$work/many.table" 2> "$work/many.err" || { tail "$work/many.err" "$work/many.table"; fail "5000 runs failed"; }
echo "5000 runs through Slurm in $(( $(date +%s) - start )) s: $(cat "$work/many.err")"
tail -n 1 "$work/many.table"
grep -q "^Submitted job array [0-9]*: 5000 runs in 1000 tasks of 5 runs" "$work/many.err" || fail "not sized to the limit"
grep -q '^5000 runs: 5000 converted, 0 skipped, 0 failed' "$work/many.table" || fail "summary"
[ "$(ls "$work/many/job"/task-*_*.log | wc -l)" -eq 1000 ] || fail "not 1000 task logs"
# Exactly once: each run named converted in exactly one task log, and 5000 complete files.
cat "$work/many/job"/task-*_*.log | grep ': converted$' | sort > "$work/many.done"
[ "$(wc -l < "$work/many.done")" -eq 5000 ] || fail "$(wc -l < "$work/many.done") conversions, not 5000"
[ -z "$(uniq -d "$work/many.done")" ] || fail "runs converted twice: $(uniq -d "$work/many.done" | head -3)"
[ "$(ls "$work/many/out/RootFiles" | grep -c '\.root$')" -eq 5000 ] || fail "not 5000 ROOT files"
"$campaign" --dry-run -o "$work/many/out" "$work/many/runs" | tail -n 1 | grep -q '^5000 runs: 0 converted, 5000 skipped, 0 failed' ||
    fail "the 5000 files are not all complete"
rm -rf "$work/many"
echo "5000 runs: sized to the array limit, each converted exactly once"
status=0
