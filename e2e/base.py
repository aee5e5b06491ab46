"""Shared set-up of the end-to-end tests: one app per test class, screenshots of failures."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webdriver import App, Profile  # noqa: E402


class AppTestCase(unittest.TestCase):
    profile_name = "app"
    app_env = {}

    @classmethod
    def setUpClass(cls):
        cls.profile = Profile(cls.profile_name)
        cls.app = App(cls.profile, extra_env=cls.app_env)

    @classmethod
    def tearDownClass(cls):
        cls.app.close()

    def __init_subclass__(cls, **kwargs):
        # A class whose set-up fails gets no tearDownClass: keep what shows why, and end the
        # app it started, so that it does not run on beside the other tests.
        super().__init_subclass__(**kwargs)
        own = cls.__dict__.get("setUpClass")
        if own is None:
            return
        set_up = own.__func__

        def guarded(klass):
            try:
                set_up(klass)
            except unittest.SkipTest:
                raise
            except Exception as failure:
                app = getattr(klass, "app", None)
                # Kept once, by the innermost set-up that failed.
                if app is not None and not getattr(failure, "evidence_kept", False):
                    failure.evidence_kept = True
                    keep_evidence(app, f"{klass.__name__}.setUpClass")
                    try:
                        app.close()
                    except Exception as e:
                        print(f"closing the app after a failed set-up: {e}", file=sys.stderr)
                raise
        cls.setUpClass = classmethod(guarded)

    def _check_page_errors(self):
        self.app.settle_page_errors()
        errors = self.app.new_page_errors()
        if errors:
            self.fail("the page logged errors:\n" + "\n".join(errors))

    def run(self, result=None):
        # Keep a screenshot and the app's log of every failed test.
        result = result or self.defaultTestResult()
        before = len(result.failures) + len(result.errors)
        # Every test fails when the page logged an uncaught error or rejection meanwhile.
        if getattr(type(self), "app", None) is not None:
            self.app.new_page_errors()
            self.addCleanup(self._check_page_errors)
        super().run(result)
        if len(result.failures) + len(result.errors) > before:
            keep_evidence(self.app, f"{type(self).__name__}.{self._testMethodName}")
        return result


def keep_evidence(app, name):
    """A screenshot of the window and the end of the app's log, for a failure."""
    try:
        path = app.screenshot(name)
        print(f"screenshot: {path}", file=sys.stderr)
    except Exception as e:  # the window may be gone
        print(f"no screenshot: {e}", file=sys.stderr)
    print(app.app_log()[-4000:], file=sys.stderr)
