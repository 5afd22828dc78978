"""tools/generated_cache.py as two build folders of one tree use it: the second
copies what the first made from the same inputs, and nothing else."""
import os
import subprocess
import sys
import tempfile
import time
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "generated_cache.py")

# Writes a counter of its runs and a folder of outputs named after its input.
STEP = """
import os, sys
src, out, runs = sys.argv[1:4]
with open(runs, "a") as f: f.write("run\\n")
if open(src).read() == "fail": sys.exit(3)
os.makedirs(os.path.join(out, "sub"), exist_ok=True)
open(os.path.join(out, "sub", "data.txt"), "w").write(open(src).read().upper())
"""


class GeneratedCache(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        self.source = os.path.join(self.root, "src")
        os.makedirs(self.source)
        with open(os.path.join(self.source, "step.py"), "w") as f:
            f.write(STEP)
        self.write_input("frames")
        self.runs = os.path.join(self.root, "runs.txt")

    def tearDown(self):
        self.tmp.cleanup()

    def write_input(self, text):
        with open(os.path.join(self.source, "input.txt"), "w") as f:
            f.write(text)

    def step(self, build, cache=None):
        out = os.path.join(self.root, build, "refs")
        source_input = os.path.join(self.source, "input.txt")
        cache = os.path.join(self.root, "cache") if cache is None else cache
        status = subprocess.call(
            [sys.executable, TOOL, cache, "--place", "BUILD=" + os.path.join(self.root, build),
             "--place", "SOURCE=" + self.source, "--key", os.path.join(self.source, "step.py"), source_input,
             "--out", out, "--", sys.executable, os.path.join(self.source, "step.py"), source_input, out,
             self.runs], stdout=subprocess.DEVNULL)
        return status, out

    def run_count(self):
        with open(self.runs) as f:
            return len(f.readlines())

    def test_a_second_build_folder_copies_the_first_ones_outputs(self):
        self.step("build")
        started = time.time()
        status, out = self.step("build-asan")
        self.assertEqual(status, 0)
        self.assertEqual(self.run_count(), 1)
        data = os.path.join(out, "sub", "data.txt")
        with open(data) as f:
            self.assertEqual(f.read(), "FRAMES")
        # Newer than its inputs, or the build tool would run the step again.
        self.assertGreaterEqual(os.path.getmtime(data), started - 1)

    def test_changed_inputs_or_scripts_run_the_step_again(self):
        for change in ("input", "script"):
            with self.subTest(change=change):
                self.step("build")
                before = self.run_count()
                if change == "input":
                    self.write_input("frames %d" % before)
                else:
                    with open(os.path.join(self.source, "step.py"), "a") as f:
                        f.write("# %d\n" % before)
                status, out = self.step("build-asan")
                self.assertEqual(status, 0)
                self.assertEqual(self.run_count(), before + 1)
                # Only the newest state of a step is kept.
                self.assertEqual(len(os.listdir(os.path.join(self.root, "cache"))), 1)

    def test_a_failed_step_fails_and_leaves_no_entry(self):
        self.write_input("fail")
        self.assertEqual(self.step("build")[0], 3)
        self.assertEqual(self.step("build-asan")[0], 3)
        self.assertEqual(self.run_count(), 2)
        self.assertFalse(os.path.exists(os.path.join(self.root, "cache")))

    def test_without_a_cache_folder_every_build_runs_the_step(self):
        self.step("build", cache="")
        self.step("build-asan", cache="")
        self.assertEqual(self.run_count(), 2)


if __name__ == "__main__":
    unittest.main()
