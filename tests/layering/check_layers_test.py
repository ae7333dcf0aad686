#!/usr/bin/env python3
"""Tests of check_layers.py on small source trees made for each case."""

import pathlib
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_layers  # noqa: E402


def tree(files):
    """A source root holding `files` (path -> text), with the folders of src/ they name."""
    root = pathlib.Path(tempfile.mkdtemp(prefix="qkl-layers-"))
    for path, text in files.items():
        target = root / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(text, encoding="utf-8")
    return root


class CheckLayersTest(unittest.TestCase):
    def errors_of(self, path, include, others=("src/homework/Homework.h", "src/notice/Notice.h",
                                               "src/common/Shared.h", "src/taskqueue/Queue.h",
                                               "src/circlemodel/Feeds.h", "src/circle/Post.h")):
        files = {other: "" for other in others}
        files[path] = f'#include "{include}"\n'
        root = tree(files)
        self.addCleanup(shutil.rmtree, root, True)
        return check_layers.check(root)

    def test_a_feature_never_includes_another_feature(self):
        for path in ("src/notice/NoticeService.cpp", "src/notice/screens/NoticeScreen.cpp"):
            with self.subTest(path=path):
                errors = self.errors_of(path, "homework/Homework.h")
                self.assertEqual(len(errors), 1, errors)
                self.assertIn("feature notice/ includes homework/Homework.h of feature homework/", errors[0])

    def test_features_reach_what_they_share_below_them(self):
        for include in ("common/Shared.h", "taskqueue/Queue.h", "circlemodel/Feeds.h", "notice/Notice.h"):
            with self.subTest(include=include):
                self.assertEqual(self.errors_of("src/notice/screens/NoticeScreen.cpp", include), [])

    def test_the_queue_and_the_shared_model_stay_below_the_features(self):
        for path, include in (("src/taskqueue/Queue.cpp", "circle/Post.h"),
                              ("src/taskqueue/Queue.cpp", "notice/Notice.h"),
                              ("src/circlemodel/Feeds.cpp", "taskqueue/Queue.h"),
                              ("src/common/Shared.cpp", "circle/Post.h")):
            with self.subTest(path=path, include=include):
                errors = self.errors_of(path, include)
                self.assertEqual(len(errors), 1, errors)
                self.assertIn("a layer above it", errors[0])

    def lookup_errors(self, files):
        root = tree(files)
        self.addCleanup(shutil.rmtree, root, True)
        return check_layers.check_lookups(root)

    def test_only_the_app_and_the_core_use_the_running_instances(self):
        uses = ("RunningInstance<QKLStorageManager>::find()",
                "qkl::RunningShared<qkl::ObjectStorageClient>::exchange(client)",
                "qkl::RunningInstance<Profile>::Scoped running(*profile)")
        for path in ("src/notice/screens/NoticeScreen.cpp", "src/common/Shared.cpp", "tools/tour/notice_tour.cpp",
                     "app/AppDelegate.cpp", "src/core/ClientCore.cpp"):
            for use in uses:
                with self.subTest(path=path, use=use):
                    errors = self.lookup_errors({path: f"void f() {{ {use}; }}\n"})
                    allowed = path.startswith(("app/", "src/core/"))
                    self.assertEqual(len(errors), 0 if allowed else 1, errors)
                    if not allowed:
                        self.assertIn(f"{path}:1: ", errors[0])

    def test_a_running_instance_accessor_is_called_only_by_the_app_and_the_core(self):
        accessor = ('Storage& Storage::sharedManager() {\n'
                    '  return qkl::RunningInstance<Storage>::get("Storage::sharedManager");\n}\n')
        for path, allowed in (("src/notice/screens/NoticeScreen.cpp", False), ("src/viewmodel/ViewModel.cpp", False),
                              ("tools/tour/notice_tour.cpp", False), ("app/AppDelegate.cpp", True),
                              ("src/core/ClientCore.cpp", True), ("src/session/QKLProfileFetches.cpp", True)):
            with self.subTest(path=path):
                errors = self.lookup_errors({"src/storage/Storage.cpp": accessor,
                                             path: "int f() {\n  return Storage :: sharedManager().count();\n}\n"})
                self.assertEqual(len(errors), 0 if allowed else 1, errors)
                if not allowed:
                    self.assertIn(f"{path}:2: looks up the running Storage", errors[0])
        self.assertEqual(self.lookup_errors({"src/storage/Storage.cpp": accessor}), [],
                         "the accessor's own definition is no lookup")

    def test_the_source_tree_passes(self):
        root = pathlib.Path(__file__).resolve().parents[2]
        self.assertEqual(check_layers.check(root), [])


if __name__ == "__main__":
    unittest.main()
