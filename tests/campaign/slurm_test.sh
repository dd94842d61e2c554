#!/bin/sh
# slurm_test.sh CAMPAIGN ORVGEN ROOTSAME WORKDIR
# A Slurm cluster of one node on this machine (munged, slurmctld and slurmd, each with its
# own key, socket, state and configuration in a temporary folder, listening on 127.0.0.1
# only), then 12 runs converted as one job array of 4 tasks with --wait: the table must be
# the local campaign's and every ROOT file the same as the local one (dates and UUIDs aside).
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
NodeName=$host NodeAddr=127.0.0.1 CPUs=4 RealMemory=4000 State=UNKNOWN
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
grep -q "\"run\":\"$work/die/runs/b2_killer.orv\".*\"status\":\"failed\",\"reason\":\"no result from task [0-9]*_1 " \
    "$work/die.json" || fail "the run of the dead task not reported"
status=0
