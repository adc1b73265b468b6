#!/usr/bin/env python3
"""The layer tool on small made-up source trees: the layers it prints, the cycles and upward includes it names."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = Path(__file__).resolve().parent / "layers.py"


def tree(root, files):
    for name, text in files.items():
        path = Path(root) / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


def run(*args):
    return subprocess.run([sys.executable, str(TOOL), *args], capture_output=True, text=True)


ORDER = "# Doc\n\n### Layer order\n\n    1  engine\n    2  core\n    3  game\n\n## Next\n"


class LayerTool(unittest.TestCase):
    def test_layers_lowest_first_from_the_includes(self):
        with tempfile.TemporaryDirectory() as src:
            tree(src, {
                "engine/time/loop.h": "#pragma once\n",
                "core/data.h": '#include "engine/time/loop.h"\n',
                "game/round.cpp": '#include "core/data.h"\n#include "game/round.h"\n#include <QString>\n',
                "menus/menu.cpp": '  #  include "game/round.h"\n#include "core/data.h"\n',
                "widgets/Button.qml": "Item {}\n",
            })
            result = run(src)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout.splitlines(), ["1 engine widgets", "2 core", "3 game", "4 menus"])

    def test_a_cycle_fails_naming_its_edges_and_files(self):
        with tempfile.TemporaryDirectory() as src:
            tree(src, {
                "core/data.h": "",
                "game/round.cpp": '#include "menus/menu.h"\n#include "core/data.h"\n',
                "menus/menu.cpp": '#include "game/round.h"\n',
            })
            result = run(src)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stdout, "")
            self.assertIn("cycle among game menus", result.stderr)
            self.assertIn("game -> menus (game/round.cpp)", result.stderr)
            self.assertIn("menus -> game (menus/menu.cpp)", result.stderr)
            self.assertNotIn("core", result.stderr)

    def test_the_declared_order_catches_an_include_upward_and_a_folder_it_misses(self):
        with tempfile.TemporaryDirectory() as work:
            src = Path(work) / "src"
            doc = Path(work) / "ARCHITECTURE.md"
            doc.write_text(ORDER, encoding="utf-8")
            cases = [
                ({"core/a.cpp": '#include "engine/b.h"\n', "game/c.cpp": '#include "core/a.h"\n', "engine/b.h": ""}, 0, []),
                ({"core/a.cpp": '#include "game/c.h"\n', "game/c.cpp": "", "engine/b.h": ""}, 1,
                 ["core -> game (core/a.cpp)"]),
                ({"core/a.cpp": "", "extra/d.cpp": '#include "core/a.h"\n', "engine/b.h": ""}, 1,
                 ["extra is not in the declared layer order"]),
            ]
            for files, code, messages in cases:
                with self.subTest(files=sorted(files)):
                    if src.exists():
                        for p in sorted(src.rglob("*"), reverse=True):
                            p.rmdir() if p.is_dir() else p.unlink()
                    tree(src, files)
                    result = run("--order", str(doc), str(src))
                    self.assertEqual(result.returncode, code, result.stderr)
                    for message in messages:
                        self.assertIn(message, result.stderr)


if __name__ == "__main__":
    unittest.main()
