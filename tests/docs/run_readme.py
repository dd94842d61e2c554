"""run_readme.py README SOURCE_DIR BUILD_DIR: runs the README's commands as a user would.

Every ```sh block runs in the checkout with HOME set to a scratch folder and BUILD to the build
folder under test; each command must succeed, and each "# builds PATH" or "# writes PATH"
comment must name a file the command made. The ```text transcript must appear in the output of
the command before it, and each ```cpp block must build against the installed tree and run.
"devtools/dev.sh test" is the suite this test belongs to, so it is the one command not run.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

readme, source, build = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
text = open(readme, encoding="utf-8").read()
blocks = re.findall(r"^```(\w+)\n(.*?)^```$", text, re.M | re.S)
failures = []
home = tempfile.mkdtemp(prefix="readme-")
env = dict(os.environ, HOME=home, BUILD=build)
env.pop("PKG_CONFIG_PATH", None)
start = time.time() - 1
outputs = {}  # command -> its output
print("scratch HOME:", home)


def run_sh(block, index):
    lines = [l for l in block.splitlines() if l.strip()]
    script = ["set -eu"]
    for i, line in enumerate(lines):
        if line.split("#")[0].strip() == "devtools/dev.sh test":
            print("not run (it is the suite itself):", line.strip())
            continue
        script.append("{ %s\n} > %s/out.%d.%d 2>&1 || { echo 'failed: %s'; cat %s/out.%d.%d; exit 1; }"
                      % (line, home, index, i, line.replace("'", ""), home, index, i))
    # The session goes on from block to block, as in one terminal.
    script.append("env -0 > %s/env" % home)
    r = subprocess.run(["bash", "-c", "\n".join(script)], cwd=source, env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        failures.append("sh block %d: %s" % (index, r.stdout[-3000:]))
        return
    with open(os.path.join(home, "env"), encoding="utf-8") as f:
        env.clear()
        env.update(v.split("=", 1) for v in f.read().split("\0") if "=" in v)
    for i, line in enumerate(lines):
        path = os.path.join(home, "out.%d.%d" % (index, i))
        if os.path.exists(path):
            outputs[line.split("#")[0].strip()] = open(path, encoding="utf-8", errors="replace").read()
        claim = re.search(r"#\s*(?:builds|writes)\s+(\S+)", line)
        if claim and os.path.exists(path):
            target = os.path.join(source, claim.group(1).replace("$HOME", home))
            if not os.path.isfile(target) or os.path.getmtime(target) < start:
                failures.append("'%s' did not make %s" % (line.strip(), claim.group(1)))
            else:
                print("made", claim.group(1))


def check_transcript(block, command):
    # As a terminal shows it: the header text's NUL padding is invisible there.
    got = [l.rstrip(" \t\0") for l in outputs.get(command, "").splitlines()]
    want = [l.rstrip().replace("/home/you/quindle", source) for l in block.splitlines()
            if l.strip() != "..."]
    for at in range(len(got) - len(want) + 1):
        if got[at:at + len(want)] == want:
            print("transcript of", command, "found")
            return
    failures.append("the transcript after '%s' is not in its output:\n%s"
                    % (command, "\n".join(got[:40])))


def run_cpp(block, index):
    src = os.path.join(home, "snippet%d.cpp" % index)
    open(src, "w").write(block)
    pc = subprocess.run(["pkg-config", "--cflags", "--libs", "quindle"], env=env,
                        stdout=subprocess.PIPE, text=True)
    exe = src[:-4]
    r = subprocess.run(["c++", "-std=c++17", src, "-o", exe] + pc.stdout.split(), env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if pc.returncode != 0 or r.returncode != 0:
        failures.append("cpp block %d does not build: %s" % (index, r.stdout[-2000:]))
        return
    r = subprocess.run([exe], cwd=source, stdout=subprocess.PIPE, text=True)
    if r.returncode != 0 or not r.stdout:
        failures.append("cpp block %d ran with status %d" % (index, r.returncode))
    print("cpp block %d: %s" % (index, r.stdout.strip().splitlines()[-1:]))


last_command = None
for index, (kind, block) in enumerate(blocks):
    if kind == "sh":
        run_sh(block, index)
        last_command = block.splitlines()[0].split("#")[0].strip()
    elif kind == "text":
        check_transcript(block, last_command)
    elif kind == "cpp":
        run_cpp(block, index)
    else:
        failures.append("block of unknown kind %s" % kind)

# The line the first command ends with.
ending = re.search(r"`(ROOT file written to: )<checkout>(\S+)`", text)
sample_out = outputs.get("devtools/dev.sh sample", "").splitlines()
if not ending or not sample_out or sample_out[-1] != ending.group(1) + source + ending.group(2):
    failures.append("devtools/dev.sh sample does not end as the README says")

subprocess.run(["rm", "-rf", home])
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
