"""The context-creation thread as a person meets it: what standard error
says, the exit code, and that no window appears when the context cannot be
made."""

import os
import re
import resource
import signal
import subprocess
import unittest

from harness import BUILD_DIR, Display, DisplayTestCase, Program, wait_for

FAILURE_LINE = "the kiosque generated context stopped with a fatal error while it was being created\n"
START_FAILURE = "ORVELANE n'a pas pu démarrer"


class FailedContextCreation(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.addCleanup(self.display.close)

    def run_to_end(self, name, env=None):
        running = Program(self.display, name=name, env=env)
        self.addCleanup(running.stop)
        code = running.wait()
        return code, running.stderr()

    def test_stopped_creation_reports_on_its_thread_then_the_failure_line(self):
        code, err = self.run_to_end("orvelane-noscheme")
        self.assertEqual(code, 101)
        self.assertRegex(err, re.compile(
            r"\Athread 'kiosque builds generated context' stopped at src/context/[^\n]+:\d+:\d+:\n"
            r"called `unwrap` on a compiled-in value that was refused: [^\n]+\n"
            + re.escape(FAILURE_LINE) + r"\Z"))
        self.assertNotIn(START_FAILURE, err)
        self.assertEqual(self.display.windows_named("ORVELANE"), [])

    def test_refused_thread_is_a_fatal_stop_on_main(self):
        code, err = self.run_to_end("orvelane-injected", env={"ORVELANE_TEST_WIN32_FAIL": "CreateThread=8"})
        self.assertEqual(code, 101)
        self.assertRegex(err, re.compile(
            r"\Athread 'main' stopped at src/startup/context_creation_thread\.cpp:\d+:\d+:\n"
            + re.escape('unable to create thread with 8MiB stack: Os { code: 8, kind: OutOfMemory, message: '
                        '"Not enough memory resources are available to process this command." }\n') + r"\Z"))
        self.assertEqual(self.display.windows_named("ORVELANE"), [])


class InjectedBuildIsTheProgram(DisplayTestCase):
    def test_without_injected_failures_the_window_opens(self):
        server = self.serve({"/tarvin/": ("text/html", "<p>service</p>")})
        running = self.start(name="orvelane-injected")
        running.window()
        wait_for(lambda: server.requested("/tarvin/"), what="the service page")


class StackOverflow(unittest.TestCase):
    def overflow(self, thread):
        def eight_mebibyte_main_stack():
            resource.setrlimit(resource.RLIMIT_STACK, (8 << 20, resource.getrlimit(resource.RLIMIT_STACK)[1]))
        result = subprocess.run([os.path.join(BUILD_DIR, "kiosque-stack-overflow"), thread],
                                capture_output=True, text=True, timeout=60, preexec_fn=eight_mebibyte_main_stack)
        return result.returncode, result.stderr

    def test_overflow_on_the_context_thread_is_reported_naming_it(self):
        code, err = self.overflow("context")
        self.assertEqual(code, -signal.SIGABRT, err)
        self.assertIn("thread 'kiosque builds generated context' has overflowed its stack\n", err)

    def test_overflow_on_the_main_thread_is_reported_naming_it(self):
        code, err = self.overflow("main")
        self.assertEqual(code, -signal.SIGABRT, err)
        self.assertIn("thread 'main' has overflowed its stack\n", err)


if __name__ == "__main__":
    unittest.main()
