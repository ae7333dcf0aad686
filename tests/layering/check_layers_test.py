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

    def test_the_source_tree_passes(self):
        root = pathlib.Path(__file__).resolve().parents[2]
        self.assertEqual(check_layers.check(root), [])


if __name__ == "__main__":
    unittest.main()
