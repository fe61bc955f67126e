"""What bench/run, bench/count and bench/scale/run share: the paths, the
builds, the data sets and the Trellisk working directory a measured run
happens in."""

import json
import os
import shutil
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BENCH = ROOT / "bench"
TOOLS = ROOT / "build" / "h-bench-tools"
TRELLISK = ROOT / "build" / "release" / "cmd" / "Trellisk" / "Trellisk"

CONFIG = {
    "questionnaireColumnMaps": {
        "patient id": "record_id",
        "visit": "visit_date",
        "sex": "patient_sex",
        "question": "question_name",
        "answer": "option",
        "codes": "transaction_codes",
    }
}

ANSWERS_PER_ENCOUNTER = 10

JOBS = [
    # job, data set, what a row is, output records as a function of the size
    ("copy", "plain", "rows", lambda n: n + 1),
    ("fold", "transactions", "rows", lambda n: n + 1),
    ("pivot", "questionnaire", "answers", lambda n: n + 1),
]


class HarnessError(Exception):
    pass


def log(text):
    print(text, file=sys.stderr, flush=True)


def run_quietly(argv, cwd=ROOT, env=None):
    """Runs a set-up command, showing its output only when it fails; `env`
    adds variables to its environment."""
    done = subprocess.run(argv, cwd=cwd, env=dict(os.environ, **env) if env else None,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        raise HarnessError(f"{' '.join(map(str, argv))} failed:\n{done.stdout}")
    return done.stdout


def build(windows=False):
    log("building the release program and the harness tools")
    run_quietly(["cmake", "--workflow", "--preset", "release"])
    if windows:
        log("building the Windows exe")
        run_quietly(["cmake", "--workflow", "--preset", "windows"])
    build_tools()


def build_tools():
    """Builds the harness tools (bench/harness) into TOOLS."""
    run_quietly(["cmake", "-S", BENCH / "harness", "-B", TOOLS, "-G", "Ninja",
                 "-DCMAKE_BUILD_TYPE=Release"])
    run_quietly(["cmake", "--build", TOOLS])


def generate(data_dir, sets):
    """Generates every data set of `sets` ({name: (kind, size)}) that is
    missing or older than the generator; returns {name: path}."""
    generator = TOOLS / "gen_data"
    files = {}
    for name, (kind, count) in sets.items():
        path = data_dir / f"{kind}-{count}.csv"
        if not path.exists() or path.stat().st_mtime < generator.stat().st_mtime:
            log(f"generating {path.relative_to(ROOT)}")
            run_quietly([generator, kind, str(count), path])
        files[name] = path
    return files


def fresh_dir(path):
    if path.exists():
        shutil.rmtree(path)
    path.mkdir(parents=True)
    return path


def count_records(*paths):
    """The records of each file named, in order."""
    return [int(n) for n in run_quietly([TOOLS / "count_records", *paths]).split()]


def trellisk_workspace(work, inputs):
    """Lays out a Trellisk working directory in `work` with the inputs in it:
    one path (linked under its own name) or {name: path} (copied, so that
    each is a file of its own)."""
    for d in ("outgoing_questionnaire", "outgoing", "archive"):
        (work / d).mkdir()
    (work / "config.json").write_text(json.dumps(CONFIG, indent=2) + "\n")
    if isinstance(inputs, Path):
        os.link(inputs, work / "outgoing_questionnaire" / inputs.name)
    else:
        for name, path in inputs.items():
            shutil.copyfile(path, work / "outgoing_questionnaire" / name)


def trellisk_outputs(work, status, what, exports=1):
    """The output files of a Trellisk run in `work` that ended with `status`;
    fails unless the run converted all its `exports` inputs."""
    outputs = sorted((work / "outgoing").iterdir())
    console = (work / "console.txt").read_text(errors="replace")
    ok = (status == 0 and len(outputs) == exports
          and all(o.suffix == ".csv" for o in outputs)
          and console.count("processed successfully") == exports
          and len(list((work / "archive").iterdir())) == exports
          and not any((work / "outgoing_questionnaire").iterdir()))
    if not ok:
        raise HarnessError(f"{what} failed (status {status}) in {work}:\n"
                           + console + (work / "stderr.txt").read_text(errors="replace"))
    return outputs


def trellisk_output(work, status, what):
    """The one output file of a Trellisk run on one input."""
    return trellisk_outputs(work, status, what)[0]


def baseline_label(baselines, k):
    return "Trellisk before" + (f" ({k + 1})" if len(baselines) > 1 else "")


def main_of(main, name):
    """Runs `main`, turning a HarnessError into a message and exit status 1."""
    try:
        main()
    except HarnessError as e:
        log(f"{name}: FAILED: {e}")
        sys.exit(1)
